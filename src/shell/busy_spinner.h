#pragma once
// The waiting animation: a ring of dots turning while the widget is shown.
#include <QTimer>
#include <QWidget>

namespace zk {

class BusySpinner : public QWidget
{
    Q_OBJECT
public:
    explicit BusySpinner(QWidget* parent = nullptr);
    bool animating() const { return timer_.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer timer_;
    int step_ = 0;
};

} // namespace zk

#pragma once
// A coloured panel that acts as a button: a click on it or on anything inside
// it emits clicked().
#include <QFrame>

namespace zk {

class ClickablePanel : public QFrame
{
    Q_OBJECT
public:
    explicit ClickablePanel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    bool pressed_ = false;
};

} // namespace zk

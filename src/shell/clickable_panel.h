#pragma once
// A coloured panel that acts as a button: a click on it or on anything inside
// it emits clicked().
#include <QFrame>
#include <QLabel>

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

// A label that acts as a button (the version label runs the manual
// synchronization).
class ClickableLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget* parent = nullptr) : QLabel(parent) {}

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace zk

/*
 * Makes a frame and a label into click sources. The panel emits only for a left press and a left
 * release both on it, and its child widgets are made transparent to the mouse so they never
 * swallow the press.
 */
#include "shell/clickable_panel.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QWidget>

namespace zk {

ClickablePanel::ClickablePanel(QWidget* parent) : QFrame(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void ClickablePanel::childEvent(QChildEvent* event)
{
    // Children (the caption label, an icon) pass their mouse to the panel.
    if (event->added() && event->child()->isWidgetType())
        static_cast<QWidget*>(event->child())->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFrame::childEvent(event);
}

void ClickablePanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressed_ = true;
    QFrame::mousePressEvent(event);
}

void ClickablePanel::mouseReleaseEvent(QMouseEvent* event)
{
    // pressed_ is cleared on every release, so a later left release without its own press on the
    // panel cannot click.
    const bool wasPressed = pressed_;
    pressed_ = false;
    if (event->button() == Qt::LeftButton && wasPressed && rect().contains(event->position().toPoint()))
        emit clicked();
    QFrame::mouseReleaseEvent(event);
}

// Unlike the panel, the label does not track the press: any left release inside its rect clicks.
void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

} // namespace zk

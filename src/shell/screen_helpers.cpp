/*
 * Helpers that work only on the widgets and font they are given. None of them keeps any state.
 */
#include "shell/screen_helpers.h"

#include <QFontMetrics>
#include <QLayout>
#include <QScrollArea>
#include <QWidget>

namespace zk {

void CentralizarPainel(QWidget* panel, const QWidget* container)
{
    // When either widget is null, nothing moves.
    if (!panel || !container)
        return;
    // Integer division truncates toward zero, as the rule asks.
    const int left = (container->width() - panel->width()) / 2;
    const int top = (container->height() - panel->height()) / 2;
    panel->move(left, top);
}

int AlturaTexto(const QString& text, const QFont& font, int width)
{
    const QFontMetrics metrics(font);
    // The 10000-pixel box leaves the height practically unbounded, so the measured rectangle grows
    // with every wrapped line and its height is the answer.
    return metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text).height();
}

void LimparScrollBox(QScrollArea* box)
{
    if (!box || !box->widget())
        return;
    QWidget* content = box->widget();
    // Only direct children are collected, because deleting a widget deletes its own children with
    // it.
    const auto children = content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        delete *it;
}

} // namespace zk

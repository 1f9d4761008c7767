#pragma once
// Small screen routines shared by the screens: centring a panel, measuring
// wrapped text and emptying a scroll area.
#include <QFont>
#include <QString>

class QScrollArea;
class QWidget;

namespace zk {

// Places panel at the centre of container's client area; each half
// difference is truncated toward zero (a panel 5 pixels wider than its
// container gets left -2).
void CentralizarPainel(QWidget* panel, const QWidget* container);

// Height in pixels that text needs when word-wrapped at width in font.
int AlturaTexto(const QString& text, const QFont& font, int width);

// Deletes every widget placed in the scroll area's content, last first.
void LimparScrollBox(QScrollArea* box);

} // namespace zk

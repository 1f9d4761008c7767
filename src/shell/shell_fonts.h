#pragma once
// The screens' type faces. The design names Segoe UI, its Semibold and its
// Semilight cuts; this system draws them with Noto Sans at the same pixel
// sizes and the matching weights.
#include <QFont>

namespace zk::fonts {

enum class Corte
{
    Normal,
    Semilight,
    Semibold
};

// A font of the screens' family at pixelSize, in the given cut, bold or not.
QFont fonte(int pixelSize, Corte corte = Corte::Normal, bool negrito = false);

// The family name used for Segoe UI.
QString familia();

} // namespace zk::fonts

/*
 * Builds the screens' fonts from one fixed family name. Pixel sizes keep text the same size
 * whatever the screen's resolution.
 */
#include "shell/shell_fonts.h"

namespace zk::fonts {

QString familia()
{
    return QStringLiteral("Noto Sans");
}

QFont fonte(int pixelSize, Corte corte, bool negrito)
{
    QFont f(familia());
    f.setPixelSize(pixelSize);
    switch (corte) {
    case Corte::Normal:
        f.setWeight(negrito ? QFont::Bold : QFont::Normal);
        break;
    case Corte::Semilight:
        // For Semilight, bold maps to DemiBold and plain maps to Light.
        f.setWeight(negrito ? QFont::DemiBold : QFont::Light);
        break;
    case Corte::Semibold:
        // A bold Semibold draws as the family's bold.
        f.setWeight(negrito ? QFont::Bold : QFont::DemiBold);
        break;
    }
    return f;
}

} // namespace zk::fonts

/*
 * Maps the font a template asks for to a QFont for prepared pages. installFontSubstitutions
 * registers replacement families in Qt's process-wide substitution table inside std::call_once.
 * makeFont calls it before building each font, so no caller has to install the substitutions
 * first.
 */
#include "report/fonts.h"

#include "report/prepared.h"
#include "report/units.h"

#include <cmath>
#include <mutex>

namespace zk::report {

void installFontSubstitutions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Helvetica"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Verdana"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
        QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
        QFont::insertSubstitution(QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans"));
    });
}

QFont makeFont(const TemplateFont& wanted)
{
    installFontSubstitutions();
    QFont f(wanted.family);
    // Converts the template's pixel size to millimetres and then to painting units, rounded to the
    // nearest unit and never below 1, so even a tiny size still gives a usable font.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pxToMm(wanted.pixelSize) * kUnitsPerMm))));
    f.setBold(wanted.bold);
    f.setItalic(wanted.italic);
    f.setUnderline(wanted.underline);
    f.setStrikeOut(wanted.strikeOut);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

} // namespace zk::report

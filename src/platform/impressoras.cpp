/*
 * Wraps QPrinterInfo for printer names and the system default, and picks the name a print screen
 * starts with.
 */
#include "platform/impressoras.h"

#include <QPrinterInfo>

namespace zk::platform {

QStringList ListarImpressoras()
{
    return QPrinterInfo::availablePrinterNames();
}

QString ImpressoraPadrao()
{
    return QPrinterInfo::defaultPrinterName();
}

QString ImpressoraPreSelecionada(const QStringList& impressoras, const QString& salva, const QString& padrao)
{
    // A saved name that is missing yields an empty name instead of the default: saved "A" absent
    // and default "B" present gives empty.
    if (!salva.isEmpty())
        return impressoras.contains(salva) ? salva : QString();
    return impressoras.contains(padrao) ? padrao : QString();
}

} // namespace zk::platform

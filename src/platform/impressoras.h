#pragma once
// The printers the system offers: their names and the system's default,
// as the print screens list them. Names are those the print layer prints to
// (Report::print takes one of them).
#include <QString>
#include <QStringList>

namespace zk::platform {

// Every printer's name, in the system's order.
QStringList ListarImpressoras();
// The system's default printer; empty when it has none.
QString ImpressoraPadrao();

// The name a print screen preselects: the saved name when the system has a
// printer of exactly that name; none when the saved name is set but absent;
// the system's default when nothing is saved.
QString ImpressoraPreSelecionada(const QStringList& impressoras, const QString& salva, const QString& padrao);

} // namespace zk::platform

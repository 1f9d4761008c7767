#pragma once
// The one row of versao_app: the program version whose database scripts
// have been applied (versao_bd, the version's digits as text) and when it was
// written. The start-up sequence reads it to decide whether scripts are due
// and writes it once they were acted on; the scripts read it to keep only the
// entries above it.
//
// Contract: the table has no key, so "the row" is whichever comes first; a
// write changes every row there is, or adds one to an empty table (a new
// installation, or a database just reset). A write first drops any index or
// trigger on the table (the program makes none): it depends on nothing a
// script left.
#include <QDateTime>
#include <QString>
#include <optional>

namespace zk {
class Database;
}

namespace zk::update {

// versao_bd of the row (empty when null); nothing when the table has no row.
std::optional<QString> LerVersaoBd(Database& db);

// Records versaoBd written at agora.
void GravarVersaoBd(Database& db, const QString& versaoBd, const QDateTime& agora);

} // namespace zk::update

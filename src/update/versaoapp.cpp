#include "update/versaoapp.h"

#include "core/store/database.h"
#include "core/store/statement.h"
#include "core/store/storeddates.h"

namespace zk::update {

std::optional<QString> LerVersaoBd(Database& db)
{
    Statement st(db, QStringLiteral("select versao_bd from versao_app"));
    if (!st.step())
        return std::nullopt;
    return st.columnText(0);
}

void GravarVersaoBd(Database& db, const QString& versaoBd, const QDateTime& agora)
{
    const Params valores{{QStringLiteral(":versao"), versaoBd},
                         {QStringLiteral(":agora"), storedDateTimeText(agora)}};
    if (db.execute(QStringLiteral("update versao_app set versao_bd = :versao, ultima_alteracao = :agora"),
                   valores) == 0)
        db.execute(
            QStringLiteral("insert into versao_app (versao_bd, ultima_alteracao) values (:versao, :agora)"),
            valores);
}

} // namespace zk::update

#include "update/versaoapp.h"

#include "core/store/database.h"
#include "core/store/sqltext.h"
#include "core/store/statement.h"
#include "core/store/storeddates.h"

#include <QStringList>

namespace zk::update {
namespace {

// The program keeps no index or trigger on versao_app. One a script of an
// older release left is evaluated by the write below and could fail it at
// every start, so it goes first.
void descartarObjetosDaVersao(Database& db)
{
    QStringList comandos;
    {
        Statement st(db, QStringLiteral("select type, name from main.sqlite_master where type in "
                                        "('index', 'trigger') and sql is not null and "
                                        "lower(tbl_name) = 'versao_app'"));
        while (st.step())
            comandos
                << QStringLiteral("drop %1 main.%2").arg(st.columnText(0), quoteIdentifier(st.columnText(1)));
    }
    for (const QString& comando : comandos)
        db.execute(comando);
}

} // namespace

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
    descartarObjetosDaVersao(db);
    if (db.execute(QStringLiteral("update versao_app set versao_bd = :versao, ultima_alteracao = :agora"),
                   valores) == 0)
        db.execute(
            QStringLiteral("insert into versao_app (versao_bd, ultima_alteracao) values (:versao, :agora)"),
            valores);
}

} // namespace zk::update

#include "sync/erro.h"

#include "core/store/database.h"
#include "core/store/errorlog.h"
#include "core/store/statement.h"

#include <vector>

namespace zk::sync {

RunResult TErro::Post()
{
    Database& db = ConexaoWeb();
    PurgarErrosAntigos(db);

    struct Row
    {
        qint64 idpk;
        QString conteudo;
    };
    std::vector<Row> rows;
    {
        // oldest first: local keys go -1, -2, ... as rows are written
        Statement select(db,
                         QStringLiteral("select err_idpk, err_conteudo from erro where (sincronizacao = 1) "
                                        "order by err_idpk desc"));
        while (select.step())
            rows.push_back({select.columnInt64(0), select.columnText(1)});
    }

    RunResult result = RunResult::done();
    for (const Row& row : rows) {
        RestRequest request;
        request.verb = Verb::Post;
        request.resource = QStringLiteral("Interno/Erro");
        request.params = {{QStringLiteral("origem"), QStringLiteral("3")}};
        request.bearer = false;
        // a record that does not parse goes without a body
        request.body = tryParseJson(row.conteudo).value_or(Json());
        const Exchange ex = exchange([&] { return sendAddress(request); });
        // No answer even after the re-login rule (or without a re-login
        // procedure): the service is out of reach, so the other rows would
        // only wait out their own time-outs.
        if (ex.outcome != Exchange::Outcome::Answered || ex.answer.noAnswer())
            return RunResult::incomplete(describe(ex, request.resource));
        if (ex.answer.sucesso()) {
            db.execute(QStringLiteral("update erro set sincronizacao = 0 where err_idpk = :idpk"),
                       {{QStringLiteral("idpk"), row.idpk}});
        } else {
            result = RunResult::incomplete(describe(ex, request.resource));
        }
    }
    return result;
}

} // namespace zk::sync

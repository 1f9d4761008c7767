/*
 * Applies the cloud's deletion events to the local tables. Get pages through "Exclusao/Consultar"
 * and reads each record into an Evento, then hands it to aplicar. aplicar looks up the event's
 * table in a static map of appliers and runs the match inside a transaction of its own. Each
 * applier either deletes rows with bound values (remover), appends a deleted copy of a print-queue
 * row (copiaExcluida), or removes a user link and possibly every user. An event that throws goes
 * to RecordRefusals, and that collector's result is added to the paging result at the end.
 */
#include "sync/exclusoes.h"

#include "core/session/idpk.h"
#include "core/store/storeddates.h"
#include "core/store/transaction.h"
#include "sync/filaimpressao.h"
#include "sync/recordrefusals.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zk::sync {

namespace {

// Thrown only when the event's own values are unusable (a key that is not an integer, a moment
// that is not a date-time), not for errors raised by the database.
class EventoInvalido : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// "delete from <tabela> where <chave> = K [and <empresa> = E]".
struct Remocao
{
    const char* tabela;
    const char* chave;
    const char* empresa; // null: no company condition
    // When true, the key is bound as the event's text unchanged; otherwise it must be a whole
    // number and is bound as a 64-bit integer after trimming.
    bool chaveTexto = false;
};

// Table and column names come only from the fixed map in aplicacoes and are spliced in; the key
// and company are always bound. Example: {"produto", "pro_idpk", "pro_empresa_idpk"} with chave "
// 7" and empresa 3 deletes where pro_idpk = 7 and pro_empresa_idpk = 3.
void remover(Database& db, const Remocao& r, const TExclusoes::Evento& e)
{
    QString sql = QStringLiteral("delete from %1 where %2 = :chave")
                      .arg(QLatin1String(r.tabela), QLatin1String(r.chave));
    Params params;
    if (r.chaveTexto) {
        params.emplace_back(QStringLiteral("chave"), e.chave);
    } else {
        // The check runs on the trimmed text, so surrounding blanks pass; a key ehIdpk rejects
        // throws before any statement runs.
        if (!ehIdpk(e.chave.trimmed()))
            throw EventoInvalido(QStringLiteral("chave \"%1\" de %2 não é um número inteiro")
                                     .arg(e.chave, e.tabela)
                                     .toStdString());
        params.emplace_back(QStringLiteral("chave"), e.chave.trimmed().toLongLong());
    }
    // Without a company column the delete matches the key alone, which is why relatorio_empresa
    // and usuario_empresa rows go whatever their company.
    if (r.empresa) {
        sql += QStringLiteral(" and %1 = :empresa").arg(QLatin1String(r.empresa));
        params.emplace_back(QStringLiteral("empresa"), e.empresa);
    }
    db.execute(sql, params);
}

// The moment must parse as a date-time; it is rewritten in the stored date-time format and becomes
// the copy's doc_ultima_alteracao. The key text is passed as the document's origin id.
void copiaExcluida(Database& db, OrigemDocumento origem, const TExclusoes::Evento& e)
{
    const auto quando = parseDateTimeParts(e.dataHora.trimmed());
    if (!quando)
        throw EventoInvalido(QStringLiteral("exc_evento_data_hora \"%1\" não é uma data e hora válida")
                                 .arg(e.dataHora)
                                 .toStdString());
    // A false return (nothing to copy, or a copy already made) is ignored, so such an event still
    // counts as applied.
    FilaImpressao::copiarComoExcluido(db, origem, e.chave, e.empresa, storedDateTimeText(*quando));
}

// The link is deleted by use_idpk with no company condition. Then, if usuario_empresa is left
// empty, every usuario row is deleted in the same transaction.
void removerVinculoUsuario(Database& db, const TExclusoes::Evento& e)
{
    remover(db, {"usuario_empresa", "use_idpk", nullptr}, e);
    if (db.scalar(QStringLiteral("select count(*) from usuario_empresa")).toLongLong() == 0)
        db.execute(QStringLiteral("delete from usuario"));
}

using Aplicacao = std::function<void(Database&, const TExclusoes::Evento&)>;

// Runs the steps in the order given; a throwing step skips the rest, and the caller's transaction
// is then never committed, so the earlier steps are not kept.
Aplicacao removendo(std::vector<Remocao> passos)
{
    return [passos = std::move(passos)](Database& db, const TExclusoes::Evento& e) {
        for (const Remocao& r : passos)
            remover(db, r, e);
    };
}

// Built once, on the first call. Keys are compared exactly against exc_tabela. The produto entry
// deletes photos and package barcodes before the product itself.
const std::map<QString, Aplicacao>& aplicacoes()
{
    static const std::map<QString, Aplicacao> table = {
        {QStringLiteral("produto"),
         removendo({{"produto_foto", "prf_produto_idpk", "prf_empresa_idpk"},
                    {"produto_pacote_barra", "pcb_produto_idpk", "pcb_empresa_idpk"},
                    {"produto", "pro_idpk", "pro_empresa_idpk"}})},
        {QStringLiteral("produto_foto"), removendo({{"produto_foto", "prf_idpk", "prf_empresa_idpk"}})},
        {QStringLiteral("produto_categoria"),
         removendo({{"produto_categoria", "prc_idpk", "prc_empresa_idpk"}})},
        {QStringLiteral("produto_pacote_barra"),
         removendo({{"produto_pacote_barra", "pcb_idpk", "pcb_empresa_idpk"}})},
        {QStringLiteral("produto_adicional"),
         removendo({{"produto_adicional", "pra_idpk", "pra_empresa_idpk", true}})},
        {QStringLiteral("produto_adicional_item"),
         removendo({{"produto_adicional_item", "pai_idpk", "pai_empresa_idpk", true}})},
        {QStringLiteral("relatorio_empresa"), removendo({{"relatorio_empresa", "ree_idpk", nullptr}})},
        {QStringLiteral("tabela_preco"), removendo({{"tabela_preco", "tap_idpk", "tap_empresa_idpk"}})},
        {QStringLiteral("financeiro_movimento_pix"),
         removendo({{"financeiro_movimento_pix", "fmp_idpk", "fmp_empresa_idpk"}})},
        {QStringLiteral("financeiro_movimento_boleto"),
         removendo({{"financeiro_movimento_boleto", "fmb_idpk", "fmb_empresa_idpk"}})},
        {QStringLiteral("venda"),
         [](Database& db, const TExclusoes::Evento& e) {
             copiaExcluida(db, OrigemDocumento::Venda, e);
         }},
        {QStringLiteral("nota_fiscal"),
         [](Database& db, const TExclusoes::Evento& e) {
             copiaExcluida(db, OrigemDocumento::NotaFiscal, e);
         }},
        {QStringLiteral("usuario_empresa"), removerVinculoUsuario},
    };
    return table;
}

} // namespace

// An unknown table returns before any transaction is opened, so it neither writes nor throws.
// Otherwise the commit is reached only when the applier returns normally.
void TExclusoes::aplicar(const Evento& evento)
{
    const auto& table = aplicacoes();
    const auto it = table.find(evento.tabela);
    if (it == table.end())
        return;
    Database& db = ConexaoWeb();
    Transaction transaction(db);
    it->second(db, evento);
    transaction.commit();
}

RunResult TExclusoes::Get()
{
    // Without a token no request is sent and nothing is applied.
    if (Token().isEmpty())
        return RunResult::incomplete(QStringLiteral("Exclusao/Consultar: sem token"));
    // Builds each page's request; start is the page's first record index, flag is what fetchPages
    // passes for total_registros, and ultima_alteracao is formatted from the last run's mark.
    auto send = [&](int start, const QString& flag) {
        RestRequest request;
        request.resource = QStringLiteral("Exclusao/Consultar");
        request.params = {{QStringLiteral("empresa_idpk"), EmpresaIdpk()},
                          {QStringLiteral("registro_inicial"), QString::number(start)},
                          {QStringLiteral("qtde_registros"), QString::number(kTamanhoPagina)},
                          {QStringLiteral("total_registros"), flag},
                          {QStringLiteral("ultima_alteracao"), formatarDataConsulta(ultimaSincronizacao())}};
        return sendBuilder(request);
    };
    const QString label = QStringLiteral("ExclusoesGet");
    // Gathers the failed events of this run for the current company.
    RecordRefusals recusas(ConexaoWeb(), EmpresaIdpk());
    auto applyPage = [&](const Json& answer) {
        for (const Json& registro : *ObterValorJsonArray(answer, "registros")) {
            Evento evento;
            evento.chave = ObterValorJsonTexto(registro, "exc_chave");
            evento.tabela = ObterValorJsonTexto(registro, "exc_tabela");
            evento.empresa = ObterValorJsonInteiro(registro, "exc_empresa_idpk");
            evento.dataHora = ObterValorJsonTexto(registro, "exc_evento_data_hora");
            // Each event is its own transaction, undone whole when it fails.
            try {
                // The kept refusal is forgotten only after the event's transaction committed.
                aplicar(evento);
                // A record the service deleted is not to be stored again.
                KeptRefusals::forgetDeleted(ConexaoWeb(), EmpresaIdpk().toLongLong(), evento.tabela,
                                            evento.chave);
            } catch (const std::exception& e) {
                // The event's own transaction is gone: what is remembered of
                // it gets one of its own.
                std::optional<Transaction> memoria;
                try {
                    // If no transaction can be opened, the failure is still noted, just without a
                    // transaction of its own.
                    memoria.emplace(ConexaoWeb());
                } catch (const std::exception&) {
                }
                // The event's raw JSON text is what gets remembered, under the "ExclusoesGet"
                // label.
                recusas.noteOrLog(label, QStringLiteral("exclusão %1 %2").arg(evento.tabela, evento.chave), e,
                                  {QString::fromStdString(registro.dump()), {}, {}});
                // Commits only when a transaction was opened and the connection still reports
                // being inside one.
                if (memoria && ConexaoWeb().inTransaction())
                    memoria->commit();
            }
        }
        return RunResult::done();
    };
    // The route's name is prefixed to the reason only when paging itself failed.
    RunResult r = fetchPages(kTamanhoPagina, send, applyPage);
    if (!r)
        r.reason = QStringLiteral("Exclusao/Consultar: ") + r.reason;
    // Added after paging, so a refusal counted against the run can make a fully read run
    // incomplete.
    r.add(recusas.result(QStringLiteral("Exclusao/Consultar")));
    return r;
}

} // namespace zk::sync

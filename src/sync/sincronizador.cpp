/*
 * Runs the uploads of pending rows and holds the synchronization gate. IniciarSincronizacao takes
 * the gate; VerificarPendenciasEnvio counts the open company's flagged template and parameter rows
 * into pendencias_, updates the status and the refusal notice. EnviarTudo uses that list: it signs
 * in again with the stored credentials, then, company by company, sends each pending table through
 * the hub's clients, stopping once the hub has no token, recounts, pauses on the done message and
 * opens the authentication route when the token is gone.
 */
#include "sync/sincronizador.h"

#include "core/base/errorsink.h"
#include "core/base/screenservices.h"
#include "core/session/idpk.h"
#include "core/session/sessao.h"
#include "core/store/database.h"
#include "core/store/datamodule.h"
#include "core/store/statement.h"
#include "sync/erro.h"
#include "sync/hub.h"
#include "sync/recordrefusals.h"
#include "sync/relatorioempresa.h"
#include "sync/sistemaintegrado.h"

#include <QThread>

namespace zk::sync {
namespace {

const QString kClasseSincronizador = QStringLiteral("TSincronizador");
const QString kTopCentro = QStringLiteral("TopCentro");

} // namespace

TSincronizador::TSincronizador(TDm& dm, TSessao& sessao, TSincronizacao& hub)
    : dm_(dm), sessao_(sessao), hub_(hub)
{}

SyncGate::Hold TSincronizador::IniciarSincronizacao(Chamada chamada)
{
    // An empty hold means another synchronization holds the gate.
    SyncGate::Hold hold = gate_.tryEnter();
    // Recorded only when the gate was taken: true for a timer-started run.
    if (hold)
        semUsuario_.store(chamada == Chamada::Temporizador);
    if (!hold && chamada == Chamada::Usuario)
        screenServices().ExibirMensagemAviso(QString::fromUtf8(kEmAndamento), QStringLiteral("aviso"),
                                             kTopCentro, 3);
    return hold;
}

TStatusSincronizacao TSincronizador::StatusSincronizacao() const
{
    // The status reads only whether the gate is held.
    return gate_.busy() ? TStatusSincronizacao::stsEmAndamento : TStatusSincronizacao::stsParado;
}

std::vector<TPendenciaEnvio> TSincronizador::PendenciasEnvio() const
{
    return pendencias_.get();
}

void TSincronizador::LimparPendenciasEnvio()
{
    pendencias_.set({});
}

int TSincronizador::contar(const QString& sql, qint64 empresa, const QString& label)
{
    try {
        // A failing count is logged and read as 0, so that table drops out of the list instead of
        // stopping the check.
        return dm_.Conexao().scalar(sql, {{QStringLiteral("empresa"), empresa}}).toInt();
    } catch (const std::exception& e) {
        RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("EDatabaseError"), label);
        return 0;
    }
}

void TSincronizador::VerificarPendenciasEnvio()
{
    LimparPendenciasEnvio();
    std::vector<TPendenciaEnvio> lista;
    const QString aberta = sessao_.Usuario().DadosUsuario().EmpresaAbertaIdpk.trimmed();
    // Without a numeric open company the list stays empty and the status shows nothing pending.
    if (ehIdpk(aberta)) {
        const qint64 empresa = aberta.toLongLong();
        // A row of no company is the service's own and no upload ever sends
        // it: a flag on one could only stay forever while the status says
        // everything went. Customising such a row makes the company's copy.
        try {
            dm_.Conexao().execute(QStringLiteral(
                "update relatorio_empresa set sincronizacao = 0 where (sincronizacao = 1) and "
                "((ree_empresa_idpk is null) or (ree_empresa_idpk = 0) or (ree_empresa_idpk = ''))"));
        } catch (const std::exception& e) {
            RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("EDatabaseError"),
                             QStringLiteral("VerificarPendenciasEnvio\\RelatorioGlobal"));
        }
        // A template the service refused waits for a new change here, not
        // for the next upload.
        const int modelos =
            contar(QStringLiteral("select count(*) from relatorio_empresa where (sincronizacao = 1) "
                                  "and ((erro_sincronizacao = '') or (erro_sincronizacao is null)) "
                                  "and (ree_empresa_idpk = :empresa)"),
                   empresa, QStringLiteral("VerificarPendenciasEnvio\\RelatorioEmpresa"));
        if (modelos > 0)
            lista.push_back({modelos, QLatin1String(TRelatorioEmpresa::kTabela)});
        // Parameter rows count by their flag alone; no refusal text excludes them.
        const int parametros =
            contar(QStringLiteral("select count(*) from sistema_integrado_parametro where "
                                  "(sincronizacao = 1) and sip_empresa_idpk = :empresa"),
                   empresa, QStringLiteral("VerificarPendenciasEnvio\\SistemaIntegradoParametro"));
        if (parametros > 0)
            lista.push_back({parametros, QLatin1String(TSistemaIntegrado::kTabela)});
    }
    // Read before the move empties lista.
    const bool pendente = !lista.empty();
    pendencias_.set(std::move(lista));
    screenServices().AtualizarStatusSincronizacao(pendente);
    // Refusals are checked after the pending status, and even when no company is open.
    VerificarRecusas();
}

void TSincronizador::VerificarRecusas()
{
    QString motivo;
    const QString aberta = sessao_.Usuario().DadosUsuario().EmpresaAbertaIdpk.trimmed();
    if (ehIdpk(aberta)) {
        try {
            const KeptRefusals::Summary recusas = KeptRefusals::summary(dm_.Conexao(), aberta.toLongLong());
            // describe gets the count and the first kept refusal.
            if (recusas.count > 0)
                motivo = RecordRefusals::describe(recusas.count, recusas.first);
        } catch (const std::exception& e) {
            RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("EDatabaseError"),
                             QStringLiteral("VerificarRecusas"));
        }
    }
    // Passed empty when there is no refusal, no open company or the query failed.
    screenServices().AtualizarSincronizacaoIncompleta(motivo);
}

RunResult TSincronizador::EnviarRelatorioEmpresa()
{
    screenServices().ExibirAguardando(QStringLiteral("Enviando etiquetas personalizadas..."), nullptr);
    TRelatorioEmpresa& client = hub_.client<TRelatorioEmpresa>();
    // An empty id sends every flagged row of the company the hub currently holds.
    RunResult result = client.PostPut(QString());
    if (hub_.Token().trimmed().isEmpty())
        return result; // no token left: the deletions would only be refused
    result.add(client.Delete(QString()));
    return result;
}

RunResult TSincronizador::EnviarParametros()
{
    screenServices().ExibirAguardando(QStringLiteral("Enviando parametros..."), nullptr);
    return hub_.client<TSistemaIntegrado>().PostParametro();
}

RunResult TSincronizador::EnviarRegistrosErro()
{
    screenServices().ExibirAguardando(QStringLiteral("Enviando erros..."), nullptr);
    return hub_.Erro().Post();
}

RunResult TSincronizador::EnviarTudo(const QString& EmpresaIdpk)
{
    // A copy of the list last stored; the recount at the end does not change what this loop sends.
    const std::vector<TPendenciaEnvio> pendencias = PendenciasEnvio();
    // Nothing pending returns done before the connectivity check and the login.
    if (pendencias.empty())
        return RunResult::done();
    if (!hub_.HaveConnection()) {
        screenServices().ExibirMensagemAviso(QStringLiteral("Dispositivo sem conexão de internet."),
                                             QStringLiteral("erro"), kTopCentro, 6);
        return RunResult::incomplete(QStringLiteral("Dispositivo sem conexão de internet."));
    }

    // Nothing goes up under a login that did not succeed: the token in hand
    // may belong to another user or have been revoked.
    const TDadosUsuario usuario = sessao_.Usuario().DadosUsuario();
    if (usuario.Idpk.isEmpty() || usuario.Email.isEmpty())
        return RunResult::incomplete(QStringLiteral("Envio de pendências sem usuário conectado."));
    // The stored password and SistemaIdpk under "sistema", not the "sistema_idpk" of the sign-in
    // screen.
    Json payload = Json::object();
    payload["email"] = usuario.Email.toStdString();
    payload["senha"] = usuario.Senha.toStdString();
    payload["sistema"] = usuario.SistemaIdpk.toStdString();
    QString recusa;
    try {
        // false lets a valid cached login answer.
        const std::optional<Json> answer = hub_.Autenticar(payload, false);
        if (!answer || !answer->is_object())
            recusa = QStringLiteral("sem resposta utilizável do serviço");
        else if (ObterValorJsonTexto(*answer, "status") != QLatin1String("sucesso"))
            recusa = ObterValorJsonTexto(*answer, "mensagem");
    } catch (const LoginUnavailable& e) {
        recusa = QString::fromUtf8(e.what());
    }
    // Any refusal text set above cancels the whole upload; the reason is logged and returned.
    if (!recusa.isNull()) {
        const QString why = QStringLiteral("Envio de pendências cancelado: login recusado (%1).").arg(recusa);
        RegistrarExcecao(why, QStringLiteral("EAutenticacao"), QStringLiteral("EnviarTudo"));
        return RunResult::incomplete(why);
    }

    std::vector<qint64> empresas;
    {
        Database& db = dm_.Conexao();
        QString sql = QStringLiteral("select emp_idpk, emp_nome_razaosocial from empresa");
        Params params;
        // A blank EmpresaIdpk selects every row of empresa; "12" selects only emp_idpk 12; a
        // non-numeric id raises.
        if (!EmpresaIdpk.trimmed().isEmpty()) {
            sql += QStringLiteral(" where emp_idpk = :empresa");
            params.emplace_back(QStringLiteral("empresa"), exigirIdpk(EmpresaIdpk.trimmed(), "empresa"));
        }
        // The lock covers the statement only and is released at the block's end, before any
        // request is sent.
        Database::Lock lock = db.lock();
        Statement select(db, sql);
        bindParams(select, params);
        while (select.step())
            empresas.push_back(select.columnInt64(0));
    }

    RunResult result = RunResult::done();
    for (qint64 empresa : empresas) {
        // The clients act on the hub's company, so it is switched per company and stays on the
        // last one.
        hub_.setEmpresaIdpk(QString::number(empresa));
        // The list was counted for the open company but is tried for each selected company.
        for (const TPendenciaEnvio& item : pendencias) {
            if (hub_.Token().trimmed().isEmpty())
                break; // a re-login failed: every further request would be refused
            // Tables are matched by name; any other name is skipped.
            if (item.table == QLatin1String(TRelatorioEmpresa::kTabela))
                result.add(EnviarRelatorioEmpresa());
            else if (item.table == QLatin1String(TSistemaIntegrado::kTabela))
                result.add(EnviarParametros());
        }
    }

    // The recount refreshes the status and the refusal notice after the upload.
    VerificarPendenciasEnvio();
    screenServices().ExibirAguardando(QStringLiteral("Sincronização concluida!\r\nAguarde."), nullptr);
    // Paused here, not on the main thread, so the screen stays responsive
    // while the message shows.
    QThread::msleep(static_cast<unsigned long>(pausaConclusao_.count()));
    // No token left after the run sends the user to the authentication screen.
    if (hub_.Token().trimmed().isEmpty())
        screenServices().AbrirRota(QStringLiteral("ROUTE/AUTENTICAR"), Json::object());
    return result;
}

RunResult TSincronizador::VerificarPendenciasEnvioErros()
{
    try {
        // Counts flagged error rows of every company, not only the open one.
        const int qtde =
            dm_.Conexao()
                .scalar(QStringLiteral("select count(*) as qtde from erro where (sincronizacao = 1)"))
                .toInt();
        if (qtde > 0)
            return EnviarRegistrosErro();
        return RunResult::done();
    } catch (const std::exception& e) {
        // A database failure is logged and returned as an incomplete run carrying its message.
        RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("VerificarPendenciasEnvioErros"),
                         QStringLiteral("classe.sincronizacao"));
        return RunResult::incomplete(QString::fromUtf8(e.what()));
    }
}

} // namespace zk::sync

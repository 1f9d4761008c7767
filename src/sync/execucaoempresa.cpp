// What the download runs share: the connectivity check, the login of a run
// and the end of a company's run under the marks rule.
#include "core/base/errorsink.h"
#include "core/base/json.h"
#include "core/base/screenservices.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "sync/hub.h"
#include "sync/marcasincronizacao.h"
#include "sync/recordrefusals.h"
#include "sync/sincronizador.h"

namespace zk::sync {

TSincronizador::Execucao::Execucao(TSincronizador& s)
    : s_(s), propria_(s.gate_.busy() ? nullptr : s.gate_.tryEnter())
{
    // A run that holds the gate itself was called straight, as a user's.
    if (propria_)
        s_.semUsuario_.store(false);
    s_.marcas_.set({});
    s_.setAtualizarTela(false);
    s_.setTabelasReceber({});
}

TSincronizador::Execucao::~Execucao()
{
    s_.setJaSincronizou(false);
}

RunResult TSincronizador::avisarSemConexao()
{
    screenServices().ExibirMensagemAviso(QString::fromUtf8(kSemConexao), QStringLiteral("erro"),
                                         QStringLiteral("TopCentro"), 6);
    return RunResult::incomplete(QString::fromUtf8(kSemConexao));
}

bool TSincronizador::conectado(bool exibirAguardando)
{
    if (exibirAguardando && !semUsuario_.load())
        return dm_.TemInternet(true);
    // Nobody may be at an unattended machine: a box per timer tick would
    // pile up, and a box at the start would hold the company's opening, the
    // document search and the printing until someone clicks it. One toast
    // per outage, and the log, say it instead.
    if (dm_.TemInternet(false)) {
        avisouSemConexao_.store(false);
        return true;
    }
    if (!avisouSemConexao_.exchange(true)) {
        avisarSemConexao();
        RegistrarExcecao(QString::fromUtf8(kSemConexao), QStringLiteral("ESemConexao"),
                         QStringLiteral("BuscarAlteracoes"));
    }
    return false;
}

bool TSincronizador::entrar(const QString& usuarioIdpk, const QString& email, const QString& senha,
                            const QString& sistema, bool abrirAutenticacao, QString& motivo)
{
    Json payload = Json::object();
    payload["email"] = email.toStdString();
    payload["senha"] = senha.toStdString();
    payload["sistema"] = sistema.toStdString();
    // The hub's re-login during the run signs in as this user again.
    hub_.setUsuarioIdpk(usuarioIdpk);
    std::optional<Json> answer;
    try {
        answer = hub_.Autenticar(payload, false);
    } catch (const LoginUnavailable& e) {
        motivo = QStringLiteral("Login sem resposta do serviço: %1").arg(QString::fromUtf8(e.what()));
        RegistrarExcecao(motivo, QStringLiteral("EAutenticacao"), QStringLiteral("Sincronizacao\\Login"));
        return false;
    }
    const bool objeto = answer && answer->is_object();
    const QString status = objeto ? ObterValorJsonTexto(*answer, "status") : QString();
    if (status == QLatin1String("sucesso") && !hub_.Token().trimmed().isEmpty())
        return true;
    if (status == QLatin1String("erro")) {
        // Refused by the service: these credentials are of no further use.
        motivo = QStringLiteral("Login recusado: %1").arg(ObterValorJsonTexto(*answer, "mensagem"));
        sessao_.Usuario().AtualizarDadosUsuarioReautenticacao(QString(), QString(), usuarioIdpk);
        if (abrirAutenticacao)
            screenServices().AbrirRota(QStringLiteral("ROUTE/AUTENTICAR"), Json::object());
        return false;
    }
    // A proxy page, a cut answer or one without a token says nothing about
    // the credentials: they stay for the next run.
    motivo = QStringLiteral("Login sem resposta utilizável do serviço; credenciais mantidas.");
    RegistrarExcecao(motivo, QStringLiteral("EAutenticacao"), QStringLiteral("Sincronizacao\\Login"));
    return false;
}

void TSincronizador::concluirEmpresa(MarcasSincronizacao& marcas, qint64 empresa,
                                     const std::optional<QDateTime>& antes, const QDateTime& novaMarca,
                                     RunResult& result, const QString& rotina)
{
    if (hub_.Token().trimmed().isEmpty())
        result.add(RunResult::incomplete(
            QStringLiteral("Sem token: um novo login falhou durante a sincronização.")));
    std::optional<QDateTime> depois = antes;
    if (result.markMayMove()) {
        marcas.gravar(empresa, novaMarca);
        depois = novaMarca;
        // Nothing was fetched again in vain: every refused record of the
        // range is stored now, or kept.
        KeptRefusals::forgetFetched(dm_.Conexao(), empresa);
    } else if (!result.known) { // held only by refusals logged before: said already
        RegistrarExcecao(QStringLiteral("Empresa %1 não sincronizada por completo; a marca fica em %2: %3")
                             .arg(QString::number(empresa),
                                  antes ? antes->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                        : QStringLiteral("nenhuma"),
                                  result.reason),
                         QStringLiteral("ESincronizacaoIncompleta"), rotina);
    }
    std::vector<TMarcaEmpresa> lista = marcas_.get();
    lista.push_back({QString::number(empresa), antes.value_or(QDateTime()), depois.value_or(QDateTime())});
    marcas_.set(std::move(lista));
}

} // namespace zk::sync

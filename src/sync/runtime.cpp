/*
 * Builds and frees the data module, hub, session and orchestrator, and connects the session to the
 * hub through callbacks that read the session's open user. Sign-in clears the hub's user id before
 * the login request and sets it from the stored session user afterwards. Opening a company needs
 * an open user with a usuario_empresa link. The logoff, the disconnection and the reset all run
 * through encerrarSessao: every logged user's password and token are dropped, then the store is
 * changed as the Saida asks, then the session and the hub forget the user and the company.
 */
#include "sync/runtime.h"

#include "core/base/errorsink.h"
#include "core/session/deviceidsource.h"
#include "core/session/documentsearch.h"
#include "core/session/idpk.h"
#include "core/session/salvarlogin.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "sync/hub.h"
#include "sync/sincronizador.h"
#include "sync/usuarioempresa.h"

#include <stdexcept>

namespace zk::sync {
namespace {

// Shared login body of Entrar, AutenticarGuardado and Reautenticar; only Entrar adds
// "sistema_idpk".
Json pedidoLogin(const QString& email, const QString& senha)
{
    Json request = Json::object();
    request["email"] = email.toStdString();
    request["senha"] = senha.toStdString();
    return request;
}

} // namespace

// This device's id at a company, from the hub's login cache.
class Runtime::DeviceIds final : public IDeviceIdSource
{
public:
    // Holds a reference to the hub; deviceIds_ is reset before hub_ in the destructor, so it never
    // outlives it.
    explicit DeviceIds(TSincronizacao& hub) : hub_(hub) {}
    QString GetDispositivoIdpk(const QString& empresaIdpk) override
    {
        return hub_.GetDispositivoIdpk(empresaIdpk);
    }

private:
    TSincronizacao& hub_;
};

Runtime::Runtime(ISecretStore& secrets, const QString& ambiente) : secrets_(secrets)
{
    dm_ = std::make_unique<TDm>();
    // The file and its tables are ready before the hub opens its own
    // connection on them.
    dm_->Conexao().open();
    hub_ = std::make_unique<TSincronizacao>(ambiente, &secrets_);
    deviceIds_ = std::make_unique<DeviceIds>(*hub_);
    // The connectivity callback keeps a raw hub pointer; it stays valid because sessao_ is reset
    // before hub_.
    sessao_ = std::make_unique<TSessao>(*dm_, secrets_, *deviceIds_,
                                        [hub = hub_.get()] { return hub->HaveConnection(); });
    // The callbacks capture the raw session pointer, so they are installed only after sessao_
    // exists.
    ligarSessaoAoHub();
    sincronizador_ = std::make_unique<TSincronizador>(*dm_, *sessao_, *hub_);
}

Runtime::~Runtime()
{
    // Pops from the back so the last part added goes first, and every part goes before the
    // orchestrator and the session it may refer to.
    while (!parts_.empty())
        parts_.pop_back();
    sincronizador_.reset();
    // The hub's callbacks point at the session, so they are taken back before sessao_.reset();
    // otherwise a late re-login would call a freed session.
    desligarSessaoDoHub();
    sessao_.reset();
    deviceIds_.reset();
    hub_.reset();
    dm_.reset();
}

void Runtime::ligarSessaoAoHub()
{
    TSessao* sessao = sessao_.get();
    // No open user (empty Idpk) gives nullopt, so the hub's re-login has no credentials to send.
    hub_->setSessionCredentials([sessao]() -> std::optional<TSincronizacao::Credentials> {
        const TDadosUsuario usuario = sessao->Usuario().DadosUsuario();
        if (usuario.Idpk.isEmpty())
            return std::nullopt;
        return TSincronizacao::Credentials{usuario.Email, usuario.Senha, usuario.Idpk};
    });
    hub_->client<TUsuarioEmpresa>().setUsuarioAberto(
        [sessao] { return sessao->Usuario().DadosUsuario().Idpk; });
    // Clears the password and token of the user the hub names; a failure is logged and never
    // reaches the hub.
    hub_->setCredentialsRefusedHandler([sessao](const QString& usuarioIdpk) {
        try {
            sessao->Usuario().AtualizarDadosUsuarioReautenticacao(QString(), QString(), usuarioIdpk);
        } catch (const std::exception& e) {
            RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("Exception"),
                             QStringLiteral("Reautenticar\\LimparCredenciais"));
        }
    });
}

void Runtime::desligarSessaoDoHub()
{
    hub_->setSessionCredentials({});
    hub_->client<TUsuarioEmpresa>().setUsuarioAberto({});
    hub_->setCredentialsRefusedHandler({});
}

Runtime::ResultadoEntrada Runtime::Entrar(const QString& email, const QString& senha)
{
    if (!hub_->HaveConnection())
        return {Entrada::SemConexao, QStringLiteral("Dispositivo sem conexão de internet.")};
    Json request = pedidoLogin(email, senha);
    request["sistema_idpk"] = 1;
    // Until the answer names the user, the hub has none: a re-login refused
    // later must clear this user's credentials, never the previous user's.
    hub_->setUsuarioIdpk(QString());
    std::optional<Json> answer;
    try {
        // false lets a valid cached login answer, unlike Reautenticar, which passes true.
        answer = hub_->Autenticar(request, false);
    } catch (const LoginUnavailable& e) {
        return {Entrada::SemConexao,
                QStringLiteral("Dispositivo sem conexão de internet. ") + QString::fromUtf8(e.what())};
    }
    // A missing or non-object answer counts as a refusal too; e.g.
    // {"status":"erro","mensagem":"X"} gives "Desculpe, usuário ou senha não encontrados. X".
    if (!answer || !answer->is_object() ||
        ObterValorJsonTexto(*answer, "status") != QLatin1String("sucesso")) {
        QString mensagem = QStringLiteral("Desculpe, usuário ou senha não encontrados.");
        const QString motivo = answer ? ObterValorJsonTexto(*answer, "mensagem") : QString();
        if (!motivo.isEmpty())
            mensagem += QLatin1Char(' ') + motivo;
        return {Entrada::Recusada, mensagem};
    }
    SalvarLogin(*answer, true, senha);
    // The hub's user id comes from the session user that SalvarLogin just stored and opened.
    hub_->setUsuarioIdpk(sessao_->Usuario().DadosUsuario().Idpk);
    return {};
}

void Runtime::SalvarLogin(const Json& answer, bool usuarioAberto, const QString& typedPassword)
{
    zk::SalvarLogin(dm_->Conexao(), secrets_, sessao_->Usuario(), answer, usuarioAberto, typedPassword);
}

bool Runtime::CarregarUsuarioAberto()
{
    sessao_->Usuario().PreencherDadosUsuarioAberto();
    const QString idpk = sessao_->Usuario().DadosUsuario().Idpk;
    // Set even when empty, so the hub also forgets the user when none is open.
    hub_->setUsuarioIdpk(idpk);
    return !idpk.isEmpty();
}

void Runtime::ApiAutenticar()
{
    try {
        // Any std::exception is logged and swallowed, so AbrirEmpresa goes on with the device ids
        // from the cache.
        hub_->ApiAutenticar();
    } catch (const std::exception& e) {
        RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("ELoginUnavailable"),
                         QStringLiteral("ApiAutenticar"));
    }
}

bool Runtime::UsuarioTemEmpresa(const QString& empresaIdpk)
{
    const QString usuario = sessao_->Usuario().DadosUsuario().Idpk;
    // Checked before toLongLong, so a non-numeric id gives false rather than querying id 0.
    if (!ehIdpk(usuario) || !ehIdpk(empresaIdpk))
        return false;
    return dm_->Conexao()
        .scalar(QStringLiteral("select 1 from usuario_empresa where use_usuario_idpk = :usuario "
                               "and use_empresa_idpk = :empresa limit 1"),
                {{":usuario", usuario.toLongLong()}, {":empresa", empresaIdpk.toLongLong()}})
        .isValid();
}

void Runtime::AbrirEmpresa(const QString& empresaIdpk)
{
    // Raises before anything changes, as do the two checks that follow.
    exigirIdpk(empresaIdpk, "empresa");
    if (sessao_->Usuario().DadosUsuario().Idpk.isEmpty())
        throw std::runtime_error("Nenhum usuário conectado.");
    if (!UsuarioTemEmpresa(empresaIdpk))
        throw std::runtime_error(
            QStringLiteral("O usuário não tem acesso à empresa %1.").arg(empresaIdpk).toStdString());
    // Signs in before the switch, since the session's device ids come from this login's cache.
    ApiAutenticar();
    TUsuario& usuario = sessao_->Usuario();
    usuario.TrocarEmpresaAbertaUsuario(empresaIdpk);
    // Loads the company that was just made the user's open one; the hub then gets the id the
    // loaded company data holds.
    sessao_->ConfiguracaoEmpresa().PreencheDadosEmpresaAberta(usuario.DadosUsuario().EmpresaAbertaIdpk, true);
    hub_->setEmpresaIdpk(sessao_->ConfiguracaoEmpresa().DadosEmpresa().EmpresaIdpk);
}

std::optional<Json> Runtime::AutenticarGuardado(const QString& email, const QString& senha)
{
    try {
        // No connectivity check and no "sistema_idpk"; a refusal is still returned as an answer
        // for the caller to read, only LoginUnavailable becomes nullopt.
        return hub_->Autenticar(pedidoLogin(email, senha), false);
    } catch (const LoginUnavailable&) {
        return std::nullopt; // no answer
    }
}

Runtime::ResultadoEntrada Runtime::Reautenticar(const QString& email, const QString& senha)
{
    if (!hub_->HaveConnection())
        return {Entrada::SemConexao, {}};
    std::optional<Json> resposta;
    try {
        // true forces a new login; LoginUnavailable after the connectivity check still counts as
        // no connection.
        resposta = hub_->Autenticar(pedidoLogin(email, senha), true);
    } catch (const LoginUnavailable&) {
        return {Entrada::SemConexao, {}}; // lost after the check
    }
    if (!resposta || ObterValorJsonTexto(*resposta, "status") != QLatin1String("sucesso"))
        return {Entrada::Recusada, {}};
    // The password and token are stored for the "usu_idpk" the answer names.
    sessao_->Usuario().AtualizarDadosUsuarioReautenticacao(senha, ObterValorJsonTexto(*resposta, "token"),
                                                           ObterValorJsonTexto(*resposta, "usu_idpk"));
    return {};
}

// --- leaving ---------------------------------------------------------------------

SyncGate::Hold Runtime::reservarSaida(bool avisar, IDocumentSearch* busca)
{
    // A user call shows the "em andamento" warning when the gate is busy; a timer call stays
    // silent.
    SyncGate::Hold hold = sincronizador_->IniciarSincronizacao(
        avisar ? TSincronizador::Chamada::Usuario : TSincronizador::Chamada::Temporizador);
    // The search is switched off only when the gate was taken, so a refused gate leaves everything
    // untouched.
    if (hold && busca)
        busca->AtivarDesativarBuscaDocumentos(false);
    return hold;
}

SyncGate::Hold Runtime::IniciarSaida(IDocumentSearch* busca)
{
    return reservarSaida(true, busca);
}

void Runtime::EnviarPendenciasDaSaida()
{
    TSincronizador& s = *sincronizador_;
    // Recounts the open company's pending rows; the upload runs only when some remain, the
    // download of changes always.
    s.VerificarPendenciasEnvio();
    if (!s.PendenciasEnvio().empty())
        s.EnviarTudo(sessao_->Usuario().DadosUsuario().EmpresaAbertaIdpk);
    s.BuscarAlteracoes(QString(), true);
}

void Runtime::Sair()
{
    encerrarSessao(Saida::Logoff);
}

bool Runtime::Desconectar(IDocumentSearch* busca)
{
    // Silent: the screen says why it stays.
    const SyncGate::Hold hold = reservarSaida(false, busca);
    // The hold is released when this returns, after the sign-out.
    if (!hold)
        return false;
    encerrarSessao(Saida::Desconexao);
    return true;
}

void Runtime::ResetarBanco()
{
    encerrarSessao(Saida::Reset);
}

void Runtime::RefazerBanco()
{
    dm_->ClearDB(true);
    dm_->UpdateDB(true);
}

void Runtime::encerrarSessao(Saida saida)
{
    // Credentials go first: once the store loses the user rows, nothing would name the users whose
    // secrets remain.
    descartarCredenciais(saida);
    switch (saida) {
    case Saida::Logoff:
        dm_->DatabaseClear();
        break;
    case Saida::Desconexao:
        dm_->DeleteDB();
        break;
    case Saida::Reset:
        dm_->ClearDB(false);
        dm_->UpdateDB(false);
        break;
    }
    esquecerUsuarioEEmpresa();
}

void Runtime::descartarCredenciais(Saida saida)
{
    TUsuario& usuario = sessao_->Usuario();
    for (const TUsuarioLogado& u : usuario.UsuariosLogados()) {
        // No catch here: a failure escapes before the store is touched, so ResetarBanco leaves the
        // database as it was.
        if (saida == Saida::Reset) {
            usuario.AtualizarDadosUsuarioReautenticacao(QString(), QString(), u.Idpk);
            continue;
        }
        // One user that cannot be updated must not keep the others'
        // credentials in the store once their rows are gone.
        try {
            usuario.AtualizarDadosUsuarioReautenticacao(QString(), QString(), u.Idpk);
        } catch (...) {
            RegistrarExcecaoAtual(saida == Saida::Logoff
                                      ? QStringLiteral("pnBtnDeslogarClick\\Credenciais")
                                      : QStringLiteral("PnBtnDesconectarClick\\Credenciais"));
        }
    }
}

void Runtime::esquecerUsuarioEEmpresa()
{
    sessao_->Usuario().LimparUsuario();
    sessao_->ConfiguracaoEmpresa().EsquecerEmpresaAberta();
    // The hub forgets both as well, so later hub requests name no user or company.
    hub_->setUsuarioIdpk(QString());
    hub_->setEmpresaIdpk(QString());
}

} // namespace zk::sync

/*
 * Fills the callback bundles of the entry screens with lambdas that reach the main window and the
 * runtime through captured raw pointers. contextoTelasEntrada fills the splash, login, first-use
 * and re-authentication parts and returns the bundle by value. No lambda owns what it points to,
 * so the window, the runtime and the document search must outlive every copy of the result. The
 * update callbacks look up the update objects on the runtime at each call and fall back when none
 * is registered.
 */
#include "app/contextotelas.h"

#include "core/base/clock.h"
#include "core/base/device.h"
#include "core/session/configuracaoempresa.h"
#include "core/session/documentsearch.h"
#include "core/session/parametros.h"
#include "core/session/sessao.h"
#include "core/session/usuario.h"
#include "core/store/datamodule.h"
#include "shell/frm_background.h"
#include "shell/route_params.h"
#include "sync/runtime.h"
#include "update/atualizacao.h"
#include "update/scriptsatualizacao.h"
#include "update/versaoapp.h"

#include <mutex>
#include <optional>

namespace zk {
namespace {

// Reloads the open user first, so the values are read from the session after the load.
UsuarioGuardado usuarioAberto(sync::Runtime& r)
{
    r.CarregarUsuarioAberto();
    const TDadosUsuario d = r.Sessao().Usuario().DadosUsuario();
    return {d.Idpk, d.Email, d.Senha, d.EmpresaAbertaIdpk};
}

void contextoSplash(ContextoSplash& c, TFrmBackGround* w, sync::Runtime* r)
{
    c.temInternet = [r] {
        return r->Dm().TemInternet(false);
    };
    c.verificarAtualizacao = [r] {
        // Does nothing when no TAtualizacao is registered on the runtime.
        if (auto* atualizacao = r->encontrar<update::TAtualizacao>())
            atualizacao->VerificaVersaoZelkoriaImpressao();
    };
    c.versaoPrograma = [r] {
        auto* scripts = r->encontrar<update::TScriptsAtualizacao>();
        // Without the scripts object, it falls back to the application's own version.
        return scripts ? scripts->versaoPrograma() : ObterVersaoAplicativo();
    };
    c.lerVersaoBd = [r] {
        return update::LerVersaoBd(r->Dm().Conexao());
    };
    // With the scripts object, the version is recorded through it. Otherwise it is written
    // straight to the database, stamped with Clock::now().
    c.gravarVersaoBd = [r](const QString& versaoBd) {
        if (auto* scripts = r->encontrar<update::TScriptsAtualizacao>())
            scripts->RegistrarVersaoBd(versaoBd);
        else
            update::GravarVersaoBd(r->Dm().Conexao(), versaoBd, Clock::now());
    };
    // The lock is wrapped as a shared_ptr<void>, so the recursive mutex stays held until the last
    // copy of the returned pointer is dropped.
    c.reservarScripts = [] {
        return std::static_pointer_cast<void>(
            std::make_shared<std::unique_lock<std::recursive_mutex>>(update::mutexScriptsAtualizacao()));
    };
    // Three outcomes: an empty string when there is no scripts object, nullopt when the download
    // fails, and otherwise the marker read after running the scripts. The scripts run only after a
    // successful download.
    c.aplicarScripts = [r]() -> std::optional<QString> {
        auto* scripts = r->encontrar<update::TScriptsAtualizacao>();
        if (!scripts)
            return QString();
        if (!scripts->BaixarSqlAtualizacao())
            return std::nullopt;
        scripts->ExecutarSqlAtualizacao();
        return scripts->LerMarcadorAtualizacao();
    };
    c.atualizacaoConcluida = [r] {
        auto* scripts = r->encontrar<update::TScriptsAtualizacao>();
        // Returns false when no scripts object is registered.
        return scripts && scripts->AtualizacaoConcluida();
    };
    c.executarScriptsGuardados = [r] {
        if (auto* scripts = r->encontrar<update::TScriptsAtualizacao>())
            scripts->ExecutarSqlAtualizacao();
    };
    c.removerMarcadores = [r] {
        if (auto* scripts = r->encontrar<update::TScriptsAtualizacao>())
            scripts->RemoverMarcadoresAtualizacao();
    };
    c.resetarBanco = [r] {
        r->ResetarBanco();
    };
    c.refazerBanco = [r] {
        r->RefazerBanco();
    };
    c.autenticar = [r](const QString& email, const QString& senha) {
        return r->AutenticarGuardado(email, senha);
    };
    c.salvarLogin = [r](const Json& resposta, bool aberto, const QString& senha) {
        // The open user is reloaded only when the login is kept open, so usuarioAberto then sees
        // it.
        r->SalvarLogin(resposta, aberto, senha);
        if (aberto)
            r->CarregarUsuarioAberto();
    };
    c.descartarCredenciais = [r](const QString& usuarioIdpk) {
        // Clears the stored email and password of that user id.
        r->Sessao().Usuario().AtualizarDadosUsuarioReautenticacao(QString(), QString(), usuarioIdpk);
    };
    c.outrosUsuarios = [r](const QString& excetoIdpk) {
        // The first pass collects the other users without passwords; the second pass fills in each
        // password by id.
        std::vector<UsuarioGuardado> outros;
        for (const TUsuarioLogado& u : r->Sessao().Usuario().UsuariosLogados())
            if (u.Idpk != excetoIdpk)
                outros.push_back({u.Idpk, u.Email, QString(), QString()});
        for (UsuarioGuardado& u : outros)
            u.senha = r->Sessao().Usuario().SenhaGuardada(u.idpk);
        return outros;
    };
    c.usuarioAberto = [r] {
        return usuarioAberto(*r);
    };
    c.ultimaSincronizacao = [r](const QString& empresaIdpk) {
        return r->Sessao().ConfiguracaoEmpresa().UltimaSincronizacao(empresaIdpk);
    };
    c.carregaDadosEmpresa = [w] {
        w->CarregaDadosEmpresa();
    };
    c.primeiraSincronizacaoOuAtualizacao = [w](const QString& tipo, bool refezBD) {
        w->PrimeiraSincronizacaoOuAtualizacao(tipo, refezBD);
    };
    c.abrir = [w](const QString& rota) {
        w->Route().Open(rota);
    };
}

void contextoReautenticar(ContextoReautenticar& c, TFrmBackGround* w, sync::Runtime* r,
                          IDocumentSearch* busca)
{
    c.nomeUsuario = [r] {
        return r->Sessao().Usuario().DadosUsuario().Nome;
    };
    c.emailUsuario = [r] {
        return r->Sessao().Usuario().DadosUsuario().Email;
    };
    c.reautenticar = [r](const QString& email, const QString& senha) {
        // Recusada breaks out to the shared return below, so any kind the switch does not list
        // also maps to Recusada.
        switch (r->Reautenticar(email, senha).kind) {
        case sync::Runtime::Entrada::Ok:
            return ResultadoReautenticacao::Ok;
        case sync::Runtime::Entrada::SemConexao:
            return ResultadoReautenticacao::SemConexao;
        case sync::Runtime::Entrada::Recusada:
            break;
        }
        return ResultadoReautenticacao::Recusada;
    };
    // The company load signs in with the new password and opens the
    // company's first screen, which switches the search back on.
    c.abrirEmpresa = [w] {
        w->CarregaDadosEmpresa();
    };
    c.pararBusca = [busca] {
        // With a null busca this does nothing; desconectar still passes the pointer on, even when
        // it is null.
        if (busca)
            busca->AtivarDesativarBuscaDocumentos(false);
    };
    c.desconectar = [r, busca] {
        return r->Desconectar(busca);
    };
}

void contextoInicio(ContextoInicio& c, sync::Runtime* r)
{
    // Writes valor at the path caminho in the parameters' JSON.
    c.definirParametro = [r](const QString& caminho, const QString& valor) {
        r->Sessao().Parametros().UpdateJsonValue(caminho, valor);
    };
}

} // namespace

ContextoTelasEntrada contextoTelasEntrada(TFrmBackGround& janela, sync::Runtime& runtime,
                                          IDocumentSearch* buscaDocumentos)
{
    ContextoTelasEntrada c;
    // The lambdas capture these pointers by value, so janela and runtime must outlive the returned
    // context and its copies.
    TFrmBackGround* w = &janela;
    sync::Runtime* r = &runtime;
    contextoSplash(c.splash, w, r);
    c.login.entrar = [r](const QString& email, const QString& senha) {
        const auto resultado = r->Entrar(email, senha);
        // Ok gives a default ResultadoLogin, while a refusal keeps the runtime's own message.
        switch (resultado.kind) {
        case sync::Runtime::Entrada::Ok:
            return ResultadoLogin{};
        case sync::Runtime::Entrada::SemConexao:
            // The screen names the state, not the transport's reason.
            return ResultadoLogin{ResultadoLogin::Tipo::SemConexao,
                                  QStringLiteral("Dispositivo sem conexão de internet.")};
        case sync::Runtime::Entrada::Recusada:
            break;
        }
        // Reached by Recusada and by any kind the switch does not handle.
        return ResultadoLogin{ResultadoLogin::Tipo::Recusada, resultado.mensagem};
    };
    // Handed to the main thread by the window itself.
    c.login.primeiraSincronizacao = [w] {
        w->PrimeiraSincronizacaoOuAtualizacao(QStringLiteral("primeira_sinc"), false);
    };
    contextoInicio(c.inicio, r);
    contextoReautenticar(c.reautenticar, w, r, buscaDocumentos);
    return c;
}

} // namespace zk

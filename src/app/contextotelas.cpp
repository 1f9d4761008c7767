#include "app/contextotelas.h"

#include "core/base/clock.h"
#include "core/base/device.h"
#include "core/base/errorsink.h"
#include "core/session/configuracaoempresa.h"
#include "core/session/documentsearch.h"
#include "core/session/idpk.h"
#include "core/session/parametros.h"
#include "core/session/sessao.h"
#include "core/session/usuario.h"
#include "core/store/datamodule.h"
#include "core/store/statement.h"
#include "core/store/storeddates.h"
#include "shell/frm_background.h"
#include "shell/route_params.h"
#include "sync/clientbase.h"
#include "sync/hub.h"
#include "sync/runtime.h"
#include "sync/sincronizador.h"
#include "update/atualizacao.h"
#include "update/scriptsatualizacao.h"

#include <mutex>

namespace zk {
namespace {

using Chamada = sync::TSincronizador::Chamada;

UsuarioGuardado usuarioAberto(sync::Runtime& r)
{
    r.CarregarUsuarioAberto();
    const TDadosUsuario d = r.Sessao().Usuario().DadosUsuario();
    return {d.Idpk, d.Email, d.Senha, d.EmpresaAbertaIdpk};
}

QStringList usuariosLogados(Database& db)
{
    QStringList usuarios;
    Statement st(db, QStringLiteral("select usuario_idpk from usuario_logado"));
    while (st.step())
        usuarios << st.columnText(0);
    return usuarios;
}

// Every stored user's password and token go before the database forgets
// the users: nothing would ever remove them from the credential store later.
void descartarCredenciaisDeTodos(sync::Runtime& r)
{
    for (const QString& u : usuariosLogados(r.Dm().Conexao()))
        r.Sessao().Usuario().AtualizarDadosUsuarioReautenticacao(QString(), QString(), u);
}

// The user and company this program had open, forgotten here and by the hub.
void esquecerUsuarioEEmpresa(sync::Runtime& r)
{
    r.Sessao().Usuario().LimparUsuario();
    r.Sessao().ConfiguracaoEmpresa().EsquecerEmpresaAberta();
    r.Sincronizacao().setUsuarioIdpk(QString());
    r.Sincronizacao().setEmpresaIdpk(QString());
}

Json pedidoLogin(const QString& email, const QString& senha)
{
    Json request = Json::object();
    request["email"] = email.toStdString();
    request["senha"] = senha.toStdString();
    return request;
}

void contextoSplash(ContextoSplash& c, TFrmBackGround* w, sync::Runtime* r)
{
    c.temInternet = [r] {
        return r->Dm().TemInternet(false);
    };
    c.verificarAtualizacao = [r] {
        if (auto* atualizacao = r->encontrar<update::TAtualizacao>())
            atualizacao->VerificaVersaoZelkoriaImpressao();
    };
    c.versaoPrograma = [r] {
        auto* scripts = r->encontrar<update::TScriptsAtualizacao>();
        return scripts ? scripts->versaoPrograma() : ObterVersaoAplicativo();
    };
    c.lerVersaoBd = [r]() -> std::optional<QString> {
        Statement st(r->Dm().Conexao(), QStringLiteral("select versao_bd from versao_app"));
        if (!st.step())
            return std::nullopt;
        return st.columnText(0);
    };
    c.gravarVersaoBd = [r](const QString& versaoBd) {
        Database& db = r->Dm().Conexao();
        const Params valores{{QStringLiteral(":versao"), versaoBd},
                             {QStringLiteral(":agora"), storedDateTimeText(Clock::now())}};
        if (db.execute(QStringLiteral("update versao_app set versao_bd = :versao, ultima_alteracao = :agora"),
                       valores) == 0)
            db.execute(QStringLiteral(
                           "insert into versao_app (versao_bd, ultima_alteracao) values (:versao, :agora)"),
                       valores);
    };
    c.reservarScripts = [] {
        return std::static_pointer_cast<void>(
            std::make_shared<std::unique_lock<std::recursive_mutex>>(update::mutexScriptsAtualizacao()));
    };
    c.aplicarScripts = [r] {
        auto* scripts = r->encontrar<update::TScriptsAtualizacao>();
        if (!scripts)
            return QString();
        scripts->BaixarSqlAtualizacao();
        scripts->ExecutarSqlAtualizacao();
        return scripts->LerMarcadorAtualizacao();
    };
    c.removerMarcadores = [r] {
        if (auto* scripts = r->encontrar<update::TScriptsAtualizacao>())
            scripts->RemoverMarcadoresAtualizacao();
    };
    c.resetarBanco = [r] {
        descartarCredenciaisDeTodos(*r);
        r->Dm().ClearDB(false);
        r->Dm().UpdateDB(false);
        esquecerUsuarioEEmpresa(*r);
    };
    c.refazerBanco = [r] {
        r->Dm().ClearDB(true);
        r->Dm().UpdateDB(true);
    };
    c.autenticar = [r](const QString& email, const QString& senha) -> std::optional<Json> {
        try {
            return r->Sincronizacao().Autenticar(pedidoLogin(email, senha), false);
        } catch (const sync::LoginUnavailable&) {
            return std::nullopt; // no answer
        }
    };
    c.salvarLogin = [r](const Json& resposta, bool aberto, const QString& senha) {
        r->SalvarLogin(resposta, aberto, senha);
        if (aberto)
            r->CarregarUsuarioAberto();
    };
    c.descartarCredenciais = [r](const QString& usuarioIdpk) {
        r->Sessao().Usuario().AtualizarDadosUsuarioReautenticacao(QString(), QString(), usuarioIdpk);
    };
    c.outrosUsuarios = [r](const QString& excetoIdpk) {
        std::vector<UsuarioGuardado> outros;
        Statement st(r->Dm().Conexao(), QStringLiteral("select usuario_idpk, email from usuario_logado"));
        while (st.step())
            if (st.columnText(0) != excetoIdpk)
                outros.push_back({st.columnText(0), st.columnText(1), QString(), QString()});
        for (UsuarioGuardado& u : outros)
            u.senha = r->Sessao().Usuario().SenhaGuardada(u.idpk);
        return outros;
    };
    c.usuarioAberto = [r] {
        return usuarioAberto(*r);
    };
    c.ultimaSincronizacao = [r](const QString& empresaIdpk) {
        if (!ehIdpk(empresaIdpk))
            return QDateTime(); // no company: never synchronized
        Statement st(
            r->Dm().Conexao(),
            QStringLiteral("select data_ultima_sincronizacao from config where empresa_idpk = :empresa"));
        st.bind(QStringLiteral(":empresa"), empresaIdpk.toLongLong());
        if (!st.step() || st.isNull(0))
            return QDateTime();
        return parseDateTimeText(st.columnText(0)).value_or(QDateTime());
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
        if (!r->Sincronizacao().HaveConnection())
            return ResultadoReautenticacao::SemConexao;
        std::optional<Json> resposta;
        try {
            resposta = r->Sincronizacao().Autenticar(pedidoLogin(email, senha), true);
        } catch (const sync::LoginUnavailable&) {
            return ResultadoReautenticacao::SemConexao; // lost after the check
        }
        if (!resposta || ObterValorJsonTexto(*resposta, "status") != QLatin1String("sucesso"))
            return ResultadoReautenticacao::Recusada;
        r->Sessao().Usuario().AtualizarDadosUsuarioReautenticacao(
            senha, ObterValorJsonTexto(*resposta, "token"), ObterValorJsonTexto(*resposta, "usu_idpk"));
        return ResultadoReautenticacao::Ok;
    };
    // The company load signs in with the new password and opens the
    // company's first screen, which switches the search back on.
    c.abrirEmpresa = [w] {
        w->CarregaDadosEmpresa();
    };
    c.pararBusca = [busca] {
        if (busca)
            busca->AtivarDesativarBuscaDocumentos(false);
    };
    c.desconectar = [r, busca] {
        // Silent: the screen says why it stays.
        const auto hold = r->Sincronizador().IniciarSincronizacao(Chamada::Temporizador);
        if (!hold)
            return false;
        if (busca)
            busca->AtivarDesativarBuscaDocumentos(false);
        try {
            descartarCredenciaisDeTodos(*r);
        } catch (const std::exception& e) {
            RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("Exception"),
                             QStringLiteral("PnBtnDesconectarClick\\Credenciais"));
        }
        esquecerUsuarioEEmpresa(*r);
        r->Dm().DeleteDB();
        return true;
    };
    c.abrir = [w](const QString& rota) {
        w->Route().Open(rota);
    };
    c.exibirMenuLateral = [w](bool exibir) {
        w->pnMenu()->setVisible(exibir);
    };
}

void contextoInicio(ContextoInicio& c, TFrmBackGround* w, sync::Runtime* r)
{
    c.definirParametro = [r](const QString& caminho, const QString& valor) {
        r->Sessao().Parametros().UpdateJsonValue(caminho, valor);
    };
    c.abrir = [w](const QString& rota, const std::optional<Json>& params) {
        w->AbrirRota(rota, params);
    };
    c.exibirMenuLateral = [w](bool exibir) {
        w->pnMenu()->setVisible(exibir);
    };
}

} // namespace

ContextoTelasEntrada contextoTelasEntrada(TFrmBackGround& janela, sync::Runtime& runtime,
                                          IDocumentSearch* buscaDocumentos)
{
    ContextoTelasEntrada c;
    TFrmBackGround* w = &janela;
    sync::Runtime* r = &runtime;
    contextoSplash(c.splash, w, r);
    c.login.entrar = [r](const QString& email, const QString& senha) {
        const auto resultado = r->Entrar(email, senha);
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
        return ResultadoLogin{ResultadoLogin::Tipo::Recusada, resultado.mensagem};
    };
    // Handed to the main thread by the window itself.
    c.login.primeiraSincronizacao = [w] {
        w->PrimeiraSincronizacaoOuAtualizacao(QStringLiteral("primeira_sinc"), false);
    };
    c.login.exibirMenuLateral = [w](bool exibir) {
        w->pnMenu()->setVisible(exibir);
    };
    contextoInicio(c.inicio, w, r);
    contextoReautenticar(c.reautenticar, w, r, buscaDocumentos);
    return c;
}

} // namespace zk

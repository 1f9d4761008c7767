// The orchestrator's gate and the pending uploads.
#include "core/base/api.h"
#include "core/session/parametros.h"
#include "upload_fixture.h"

#include <QFile>

namespace zk::test {
namespace {

// The smallest report document the template uploads accept. The changed template appends a comment
// to it so its uploaded file can be told apart from the created one.
const QByteArray kModeloMinimo = "<?xml version=\"1.0\"?><TfrxReport><TfrxReportPage/></TfrxReport>";

class SincronizadorTest : public UploadFixture
{
protected:
    // created -1, changed 5, deleted 6 (the service knows 5 and 6), and the
    // device's settings row
    void pendenciasCompletas()
    {
        // Per the later upload test, the -1 row goes up as POST, row 5 as PUT and row 6 as DELETE.
        modeloNoServico(5);
        modeloNoServico(6);
        Modelo criado;
        criado.idpk = -1;
        criado.personalizado = arquivo(QStringLiteral("custom/novo.fr3"), kModeloMinimo);
        criado.caminhoUrl = criado.personalizado;
        addModelo(criado);
        Modelo alterado;
        alterado.idpk = 5;
        alterado.personalizado = arquivo(QStringLiteral("custom/5.fr3"), kModeloMinimo + "<!-- 5 -->");
        addModelo(alterado);
        // The copy keeps row 5's custom file. Only the id and the deletion mark differ.
        Modelo excluido = alterado;
        excluido.idpk = 6;
        excluido.excluido = QStringLiteral("S");
        addModelo(excluido);
        // The settings row is created locally with a null device and flagged with 1, so it is the
        // second pending table.
        addParametros(-1, QVariant(), textoParametros(TParametros::documentoPadrao()), 1);
    }
    // "<method> <resource>" of the requests to the API, in order
    std::vector<std::string> apiRequests() const
    {
        std::vector<std::string> out;
        // Requests with an empty resource are left out, so only API calls are listed. Tests that
        // must see every hit read cloud.requests() directly.
        for (const auto& r : cloud.requests())
            if (!r.resource.empty())
                out.push_back(r.method + " " + r.resource);
        return out;
    }
    QStringList overlays() const
    {
        QStringList out;
        // Gives the first argument of each ExibirAguardando call, in call order, which is the
        // overlay text.
        for (const auto& c : screens->callsOf(QStringLiteral("ExibirAguardando")))
            out << c.args.value(0);
        return out;
    }
    QString ultimoStatus() const
    {
        const auto calls = screens->callsOf(QStringLiteral("AtualizarStatusSincronizacao"));
        // Empty when the label was never updated. Otherwise it is the argument of the last update:
        // "true" while rows wait to go up, "false" when all is in order.
        return calls.empty() ? QString() : calls.back().args.value(0);
    }
};

// --- the gate -----------------------------------------------------------------------------

TEST_F(SincronizadorTest, SecondCallerFindsTheGateTakenAndOnlyAUserIsTold)
{
    using Chamada = sync::TSincronizador::Chamada;
    // The gate starts open. Taking it returns a Hold that tests true and moves the status to
    // stsEmAndamento.
    EXPECT_EQ(sincronizador->StatusSincronizacao(), sync::TStatusSincronizacao::stsParado);
    sync::SyncGate::Hold first = sincronizador->IniciarSincronizacao(Chamada::Temporizador);
    ASSERT_TRUE(first);
    EXPECT_EQ(sincronizador->StatusSincronizacao(), sync::TStatusSincronizacao::stsEmAndamento);

    // A timer call that finds the gate taken fails silently. Only the user call below shows the
    // warning toast.
    EXPECT_FALSE(sincronizador->IniciarSincronizacao(Chamada::Temporizador));
    EXPECT_TRUE(screens->callsOf(QStringLiteral("ExibirMensagemAviso")).empty());

    EXPECT_FALSE(sincronizador->IniciarSincronizacao(Chamada::Usuario));
    const auto toasts = screens->callsOf(QStringLiteral("ExibirMensagemAviso"));
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].args,
              (QStringList{QStringLiteral("Ja existe uma sincronização em andamento!"),
                           QStringLiteral("aviso"), QStringLiteral("TopCentro"), QStringLiteral("3")}));

    // a copy handed to a worker keeps it held
    sync::SyncGate::Hold copy = first;
    // The gate stays closed until every copy of the Hold is reset. After the last one it reopens
    // and the status returns to stsParado.
    first.reset();
    EXPECT_FALSE(sincronizador->IniciarSincronizacao(Chamada::Temporizador));
    copy.reset();
    EXPECT_EQ(sincronizador->StatusSincronizacao(), sync::TStatusSincronizacao::stsParado);
    EXPECT_TRUE(sincronizador->IniciarSincronizacao(Chamada::Usuario));
}

TEST_F(SincronizadorTest, HoldOutlivingTheOrchestratorReleasesSafely)
{
    sync::SyncGate::Hold hold = sincronizador->IniciarSincronizacao(sync::TSincronizador::Chamada::Usuario);
    ASSERT_TRUE(hold);
    // Destroys the orchestrator while a Hold is still alive, then releases the Hold afterwards.
    sincronizador.reset();
    hold.reset(); // nothing to crash on
    SUCCEED();
}

// --- pending check ----------------------------------------------------------------------

TEST_F(SincronizadorTest, RefusedTemplateIsNotCountedAndTheLabelTurnsRed)
{
    // Row 5 counts. Row 6 carries an error and row 7 belongs to company 20, so neither counts, and
    // relatorio_empresa reports 1.
    Modelo a;
    a.idpk = 5;
    addModelo(a);
    Modelo b;
    b.idpk = 6;
    b.erro = QStringLiteral("recusado");
    addModelo(b);
    Modelo outraEmpresa;
    outraEmpresa.idpk = 7;
    outraEmpresa.empresa = 20;
    addModelo(outraEmpresa);
    addParametros(-1, QVariant(), textoParametros(TParametros::documentoPadrao()), 1);

    sincronizador->VerificarPendenciasEnvio();

    const auto pend = sincronizador->PendenciasEnvio();
    // There is one entry per table with pending rows, templates first and then settings.
    ASSERT_EQ(pend.size(), 2u);
    EXPECT_EQ(pend[0].table, QStringLiteral("relatorio_empresa"));
    EXPECT_EQ(pend[0].count, 1);
    EXPECT_EQ(pend[1].table, QStringLiteral("sistema_integrado_parametro"));
    EXPECT_EQ(ultimoStatus(), QStringLiteral("true"));
}

TEST_F(SincronizadorTest, NothingPendingShowsAllInOrderAndUploadsNothingNotEvenTheProbe)
{
    // The only row has an id from the service and a flag of 0, so nothing is pending.
    addParametros(1, QVariant(), textoParametros(TParametros::documentoPadrao()), 0);
    sincronizador->VerificarPendenciasEnvio();
    EXPECT_TRUE(sincronizador->PendenciasEnvio().empty());
    EXPECT_EQ(ultimoStatus(), QStringLiteral("false"));
    // The log is cleared so the check below sees only what EnviarTudo sends. It expects no request
    // at all, not even the connectivity check.
    cloud.clearLog();

    EXPECT_TRUE(sincronizador->EnviarTudo(QStringLiteral("10")));
    EXPECT_TRUE(cloud.requests().empty());
}

// --- uploading everything ------------------------------------------------------------------

// What the manual synchronization does (check, then upload): afterwards the
// status is "all in order" only when no row is left flagged. A flag on a
// global row could never be sent, and used to stay behind a green status.
TEST_F(SincronizadorTest, AfterTheUploadsTheStatusSaysWhatTheFlagsSay)
{
    login();
    modeloNoServico(5);
    Modelo alterado;
    alterado.idpk = 5;
    alterado.personalizado = arquivo(QStringLiteral("custom/5.fr3"), kModeloMinimo);
    addModelo(alterado);
    Modelo global;
    global.idpk = 8;
    global.empresa = 0;
    global.personalizado = alterado.personalizado;
    addModelo(global);
    // Nulls the company after insert, which turns row 8 into a global row that still carries the
    // flag.
    exec(QStringLiteral("update relatorio_empresa set ree_empresa_idpk = null where ree_idpk = 8"));

    sincronizador->VerificarPendenciasEnvio();
    EXPECT_EQ(ultimoStatus(), QStringLiteral("true"));
    ASSERT_TRUE(sincronizador->EnviarTudo(QStringLiteral("10")));

    EXPECT_EQ(ultimoStatus(), QStringLiteral("false"));
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from relatorio_empresa where sincronizacao = 1")).toInt(), 0);
}

TEST_F(SincronizadorTest, UploadsTemplatesThenDeletionsThenSettingsAndCountsAgain)
{
    login();
    pendenciasCompletas();
    sincronizador->VerificarPendenciasEnvio();
    // The log and screen calls from the check are cleared, so the assertions below see only the
    // upload run.
    cloud.clearLog();
    screens->clear();

    const sync::RunResult r = sincronizador->EnviarTudo(QStringLiteral("10"));
    EXPECT_TRUE(r) << qPrintable(r.reason);

    EXPECT_EQ(apiRequests(),
              (std::vector<std::string>{"POST Relatorio/Modelo", "PUT Relatorio/Modelo/5",
                                        "DELETE Relatorio/Modelo/6", "POST SistemaIntegrado/Parametro"}));
    EXPECT_EQ(overlays(), (QStringList{QStringLiteral("Enviando etiquetas personalizadas..."),
                                       QStringLiteral("Enviando parametros..."),
                                       QStringLiteral("Sincronização concluida!\r\nAguarde.")}));
    EXPECT_TRUE(sincronizador->PendenciasEnvio().empty());
    EXPECT_EQ(ultimoStatus(), QStringLiteral("false"));
    // A successful run never opens the sign-in route.
    EXPECT_TRUE(screens->callsOf(QStringLiteral("AbrirRota")).empty());
    // the bodies decode to the files sent
    EXPECT_EQ(cloud.file("ree_5.fr3"), (kModeloMinimo + "<!-- 5 -->").toStdString());
    // After the run, the hub's company is the one passed to EnviarTudo.
    EXPECT_EQ(hub->EmpresaIdpk(), QStringLiteral("10"));
}

TEST_F(SincronizadorTest, NothingGoesUpUnderALoginThatDidNotSucceed)
{
    pendenciasCompletas();
    sincronizador->VerificarPendenciasEnvio();
    // No login() here, so EnviarTudo signs in itself. The service refuses the password.
    cloud.addFault("Login/Logar", fake::Fault::answer(R"({"status":"erro","mensagem":"Senha inválida"})"));
    cloud.clearLog();

    const sync::RunResult r = sincronizador->EnviarTudo(QStringLiteral("10"));
    EXPECT_FALSE(r);
    EXPECT_TRUE(r.reason.contains(QStringLiteral("Senha inválida")));
    // The failed sign-in stops the run before any upload, and row 5 keeps its flag of 1.
    EXPECT_EQ(apiRequests(), (std::vector<std::string>{"POST Login/Logar"}));
    EXPECT_EQ(estado(5)->sincronizacao, 1);
}

TEST_F(SincronizadorTest, WithoutASignedInUserNothingIsAsked)
{
    pendenciasCompletas();
    sincronizador->VerificarPendenciasEnvio();
    // With the session's user signed out, EnviarTudo fails before any API request.
    sessao->Usuario().SairDoUsuario();
    cloud.clearLog();

    EXPECT_FALSE(sincronizador->EnviarTudo(QStringLiteral("10")));
    EXPECT_TRUE(apiRequests().empty());
}

TEST_F(SincronizadorTest, TokenLostDuringTheUploadsOpensTheSignInAgain)
{
    login();
    pendenciasCompletas();
    sincronizador->VerificarPendenciasEnvio();
    // The first template upload gets a 401. The re-login that follows is refused, so the run
    // stops.
    cloud.addFault("Relatorio/Modelo", fake::Fault::unauthorized());
    cloud.addFault("Login/Logar", fake::Fault::answer(R"({"status":"erro","mensagem":"Senha alterada"})"));
    cloud.clearLog();

    EXPECT_FALSE(sincronizador->EnviarTudo(QStringLiteral("10")));

    // nothing more after the failed re-login: no deletion, no settings
    EXPECT_EQ(apiRequests(), (std::vector<std::string>{"POST Relatorio/Modelo", "POST Login/Logar"}));
    const auto routes = screens->callsOf(QStringLiteral("AbrirRota"));
    ASSERT_EQ(routes.size(), 1u);
    // The sign-in route is opened once, with an empty JSON object, and the pending list is kept.
    EXPECT_EQ(routes[0].args, (QStringList{QStringLiteral("ROUTE/AUTENTICAR"), QStringLiteral("{}")}));
    EXPECT_FALSE(sincronizador->PendenciasEnvio().empty());
}

TEST_F(SincronizadorTest, OfflineShowsTheToastAndUploadsNothing)
{
    pendenciasCompletas();
    sincronizador->VerificarPendenciasEnvio();
    // Points the connectivity check at an unreachable local port. The check address is reset right
    // after the call so later tests are not affected.
    TApi::setConnectivityProbeUrl(QStringLiteral("http://127.0.0.1:1/"));
    cloud.clearLog();

    EXPECT_FALSE(sincronizador->EnviarTudo(QStringLiteral("10")));
    TApi::setConnectivityProbeUrl(QString());

    EXPECT_TRUE(apiRequests().empty());
    const auto toasts = screens->callsOf(QStringLiteral("ExibirMensagemAviso"));
    ASSERT_EQ(toasts.size(), 1u);
    // The offline toast is an error shown for "6", where the busy-gate warning uses "3".
    EXPECT_EQ(toasts[0].args,
              (QStringList{QStringLiteral("Dispositivo sem conexão de internet."), QStringLiteral("erro"),
                           QStringLiteral("TopCentro"), QStringLiteral("6")}));
    // Both pending tables are still listed, because nothing was sent.
    EXPECT_EQ(sincronizador->PendenciasEnvio().size(), 2u);
}

// --- error log ----------------------------------------------------------------------------

TEST_F(SincronizadorTest, ErrorRowsAreUploadedUnderTheirOverlayAndNoneShowsNothing)
{
    // With no error rows, the method returns true and shows no overlay.
    EXPECT_TRUE(sincronizador->VerificarPendenciasEnvioErros());
    EXPECT_TRUE(overlays().isEmpty());

    // Inserts one error row created locally (id -1), flagged 1 and dated today, with a JSON body
    // the service must receive.
    dm->Conexao().execute(
        QStringLiteral("insert into erro (sincronizacao, err_idpk, err_origem, err_conteudo, "
                       "err_ultima_alteracao) values (1, -1, 99, :c, :q)"),
        {{QStringLiteral("c"), QStringLiteral(R"({"funcao":"Teste","erro":"falhou"})")},
         {QStringLiteral("q"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 08:00:00"))}});
    EXPECT_TRUE(sincronizador->VerificarPendenciasEnvioErros());
    EXPECT_EQ(overlays(), QStringList{QStringLiteral("Enviando erros...")});
    ASSERT_EQ(cloud.receivedErrors().size(), 1u);
    EXPECT_EQ(cloud.receivedErrors()[0]["funcao"], "Teste");
}

} // namespace
} // namespace zk::test

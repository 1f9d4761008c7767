// The start-up sequence on the splash screen, with the program's wiring of
// it (database, update scripts, credential store, logins) against the fake
// service. Only the hand-over's targets (company load, synchronizations,
// routes) are recorded instead of run.
#include "app/contextotelas.h"
#include "core/base/errorsink.h"
#include "core/base/mythread.h"
#include "core/session/secretstore.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "core/store/statement.h"
#include "core/store/transaction.h"
#include "shell/busy_spinner.h"
#include "shell/frm_background.h"
#include "shell/frm_splash.h"
#include "shell/routes.h"
#include "support/event_wait.h"
#include "support/named_rows.h"
#include "support/small_disk.h"
#include "sync/hub.h"
#include "sync/runtime.h"
#include "sync/sistemaintegrado.h"
#include "sync_fixture.h"
#include "update/scriptsatualizacao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QThread>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zk::test {
namespace {

constexpr int kPrograma = 5000;
// Warning toast expected whenever the fake service is stopped before the start. It is looked up
// among the "aviso" toasts that toastsAviso collects.
const char* const kSemInternetAoIniciar =
    "Não foi possível verificar se existe atualização do Zelkória Impressão.\r\nSem conexão com a internet.";

// Users arranged by prepararUsuarios. Every value except Nenhum ends with the fixture's main user
// (idpk 7) signed in, so "open" refers to that login's state in usuario_logado and in the secret
// store.
enum class Usuarios
{
    Nenhum,
    Aberto,             // Ana signed in and open, company 10 never synchronized
    AbertoSincronizado, // and company 10 synchronized before
    AbertoSemEmpresa,   // open, without an open company
    AbertoRecusado,     // open, but the stored password is no longer hers
    GuardadoNaoAberto,  // stored, signed off before the update
    DoisUmRecusado,     // Ana open, Bia stored with a password no longer hers
};

// What the single scripts entry built by prepararMarcador asks for besides its sql. At most one of
// its refazer_bd and resetar flags is true, and Nenhum leaves both false.
enum class Marcador
{
    Nenhum,
    Resetar,
    RefazerBd,
};

// One row of the start-up table: the arranged state (recorded version, marker, users, service up,
// rebuild raising), followed by the expected outcome. EndsWithItsTextVersionAndHandOver checks
// every row.
struct CasoSplash
{
    std::string name;
    std::optional<std::string> versaoBd; // nothing: no versao_app row
    Marcador marcador;
    Usuarios usuarios;
    // When false, the fake cloud is stopped before executar, and verificarAtualizacao is then
    // expected to run zero times instead of once.
    bool servicoNoAr;
    // Only takes effect together with Marcador::RefazerBd, because it replaces the context's
    // refazerBanco with one that throws.
    bool falhaNoMeio; // the rebuild raises
    // Expected:
    std::string lbInfo;
    // Whether the splash stops. LbErro is expected to be shown exactly when this is true.
    bool parado;
    // versao_app.versao_bd after the start. It is empty when no row can be read, as in the row
    // where the open user is refused during a rebuild.
    std::string versaoBdDepois;
    std::string entrega; // what the hand-over did; empty: nothing
    std::string toast;   // a warning toast shown; empty: none expected
};

// Lets gtest print a row by its name rather than as raw bytes when it reports a failing instance.
void PrintTo(const CasoSplash& c, std::ostream* os)
{
    *os << c.name;
}

// Info label text expected in every row that reaches a hand-over.
const std::string kCarregando = "Carregando dados da empresa...";

// Rows are read positionally in CasoSplash's member order. The entrega column is the comma-joined
// record of the hand-over callbacks: "primeira_sinc/0" or "atualizacao/1" is tipo plus the refezBD
// flag, a route comes from abrir, and "CarregaDadosEmpresa" comes from its own callback. For
// example, "1.2.3" is below 5000, so the scripts run, the version becomes "5000" and the
// unsynchronized company hands over "atualizacao/0".
const CasoSplash kCasos[] = {
    {"new_database_records_the_version_and_runs_the_first_synchronization", std::nullopt, Marcador::Nenhum,
     Usuarios::Aberto, true, false, kCarregando, false, "5000", "primeira_sinc/0", ""},
    {"new_database_without_a_user_opens_the_sign_in", std::nullopt, Marcador::Nenhum, Usuarios::Nenhum, true,
     false, kCarregando, false, "5000", routes::SIGNIN, ""},
    {"stored_user_of_a_synchronized_company_loads_it", "5000", Marcador::Nenhum, Usuarios::AbertoSincronizado,
     true, false, kCarregando, false, "5000", "CarregaDadosEmpresa", ""},
    {"recorded_version_above_the_program_runs_no_script", "9999", Marcador::Nenhum, Usuarios::Aberto, true,
     false, kCarregando, false, "9999", "primeira_sinc/0", ""},
    {"dotted_version_reads_its_digits_as_equal", "5.0.0.0", Marcador::Nenhum, Usuarios::Aberto, true, false,
     kCarregando, false, "5.0.0.0", "primeira_sinc/0", ""},
    {"dotted_version_1_2_3_is_older_and_updates", "1.2.3", Marcador::Nenhum, Usuarios::Aberto, true, false,
     kCarregando, false, "5000", "atualizacao/0", ""},
    {"version_without_digits_reads_as_zero_and_updates", "abc", Marcador::Nenhum, Usuarios::Aberto, true,
     false, kCarregando, false, "5000", "atualizacao/0", ""},
    {"plain_update_keeps_the_synchronized_company", "100", Marcador::Nenhum, Usuarios::AbertoSincronizado,
     true, false, kCarregando, false, "5000", "CarregaDadosEmpresa", ""},
    {"service_down_with_scripts_due_stops_and_keeps_the_version", "100", Marcador::Nenhum, Usuarios::Aberto,
     false, false, "Não é possível efetuar a atualização sem conexão com a internet!", true, "100", "",
     kSemInternetAoIniciar},
    {"service_down_when_up_to_date_still_loads_the_company", "5000", Marcador::Nenhum,
     Usuarios::AbertoSincronizado, false, false, kCarregando, false, "5000", "CarregaDadosEmpresa",
     kSemInternetAoIniciar},
    {"reset_marker_empties_the_database_and_opens_the_sign_in", "100", Marcador::Resetar, Usuarios::Aberto,
     true, false, kCarregando, false, "5000", routes::SIGNIN,
     "Atualização necessita que seja feito um novo login!"},
    {"rebuild_marker_signs_in_again_and_runs_the_after_update_synchronization", "100", Marcador::RefazerBd,
     Usuarios::AbertoSincronizado, true, false, kCarregando, false, "5000", "atualizacao/1", ""},
    {"rebuild_marker_with_two_users_goes_on_when_the_other_is_refused", "100", Marcador::RefazerBd,
     Usuarios::DoisUmRecusado, true, false, kCarregando, false, "5000", "atualizacao/1", ""},
    // The rebuild made versao_app anew: the next start finds the new schema
    // without a recorded version and records it, running nothing again.
    {"rebuild_marker_with_the_open_user_refused_stops_without_recording_the_version", "100",
     Marcador::RefazerBd, Usuarios::AbertoRecusado, true, false, "Não foi possível logar no Zelkória.", true,
     "", "", ""},
    {"rebuild_marker_without_an_open_user_goes_on_to_the_sign_in", "100", Marcador::RefazerBd,
     Usuarios::GuardadoNaoAberto, true, false, kCarregando, false, "5000", routes::SIGNIN, ""},
    {"failure_mid_update_stops_without_a_hand_over", "100", Marcador::RefazerBd, Usuarios::Aberto, true, true,
     "Atualizando aplicativo...", true, "100", "", ""},
    {"open_user_without_an_open_company_runs_the_first_synchronization", "5000", Marcador::Nenhum,
     Usuarios::AbertoSemEmpresa, true, false, kCarregando, false, "5000", "primeira_sinc/0", ""},
};

// Builds a Runtime on the base fixture's secret store, adds the update scripts object, a
// background window and the program's splash context, then swaps that context's hand-over targets
// for recorders. Each test arranges users, version and marker, then calls executar.
class SplashFixture : public SyncFixture
{
protected:
    // Second user's credentials, matching the record SetUp adds to the fake cloud (idpk 8, default
    // company 10).
    static constexpr const char* kEmailBia = "bia@mercado.test";
    static constexpr const char* kSenhaBia = "bia-senha";

    void SetUp() override
    {
        SyncFixture::SetUp();
        hub.reset(); // the runtime makes its own
        // Runs before the Runtime, the scripts object and the window exist. Overrides can
        // therefore seed the cloud, place the data root on a small disk, or set fonteScripts
        // before the program opens its database.
        antesDoPrograma();
        // Shorter than the reuse margin: every re-login asks the service.
        cloud.setTokenLifetime(std::chrono::seconds(60));
        // Second user in the fake cloud with the password that the DoisUmRecusado case signs in
        // with.
        cloud.addUser(Json::parse(R"({"usu_idpk": 8, "usu_nome": "Bia", "usu_email": "bia@mercado.test",
            "senha": "bia-senha", "usuario_empresa": [
                {"use_idpk": 3, "use_usuario_idpk": 8, "use_empresa_idpk": 10, "padrao": "S"}]})"));
        // The runtime shares the fixture's secrets, so tests overwrite and read stored passwords
        // through secrets.put and secrets.get with chaveSenhaUsuario.
        runtime = std::make_unique<sync::Runtime>(secrets);
        update::OpcoesScripts opcoes;
        opcoes.versaoPrograma = kPrograma;
        // The scripts source is read at fetch time. It uses fonteScripts when a test set it,
        // otherwise a copy of respostaScripts as it is at that moment, so tests may change either
        // after SetUp and between starts.
        runtime->adicionar(std::make_unique<update::TScriptsAtualizacao>(
            runtime->Dm().Conexao(),
            [this] { return fonteScripts ? fonteScripts() : std::optional<Json>(respostaScripts); }, opcoes));
        janela = std::make_unique<TFrmBackGround>();
        // Called after the window is made, because making it took the screen services.
        // Reinstalling the fixture's recorder lets screens->callsOf see the toasts and the window
        // calls the tests check.
        setScreenServices(screens.get()); // the window took them
        // Starts from the program's own splash context for this window and runtime, then replaces
        // four callbacks with recorders. Everything else, refazerBanco included, stays the
        // program's.
        contexto = contextoTelasEntrada(*janela, *runtime, nullptr).splash;
        contexto.verificarAtualizacao = [this] {
            // Counts the start's update checks. The table expects 1 with the service up and 0 with
            // it stopped.
            ++verificacoes;
        };
        contexto.carregaDadosEmpresa = [this] {
            entregas << QStringLiteral("CarregaDadosEmpresa");
        };
        contexto.primeiraSincronizacaoOuAtualizacao = [this](const QString& tipo, bool refezBD) {
            entregas << tipo + (refezBD ? QStringLiteral("/1") : QStringLiteral("/0"));
        };
        contexto.abrir = [this](const QString& rota) {
            entregas << rota;
        };
    }

    // Runs before the program's objects are made on the data root.
    virtual void antesDoPrograma() {}

    // Waits for every TMyThread and removes the error sink only if this test installed one. It
    // then lets queued events run and destroys the splash, the window and the runtime in that
    // order, since the splash's context was built on the other two.
    void TearDown() override
    {
        TMyThread::WaitForAll(kEventWaitMs);
        if (registrandoErros_)
            setErrorSink({});
        QCoreApplication::processEvents();
        splash.reset();
        janela.reset();
        runtime.reset();
        SyncFixture::TearDown();
    }

    // Signs a user in through the runtime, failing with the login's message when the result is
    // false. The ASSERT returns from this helper only, not from the calling test.
    void entrar(const char* email, const char* senha)
    {
        const auto r = runtime->Entrar(QString::fromLatin1(email), QString::fromLatin1(senha));
        ASSERT_TRUE(r) << r.mensagem.toStdString();
    }

    // DoisUmRecusado signs the second user in first and then overwrites that user's stored
    // password, so the login itself succeeds and only a later re-login with it is refused. Every
    // case but Nenhum then signs the main user in. The statements after that adjust the main
    // user's state for each case.
    void prepararUsuarios(Usuarios usuarios)
    {
        Database& db = runtime->Dm().Conexao();
        switch (usuarios) {
        case Usuarios::Nenhum:
            return;
        case Usuarios::DoisUmRecusado:
            entrar(kEmailBia, kSenhaBia);
            secrets.put(chaveSenhaUsuario(QStringLiteral("8")), QStringLiteral("senha-antiga"));
            break;
        default:
            break;
        }
        entrar(kEmail, kSenha);
        // A config row with a last synchronization date marks company 10 as synchronized. This
        // turns the hand-over from a first synchronization into CarregaDadosEmpresa, and
        // TheHandOverGivesTheWindowTheCompanysLastSynchronization expects this same timestamp to
        // reach the window.
        if (usuarios == Usuarios::AbertoSincronizado)
            db.execute(QStringLiteral("insert into config (empresa_idpk, data_ultima_sincronizacao) "
                                      "values (10, '2026-12-01 08:00:00')"));
        if (usuarios == Usuarios::AbertoSemEmpresa)
            db.execute(QStringLiteral("update usuario_logado set empresa_aberta_idpk = null"));
        // A stored password that no longer matches user 7's, so the re-login during a rebuild is
        // refused for the open user.
        if (usuarios == Usuarios::AbertoRecusado)
            secrets.put(chaveSenhaUsuario(QStringLiteral("7")), QStringLiteral("senha-antiga"));
        if (usuarios == Usuarios::GuardadoNaoAberto)
            db.execute(QStringLiteral("update usuario_logado set aberto = 0"));
    }

    // Builds the service answer the scripts source returns: one record whose sii_json_apoio holds
    // one entry for version kPrograma, with the marker flags and one sql. That sql creates
    // script_aplicado, so a run leaves a table that tests can look for.
    void prepararMarcador(Marcador marcador)
    {
        Json entrada = {{"versao", kPrograma},
                        {"refazer_bd", marcador == Marcador::RefazerBd},
                        {"resetar", marcador == Marcador::Resetar},
                        {"sql", Json::array({"create table script_aplicado (x integer)"})}};
        respostaScripts = {{"registros", Json::array({Json{{"sii_json_apoio", Json::array({entrada})}}})}};
    }

    // With nullopt no versao_app row is inserted, which the table treats as a new database.
    void gravarVersaoBd(const std::optional<std::string>& versao)
    {
        if (versao)
            runtime->Dm().Conexao().execute(
                QStringLiteral("insert into versao_app (versao_bd, ultima_alteracao) values (:v, '2026-01-01 "
                               "00:00:00')"),
                {{QStringLiteral(":v"), QString::fromStdString(*versao)}});
    }

    // Runs one start-up sequence to its end, hand-over included.
    void executar()
    {
        // Makes and shows a new splash on each call, replacing the previous one, so one test can
        // run several starts on the same runtime and database.
        splash = std::make_unique<TFrmSplash>(nullptr, contexto);
        splash->resize(900, 600);
        splash->show();
        // Serves events until no TMyThread is running, failing if that never happens. The ten
        // short rounds afterwards give events queued as the work ended a chance to run before the
        // checks read the results.
        splash->CarregarInformacoes();
        EXPECT_TRUE(serveEventsUntil([] { return TMyThread::runningCount() == 0; }))
            << "the start-up sequence's work did not end";
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
    }

    // Reads the single versao_bd value as text. It is empty when versao_app has no row.
    QString versaoBd()
    {
        return runtime->Dm().Conexao().scalar(QStringLiteral("select versao_bd from versao_app")).toString();
    }

    // The texts of the scripts' error toasts.
    QStringList toastsErro() const
    {
        // Collects the first argument of every recorded ExibirMensagemAviso call whose second
        // argument is "erro".
        QStringList textos;
        for (const ScreenCall& c : screens->callsOf(QStringLiteral("ExibirMensagemAviso")))
            if (c.args.value(1) == QLatin1String("erro"))
                textos << c.args.value(0);
        return textos;
    }

    QStringList toastsAviso() const
    {
        // Only counts "aviso" toasts shown at "TopCentro" with "5" as the fourth argument.
        // Warnings shown any other way are left out.
        QStringList textos;
        for (const ScreenCall& c : screens->callsOf(QStringLiteral("ExibirMensagemAviso")))
            if (c.args.value(1) == QLatin1String("aviso") && c.args.value(2) == QLatin1String("TopCentro") &&
                c.args.value(3) == QLatin1String("5"))
                textos << c.args.value(0);
        return textos;
    }

    // The error log's labels go to rotulosDeErro from now on.
    void registrarRotulosDeErro()
    {
        // Setting the flag makes TearDown clear the sink. The sink keeps only the label, under the
        // mutex, because the test reads the list while the start-up's work may still report.
        registrandoErros_ = true;
        setErrorSink([this](const QString&, const QString&, const QString& label) {
            std::lock_guard lock(errosMutex_);
            rotulosDeErro_ << label;
        });
    }
    QStringList rotulosDeErro()
    {
        // Returns a copy taken under the lock, so callers can use it without holding the mutex.
        std::lock_guard lock(errosMutex_);
        return rotulosDeErro_;
    }

    // The "select 1 ..." queries passed here give a valid value only when a row matches, so this
    // reads as "at least one row".
    bool existe(const QString& sql) { return runtime->Dm().Conexao().scalar(sql).isValid(); }

    // Starts as an empty object. A test that does not call prepararMarcador or assign it hands
    // that object to the scripts object unchanged.
    Json respostaScripts = Json::object();
    // Where the scripts come from instead of respostaScripts, when set.
    std::function<std::optional<Json>()> fonteScripts;
    std::unique_ptr<sync::Runtime> runtime;
    std::unique_ptr<TFrmBackGround> janela;
    ContextoSplash contexto;
    std::unique_ptr<TFrmSplash> splash;
    std::atomic<int> verificacoes{0};
    // Hand-over records in call order. Tests compare them joined by commas and clear them between
    // starts.
    QStringList entregas;

private:
    // Set only by registrarRotulosDeErro, so TearDown clears an error sink only when this test
    // installed it.
    bool registrandoErros_ = false;
    std::mutex errosMutex_;
    QStringList rotulosDeErro_;
};

class StartUpTable : public SplashFixture, public ::testing::WithParamInterface<CasoSplash>
{
};

TEST_P(StartUpTable, EndsWithItsTextVersionAndHandOver)
{
    // Arranges users, then the recorded version, then the marker. A failing row also swaps in a
    // throwing rebuild and records error labels, and a down service is stopped just before the
    // start.
    const CasoSplash& c = GetParam();
    prepararUsuarios(c.usuarios);
    gravarVersaoBd(c.versaoBd);
    prepararMarcador(c.marcador);
    if (c.falhaNoMeio) {
        registrarRotulosDeErro();
        // Replaces the program's rebuild. The failing row expects the splash stopped on
        // "Atualizando aplicativo...", the version still "100", no hand-over, and
        // "CarregarInformacoes" among the error labels.
        contexto.refazerBanco = [] {
            throw std::runtime_error("disco cheio");
        };
    }
    if (!c.servicoNoAr)
        cloud.stop();

    executar();

    EXPECT_EQ(splash->LbInfo()->text().toStdString(), c.lbInfo);
    EXPECT_EQ(splash->Parado(), c.parado);
    EXPECT_EQ(!splash->LbErro()->isHidden(), c.parado);
    // Checked in every row, even when the label is hidden: its text is fixed and only its
    // visibility follows parado.
    EXPECT_EQ(splash->LbErro()->text(), QStringLiteral("Reabra o aplicativo..."));
    EXPECT_EQ(versaoBd().toStdString(), c.versaoBdDepois);
    EXPECT_EQ(entregas.join(QLatin1Char(',')).toStdString(), c.entrega);
    EXPECT_EQ(verificacoes.load(), c.servicoNoAr ? 1 : 0);
    if (!c.toast.empty()) {
        EXPECT_TRUE(toastsAviso().contains(QString::fromStdString(c.toast)))
            << toastsAviso().join('|').toStdString();
    }
    if (!c.parado) {
        // A start that went on must have hidden the busy spinner. A stopped one is not checked
        // here.
        EXPECT_TRUE(splash->AiLoading()->isHidden());
    }
    if (c.falhaNoMeio) {
        EXPECT_TRUE(rotulosDeErro().contains(QStringLiteral("CarregarInformacoes")));
    }
}

INSTANTIATE_TEST_SUITE_P(StartUp, StartUpTable, ::testing::ValuesIn(kCasos), RowName{});

// Once the scripts run, the table they create exists and the sql folder holds no file.
TEST_F(SplashFixture, ScriptsDueRunAndLeaveNoScriptOrMarkerBehind)
{
    prepararUsuarios(Usuarios::AbertoSincronizado);
    gravarVersaoBd("100");
    prepararMarcador(Marcador::Nenhum);

    executar();

    EXPECT_TRUE(existe(QStringLiteral("select 1 from sqlite_master where name = 'script_aplicado'")));
    EXPECT_TRUE(
        QDir(runtime->encontrar<update::TScriptsAtualizacao>()->pastaSql()).entryList(QDir::Files).isEmpty());
}

// --- the scripts' fetch fails ------------------------------------------------------

enum class FalhaBusca
{
    // Each value selects one failure that falhar injects on the scripts' fetch route.
    SemResposta,
    SemRespostaNoPrazo,
    NaoAutorizado,
    ErroDoServico,
    CorpoCortado,
};

struct CasoBusca
{
    std::string name;
    FalhaBusca falha;
};

void PrintTo(const CasoBusca& c, std::ostream* os)
{
    *os << c.name;
}

const CasoBusca kBuscas[] = {
    {"no_answer", FalhaBusca::SemResposta},      {"no_answer_in_time", FalhaBusca::SemRespostaNoPrazo},
    {"unauthorized", FalhaBusca::NaoAutorizado}, {"server_error", FalhaBusca::ErroDoServico},
    {"body_cut_off", FalhaBusca::CorpoCortado},
};

// Warning expected exactly once on a start whose fetch failed. It is not expected on the start
// after.
const QString kScriptsNaoBaixados = QStringLiteral(
    "Não foi possível baixar a atualização do banco de dados do Zelkória Impressão.\r\nEla será "
    "feita no próximo início com conexão com a internet.");

// Here the scripts come from the real synchronization client fetching the fake cloud's
// sistema_integrado records. Failures injected on that route therefore reach the start.
class BuscaScriptsTable : public SplashFixture, public ::testing::WithParamInterface<CasoBusca>
{
protected:
    void antesDoPrograma() override
    {
        // One record for version kPrograma with the script_aplicado sql and neither marker flag,
        // seeded before the program exists.
        cloud.setRecords("sistema_integrado", Json::parse(R"j([{"sii_idpk": 9817861, "sii_json_apoio":
            [{"versao": 5000, "sql": ["create table script_aplicado (x integer)"]}]}])j"));
        // Goes through the runtime made later in SetUp, which is why it captures this instead of
        // the client itself.
        fonteScripts = [this] {
            return runtime->Sincronizacao().client<sync::TSistemaIntegrado>().GetSqlAtualizacao();
        };
    }

    void falhar(FalhaBusca falha)
    {
        const std::string rota = "SistemaIntegrado/Consultar";
        switch (falha) {
        case FalhaBusca::SemResposta:
            cloud.addFault(rota, fake::Fault::closeConnection());
            break;
        case FalhaBusca::SemRespostaNoPrazo:
            // Held for ever: the client's time-out ends it.
            runtime->Sincronizacao().client<sync::TSistemaIntegrado>().setTimeoutOverride(kStallTimeoutMs);
            cloud.addFault(rota, fake::Fault::stall());
            break;
        case FalhaBusca::NaoAutorizado:
            cloud.addFault(rota, fake::Fault::unauthorized());
            break;
        case FalhaBusca::ErroDoServico:
            cloud.addFault(rota, fake::Fault::serverError());
            break;
        case FalhaBusca::CorpoCortado:
            cloud.addFault(rota, fake::Fault::cutBody());
            break;
        }
    }

    QStringList arquivosDosScripts() const
    {
        // Also lists hidden entries and subdirectories, so any file or folder left behind by a
        // failed fetch makes the list non-empty.
        return QDir(runtime->encontrar<update::TScriptsAtualizacao>()->pastaSql())
            .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

TEST_P(BuscaScriptsTable, TheStartGoesOnWithoutRecordingAndTheNextOneFetchesAgain)
{
    // The first start must go on to CarregaDadosEmpresa with the version kept at "100" and nothing
    // run. It must also leave the sql folder empty, show the warning once and log
    // "BaixarSqlAtualizacao" once. The second start injects nothing and expects the fetch to
    // succeed.
    prepararUsuarios(Usuarios::AbertoSincronizado);
    gravarVersaoBd("100");
    registrarRotulosDeErro();
    falhar(GetParam().falha);

    executar();

    EXPECT_FALSE(splash->Parado());
    EXPECT_TRUE(splash->LbErro()->isHidden());
    EXPECT_EQ(splash->LbInfo()->text().toStdString(), kCarregando);
    EXPECT_EQ(entregas.join(QLatin1Char(',')).toStdString(), "CarregaDadosEmpresa");
    EXPECT_EQ(versaoBd().toStdString(), "100");
    EXPECT_FALSE(existe(QStringLiteral("select 1 from sqlite_master where name = 'script_aplicado'")));
    EXPECT_TRUE(arquivosDosScripts().isEmpty()) << arquivosDosScripts().join('|').toStdString();
    EXPECT_EQ(toastsAviso().count(kScriptsNaoBaixados), 1) << toastsAviso().join('|').toStdString();
    EXPECT_EQ(rotulosDeErro().count(QStringLiteral("BaixarSqlAtualizacao")), 1)
        << rotulosDeErro().join('|').toStdString();

    // The next start with the Internet fetches the release's scripts and runs them.
    entregas.clear();
    screens->clear();
    executar();

    EXPECT_FALSE(splash->Parado());
    EXPECT_EQ(entregas.join(QLatin1Char(',')).toStdString(), "CarregaDadosEmpresa");
    EXPECT_EQ(versaoBd().toStdString(), "5000");
    EXPECT_TRUE(existe(QStringLiteral("select 1 from sqlite_master where name = 'script_aplicado'")));
    EXPECT_FALSE(toastsAviso().contains(kScriptsNaoBaixados));
    EXPECT_TRUE(arquivosDosScripts().isEmpty()) << arquivosDosScripts().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(StartUp, BuscaScriptsTable, ::testing::ValuesIn(kBuscas), RowName{});

TEST_F(SplashFixture, ARebuildStoresBothUsersAgainAndDropsOnlyTheRefusedOnesCredentials)
{
    // After a rebuild with two users, the session user is 7 and user 7's password is stored again.
    // The refused user 8 loses the stored credential and is marked not authenticated, while user 7
    // stays open.
    prepararUsuarios(Usuarios::DoisUmRecusado);
    gravarVersaoBd("100");
    prepararMarcador(Marcador::RefazerBd);

    executar();

    ASSERT_EQ(entregas.join(QLatin1Char(',')), QStringLiteral("atualizacao/1"));
    EXPECT_EQ(runtime->Sessao().Usuario().DadosUsuario().Idpk, QStringLiteral("7"));
    EXPECT_EQ(secrets.get(chaveSenhaUsuario(QStringLiteral("7"))).value_or(QString()),
              QString::fromLatin1(kSenha));
    EXPECT_FALSE(secrets.get(chaveSenhaUsuario(QStringLiteral("8"))).has_value());
    EXPECT_EQ(runtime->Dm()
                  .Conexao()
                  .scalar(QStringLiteral("select autenticado from usuario_logado where usuario_idpk = 8"))
                  .toInt(),
              0);
    EXPECT_EQ(runtime->Dm()
                  .Conexao()
                  .scalar(QStringLiteral("select aberto from usuario_logado where usuario_idpk = 7"))
                  .toInt(),
              1);
    // Rebuilt: the marks are gone, so the after-update synchronization
    // fetches everything again; nothing is in the clear.
    EXPECT_FALSE(existe(QStringLiteral("select 1 from config where data_ultima_sincronizacao is not null")));
    EXPECT_FALSE(existe(
        QStringLiteral("select 1 from usuario_logado where senha is not null or token_auth is not null")));
    EXPECT_TRUE(runtime->encontrar<update::TScriptsAtualizacao>()->LerMarcadorAtualizacao().isEmpty());
}

TEST_F(SplashFixture, AnotherUserWhoseLoginGetsNoUsableAnswerKeepsTheCredentials)
{
    prepararUsuarios(Usuarios::DoisUmRecusado);
    // Stores the second user's right password again, so only the service's unusable answer stands
    // between that user and the re-login. Unlike a refusal, that answer keeps the credential.
    secrets.put(chaveSenhaUsuario(QStringLiteral("8")), QString::fromLatin1(kSenhaBia));
    gravarVersaoBd("100");
    prepararMarcador(Marcador::RefazerBd);
    // Ana's re-login goes through; Bia's meets an error page.
    cloud.addFault("Login/Logar", fake::Fault::nonJson(502).after(1));

    executar();

    EXPECT_EQ(entregas.join(QLatin1Char(',')), QStringLiteral("atualizacao/1"));
    EXPECT_EQ(secrets.get(chaveSenhaUsuario(QStringLiteral("8"))).value_or(QString()),
              QString::fromLatin1(kSenhaBia));
}

TEST_F(SplashFixture, AResetLeavesNoUserNoCredentialAndNoMarker)
{
    // A reset with two users leaves no usuario_logado or empresa rows, no credential for either
    // idpk, an empty session user and no marker, and hands over the sign-in route.
    prepararUsuarios(Usuarios::DoisUmRecusado);
    gravarVersaoBd("100");
    prepararMarcador(Marcador::Resetar);

    executar();

    EXPECT_EQ(entregas.join(QLatin1Char(',')), QString::fromLatin1(routes::SIGNIN));
    EXPECT_FALSE(existe(QStringLiteral("select 1 from usuario_logado")));
    EXPECT_FALSE(existe(QStringLiteral("select 1 from empresa")));
    EXPECT_FALSE(secrets.get(chaveSenhaUsuario(QStringLiteral("7"))).has_value());
    EXPECT_FALSE(secrets.get(chaveSenhaUsuario(QStringLiteral("8"))).has_value());
    EXPECT_TRUE(runtime->Sessao().Usuario().DadosUsuario().Idpk.isEmpty());
    EXPECT_TRUE(runtime->encontrar<update::TScriptsAtualizacao>()->LerMarcadorAtualizacao().isEmpty());
}

TEST_F(SplashFixture, TheHandOverGivesTheWindowTheCompanysLastSynchronization)
{
    prepararUsuarios(Usuarios::AbertoSincronizado);
    gravarVersaoBd("5000");

    executar();

    // The last call carries company 10's timestamp exactly as prepararUsuarios stored it in
    // config.
    const auto calls = screens->callsOf(QStringLiteral("setDataHoraUltimaSincronizacao"));
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().args.value(0), QStringLiteral("2026-12-01 08:00:00"));
}

// --- a script kept for a later start ------------------------------------------

enum class Causa
{
    // Each cause makes the fetched script wait for a different reason. causar creates the cause
    // and removerCausa undoes it.
    DiscoCheio,
    PastaQueOutrosAlteram,
    PastaDeOutroDono,
    BancoOcupado,
};

struct CasoGuardado
{
    std::string name;
    Causa causa;
    // Matched against the end of the error toast.
    std::string motivo; // what the toast says of why the script waits
};

void PrintTo(const CasoGuardado& c, std::ostream* os)
{
    *os << c.name;
}

// Shared by both folder causes, since the toast gives the same reason for either.
const std::string kMotivoPasta = "pertence a outro usuário ou pode ser alterada por outros usuários.";

const CasoGuardado kGuardados[] = {
    {"disk_full", Causa::DiscoCheio, "o disco está cheio."},
    {"sql_folder_others_can_write_to", Causa::PastaQueOutrosAlteram, kMotivoPasta},
    {"sql_folder_of_another_user", Causa::PastaDeOutroDono, kMotivoPasta},
    {"database_busy", Causa::BancoOcupado, "o banco de dados está em uso por outro programa."},
};

class ScriptGuardadoTable : public SplashFixture, public ::testing::WithParamInterface<CasoGuardado>
{
protected:
    // On a disk of its own, the program's database and scripts can fill it.
    void antesDoPrograma() override
    {
        // Only the disk-full case puts the data root on a SmallDisk of size 8. It is made here,
        // before the program's objects, so the database and scripts live on it.
        if (GetParam().causa == Causa::DiscoCheio)
            disco_.emplace(root(), 8);
    }

    void TearDown() override
    {
        ocupante_.reset();
        SplashFixture::TearDown();
    }

    QString pastaSql() const { return runtime->encontrar<update::TScriptsAtualizacao>()->pastaSql(); }

    // False when the cause cannot be made here (the test skips).
    bool causar()
    {
        // The folder cases create the sql folder and then make it writable by every user, or give
        // it to another owner. chown needs privileges, so without them it fails and the test
        // skips.
        switch (GetParam().causa) {
        case Causa::DiscoCheio:
            if (!disco_->mounted())
                return false;
            // The script needs about a megabyte: half of that is left.
            return disco_->fillLeaving(512 * 1024);
        case Causa::PastaQueOutrosAlteram:
            return QDir().mkpath(pastaSql()) && ::chmod(QFile::encodeName(pastaSql()).constData(), 0777) == 0;
        case Causa::PastaDeOutroDono:
            return QDir().mkpath(pastaSql()) &&
                   ::chown(QFile::encodeName(pastaSql()).constData(), 65534, 65534) == 0;
        case Causa::BancoOcupado: {
            // Sets the program's connection's busy wait to zero under that connection's lock. It
            // then opens a second connection holding a transaction, so the program's writes find
            // the database in use at once.
            Database& conexao = runtime->Dm().Conexao();
            const Database::Lock trava = conexao.lock();
            // The program's ten seconds would only slow the test down.
            sqlite3_busy_timeout(conexao.handle(), 0);
            ocupante_ = std::make_unique<Ocupante>(conexao.path());
            return true;
        }
        }
        return false;
    }

    void removerCausa()
    {
        switch (GetParam().causa) {
        case Causa::DiscoCheio:
            ASSERT_TRUE(disco_->makeRoom());
            break;
        case Causa::PastaQueOutrosAlteram:
            ASSERT_EQ(::chmod(QFile::encodeName(pastaSql()).constData(), 0700), 0);
            break;
        case Causa::PastaDeOutroDono:
            // Gives the folder back to the process's effective user and group.
            ASSERT_EQ(::chown(QFile::encodeName(pastaSql()).constData(), ::geteuid(), ::getegid()), 0);
            break;
        case Causa::BancoOcupado:
            ocupante_.reset();
            break;
        }
    }

    // Clears hand-overs and screen calls between starts. Error labels accumulate, so their counts
    // cover every start of the test.
    void comecarDeNovo()
    {
        entregas.clear();
        screens->clear();
    }

    // Another program holding the database's write lock.
    struct Ocupante
    {
        // Members are built in declaration order, so conexao is opened before transacao starts on
        // it. Destruction runs in reverse, ending the transaction before the connection closes.
        explicit Ocupante(const QString& arquivo) : conexao(arquivo), transacao(conexao) {}
        Database conexao;
        Transaction transacao;
    };

    void guardarEIniciarSemScriptsDoServico(const std::function<void()>& semScripts);

    // Set only in the disk-full case, and causar and removerCausa dereference it only in that
    // case.
    std::optional<SmallDisk> disco_;
    std::unique_ptr<Ocupante> ocupante_;
};

TEST_P(ScriptGuardadoTable, StartsGoOnWithOrWithoutInternetUntilTheKeptScriptRuns)
{
    const CasoGuardado& c = GetParam();
    prepararUsuarios(Usuarios::AbertoSincronizado);
    gravarVersaoBd("100");
    // The second statement inserts 100 rows of randomblob(10000), 100 × 10000 bytes ≈ 1,000,000
    // bytes. That is more than the 512 × 1024 bytes the disk-full cause leaves.
    respostaScripts = {
        {"registros",
         Json::array(
             {Json{{"sii_json_apoio",
                    Json::array({Json{{"versao", kPrograma},
                                      {"sql", Json::array({"create table script_aplicado (x blob)",
                                                           "insert into script_aplicado with recursive "
                                                           "c(n) as (select 1 union all select n + 1 "
                                                           "from c where n < 100) select "
                                                           "randomblob(10000) from c"})}}})}}})}};
    if (!causar())
        GTEST_SKIP() << "the cause could not be made here (not root?)";
    registrarRotulosDeErro();
    const QString quemAguarda =
        QStringLiteral("A atualização do banco de dados da versão %1 aguarda o próximo "
                       "início: ")
            .arg(kPrograma);

    // The update's start: the script is fetched and kept.
    executar();
    EXPECT_FALSE(splash->Parado());
    EXPECT_EQ(entregas.join(QLatin1Char(',')).toStdString(), "CarregaDadosEmpresa");
    EXPECT_EQ(versaoBd().toStdString(), "100");
    // The first start shows exactly one error toast, saying version 5000's update waits and ending
    // with the case's reason.
    ASSERT_EQ(toastsErro().size(), 1) << toastsErro().join('|').toStdString();
    EXPECT_TRUE(toastsErro()[0].contains(quemAguarda)) << toastsErro()[0].toStdString();
    EXPECT_TRUE(toastsErro()[0].endsWith(QString::fromStdString(c.motivo))) << toastsErro()[0].toStdString();

    // A start without Internet while the cause lasts reaches the main window
    // and says again what waits.
    comecarDeNovo();
    // The port is kept so that the third start finds the service at the same port once it is
    // started again.
    const int porta = cloud.port();
    cloud.stop();
    executar();
    EXPECT_FALSE(splash->Parado());
    EXPECT_TRUE(splash->LbErro()->isHidden());
    EXPECT_EQ(splash->LbInfo()->text().toStdString(), kCarregando);
    EXPECT_EQ(entregas.join(QLatin1Char(',')).toStdString(), "CarregaDadosEmpresa");
    EXPECT_EQ(versaoBd().toStdString(), "100");
    EXPECT_FALSE(existe(QStringLiteral("select 1 from sqlite_master where name = 'script_aplicado'")));
    ASSERT_EQ(toastsErro().size(), 1) << toastsErro().join('|').toStdString();
    EXPECT_TRUE(toastsErro()[0].contains(quemAguarda)) << toastsErro()[0].toStdString();
    EXPECT_TRUE(toastsErro()[0].endsWith(QString::fromStdString(c.motivo))) << toastsErro()[0].toStdString();
    // Two because the labels from the first and second starts are both kept.
    EXPECT_EQ(rotulosDeErro().count(QStringLiteral("ExecutarSqlAtualizacao2")), 2);

    // The cause gone, the next start runs it and records the program.
    comecarDeNovo();
    // The cause is removed before the service comes back, so the third start can both fetch and
    // run the script.
    removerCausa();
    cloud.start(porta);
    executar();
    EXPECT_FALSE(splash->Parado());
    EXPECT_EQ(entregas.join(QLatin1Char(',')).toStdString(), "CarregaDadosEmpresa");
    EXPECT_EQ(versaoBd().toStdString(), std::to_string(kPrograma));
    // The recursive query counts n from 1 to 100, so a complete run leaves exactly 100 rows.
    EXPECT_EQ(runtime->Dm().Conexao().scalar(QStringLiteral("select count(*) from script_aplicado")).toInt(),
              100);
    EXPECT_TRUE(toastsErro().isEmpty()) << toastsErro().join('|').toStdString();
    // Hidden files included: neither the kept script nor any marker is left once it has run.
    EXPECT_TRUE(QDir(pastaSql()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The update's start keeps a script of an earlier version than the program's
// (its own commit does not record the program); the cause gone, the next
// start, which semScripts leaves without the service's scripts, runs it and
// records the program.
void ScriptGuardadoTable::guardarEIniciarSemScriptsDoServico(const std::function<void()>& semScripts)
{
    prepararUsuarios(Usuarios::AbertoSincronizado);
    gravarVersaoBd("100");
    // Version 4000 (kPrograma − 1000) is above the recorded 100 but below the program's 5000.
    respostaScripts = {
        {"registros",
         Json::array(
             {Json{{"sii_json_apoio",
                    Json::array({Json{{"versao", kPrograma - 1000},
                                      {"sql", Json::array({"create table script_aplicado (x blob)",
                                                           "insert into script_aplicado with recursive "
                                                           "c(n) as (select 1 union all select n + 1 "
                                                           "from c where n < 100) select "
                                                           "randomblob(10000) from c"})}}})}}})}};
    // GTEST_SKIP here only returns from this helper. The caller has to check IsSkipped before its
    // own expectations.
    if (!causar())
        GTEST_SKIP() << "the cause could not be made here (not root?)";
    registrarRotulosDeErro();
    // A file named after the program's version, expected in the sql folder after the first start,
    // even though the version still reads "100".
    const QString feita = QStringLiteral("atualizacao_%1.concluida").arg(kPrograma);

    executar();
    ASSERT_EQ(versaoBd().toStdString(), "100");
    ASSERT_TRUE(QDir(pastaSql()).entryList(QDir::Files | QDir::Hidden).contains(feita));

    comecarDeNovo();
    removerCausa();
    // Takes the service's scripts away for the second start, so only the kept script can run.
    semScripts();
    executar();

    EXPECT_FALSE(splash->Parado());
    EXPECT_EQ(entregas.join(QLatin1Char(',')).toStdString(), "CarregaDadosEmpresa");
    EXPECT_EQ(runtime->Dm().Conexao().scalar(QStringLiteral("select count(*) from script_aplicado")).toInt(),
              100);
    EXPECT_EQ(versaoBd().toStdString(), std::to_string(kPrograma));
    EXPECT_TRUE(QDir(pastaSql()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(pastaSql()).entryList(QDir::Files | QDir::Hidden).join('|').toStdString();
    EXPECT_TRUE(toastsErro().isEmpty()) << toastsErro().join('|').toStdString();
}

TEST_P(ScriptGuardadoTable, AStartWithoutInternetOnceTheCauseIsGoneRecordsTheProgram)
{
    // With the service stopped, the second start has only the kept script to run.
    guardarEIniciarSemScriptsDoServico([this] { cloud.stop(); });
}

TEST_P(ScriptGuardadoTable, AFailedFetchOnceTheCauseIsGoneRunsTheKeptScriptAndRecordsTheProgram)
{
    guardarEIniciarSemScriptsDoServico([this] {
        // An empty optional is what the scripts object gets when a fetch fails, so this start also
        // shows the not-downloaded warning once.
        fonteScripts = [] {
            return std::optional<Json>();
        };
    });
    // Needed because a skip inside the helper does not end this test.
    if (IsSkipped())
        return;
    EXPECT_EQ(toastsAviso().count(kScriptsNaoBaixados), 1) << toastsAviso().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(StartUp, ScriptGuardadoTable, ::testing::ValuesIn(kGuardados), RowName{});

} // namespace
} // namespace zk::test

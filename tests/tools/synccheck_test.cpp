// synccheck's contract as a child process: arguments -> exit code and lines,
// the sign-in kept for later runs, the company that stays open.
#include "core/store/database.h"
#include "synccheck_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace zk::test {
namespace {

// Arguments refused before anything runs: exit 1 with the reason.
struct RefusedCase
{
    // Also used as the test's name by the instantiation's naming lambda.
    const char* name;
    QStringList args;
    // The expression is searched anywhere in standard error. So "Falta o comando.*\\nuso:
    // synccheck" also requires the usage text to begin on a following line.
    const char* reason; // a regular expression over standard error
};

class SynccheckRefuses : public SynccheckTest, public ::testing::WithParamInterface<RefusedCase>
{
};

// Each refused argument list must exit 1, leave standard output empty and reach the fake service
// not even once. This shows the arguments and values are checked before any sign-in or download.
TEST_P(SynccheckRefuses, ExitsWithOneAndSaysWhy)
{
    const RefusedCase& c = GetParam();
    const Outcome r = synccheck(c.args);
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QRegularExpression(QString::fromUtf8(c.reason)))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(cloud.requests().empty());
}

// The "--since" value must be in the dd/MM/yyyy hh:mm:ss form: an impossible day and hour, and an
// ISO-ordered date, are both refused. "--company" must be a number, so SQL-shaped text is refused.
// changes and full refuse to run when no user is stored.
INSTANTIATE_TEST_SUITE_P(
    Arguments, SynccheckRefuses,
    ::testing::Values(
        RefusedCase{"NoCommand", {}, "Falta o comando.*\\nuso: synccheck"},
        RefusedCase{"UnknownCommand", {"sincronizar"}, "Comando desconhecido: sincronizar"},
        RefusedCase{"UnknownOption", {"--empresa", "10", "get", "produto"}, "Opção desconhecida: --empresa"},
        RefusedCase{"OptionWithoutValue", {"get", "produto", "--since"}, "--since precisa de um valor"},
        RefusedCase{"EmailWithoutPassword", {"--email", "ana@mercado.test", "login"}, "--email e --password"},
        RefusedCase{"LoginWithoutCredentials", {"login"}, "login precisa de --email e --password"},
        RefusedCase{
            "ImpossibleSinceDate", {"--since", "31/02/2024 25:00:00", "get", "produto"}, "Data inválida"},
        RefusedCase{
            "SinceInAnotherForm", {"--since", "2024-02-01 10:00:00", "get", "produto"}, "Data inválida"},
        RefusedCase{
            "CompanyThatIsNotANumber", {"--company", "1) or (1=1", "get", "produto"}, "Empresa inválida"},
        RefusedCase{"GetWithoutNames", {"get"}, "get precisa de pelo menos um nome"},
        RefusedCase{"UnknownName", {"get", "produto_x"}, "Nome desconhecido: produto_x"},
        RefusedCase{"ChangesWithoutASignedInUser", {"changes"}, "Nenhum usuário conectado"},
        RefusedCase{"FullWithoutASignedInUser", {"full"}, "Nenhum usuário conectado"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST_F(SynccheckTest, LoginSignsInAndStoresTheUserWithoutThePasswordInTheDatabase)
{
    // login prints no marks, so standard output must stay empty.
    const Outcome r = synccheck({"--email", kEmail, "--password", kSenha, "login"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    // Concatenates aberto, autenticado and empresa_aberta_idpk. "1110" reads as 1, 1 and 10:
    // signed in, authenticated, and company 10, the first of the user's two companies, opened.
    EXPECT_EQ(scalar("select aberto || autenticado || empresa_aberta_idpk from usuario_logado "
                     "where usuario_idpk = 7")
                  .toString(),
              "1110");
    // The senha column stays null, and both of user 7's company links are marked default 'S'.
    EXPECT_TRUE(scalar("select senha from usuario_logado").isNull());
    EXPECT_EQ(scalar("select count(*) from usuario_empresa where padrao = 'S'").toInt(), 2);
    // Only a login: nothing is downloaded.
    for (const auto& request : cloud.requests())
        EXPECT_EQ(request.resource, "Login/Logar");
    // The password lives in the encrypted file, not in the clear anywhere.
    const QStringList files = QDir(path("")).entryList({"credenciais.*.dat"});
    // Exactly one credenciais.*.dat file must sit directly in the data root. Its raw bytes must
    // not contain the password text.
    ASSERT_EQ(files.size(), 1);
    QFile secrets(path(files[0]));
    ASSERT_TRUE(secrets.open(QIODevice::ReadOnly));
    EXPECT_FALSE(secrets.readAll().contains(kSenha));
}

TEST_F(SynccheckTest, RefusedLoginExitsWithOneAndStoresNothing)
{
    // A wrong password exits 1, passes the service's refusal message through, and leaves
    // usuario_logado empty.
    const Outcome r = synccheck({"--email", kEmail, "--password", "errada", "login"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Desculpe, usuário ou senha não encontrados.")) << r.err.toStdString();
    EXPECT_EQ(scalar("select count(*) from usuario_logado").toInt(), 0);
}

TEST_F(SynccheckTest, LoginAnswerWithAUserIdThatIsNotANumberIsRefusedAndNothingStored)
{
    // The answer has a success shape, but usu_idpk is the text "1 or 1". None of the four tables
    // may get a row, which shows the answer is checked before anything is stored.
    cloud.addFault("Login/Logar", fake::Fault::answer(R"({"status": "sucesso", "token": "abc",
        "token_exp": "01/01/2099 00:00:00", "usu_idpk": "1 or 1", "usu_nome": "X", "usu_email": "x@y.z",
        "usuario_empresa": [{"use_idpk": 1, "use_usuario_idpk": 1, "use_empresa_idpk": 10,
            "empresa": [{"emp_idpk": 10, "emp_sistema_idpk": 1}]}]})"));
    const Outcome r = synccheck({"--email", kEmail, "--password", kSenha, "login"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Identificador de usuário inválido")) << r.err.toStdString();
    for (const char* table : {"usuario", "usuario_logado", "empresa", "usuario_empresa"})
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from ") + table).toInt(), 0) << table;
}

TEST_F(SynccheckTest, ServiceAddressTheProgramWouldRefuseIsAnErrorNotTheProductionService)
{
    // The variable is set over the fixture's own service address. The run exits 1 naming the
    // variable, and the database file is never created, so the refusal comes before the data root
    // is touched.
    const Outcome r = synccheck({"--email", kEmail, "--password", kSenha, "login"},
                                {{"ZELKORIA_API_URL", "http://192.0.2.10:8080"}});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("ZELKORIA_API_URL recusado")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("DatabaseEtiquetas/database.db")));
}

TEST_F(SynccheckTest, ServiceOutOfReachIsAnError)
{
    // With the fake stopped, nothing listens on its loopback port, and the sign-in fails with "sem
    // conexão" and exit 1.
    cloud.stop();
    const Outcome r = synccheck({"--email", kEmail, "--password", kSenha, "login"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("sem conexão")) << r.err.toStdString();
}

TEST_F(SynccheckTest, CompanyOptionOpensTheCompanyAndItStaysOpen)
{
    // "--company 20" during login opens company 20 instead of the default 10. The choice is stored
    // in usuario_logado, where later runs read it.
    const Outcome r = synccheck({"--email", kEmail, "--password", kSenha, "--company", "20", "login"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // No screen: opening a company says nothing of routes or bars.
    EXPECT_EQ(r.errLines(), QStringList{"Usuário conectado: Ana (7)"});
    EXPECT_EQ(scalar("select empresa_aberta_idpk from usuario_logado where usuario_idpk = 7").toInt(), 20);
}

TEST_F(SynccheckTest, CompanyTheUserHasNoAccessToIsAnError)
{
    // Company 99 is not one of the user's companies, so the run exits 1. The sign-in itself is
    // still stored, and company 10 stays open: the refused company replaces nothing.
    const Outcome r = synccheck({"--email", kEmail, "--password", kSenha, "--company", "99", "login"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("não tem acesso à empresa 99")) << r.err.toStdString();
    EXPECT_EQ(scalar("select empresa_aberta_idpk from usuario_logado where usuario_idpk = 7").toInt(), 10);
}

// get: the named downloads of the open company, one line each on standard
// error, the exit code from whether they all completed, and no mark moved.
class SynccheckGet : public SynccheckTest
{
protected:
    // Puts three products of company 10 on the service but does not sign in. Each test calls
    // login() itself, so one test can run without a stored user.
    void SetUp() override
    {
        SynccheckTest::SetUp();
        fake::Json produtos = fake::Json::array();
        for (int id : {1, 2, 3})
            produtos.push_back({{"pro_idpk", id},
                                {"pro_empresa_idpk", 10},
                                {"pro_descricao", "Produto " + std::to_string(id)},
                                {"pro_produto_tipo_codigo", "00"},
                                {"pro_tipo", "S"},
                                {"pro_ultima_alteracao", "02/01/2026 08:00:00"}});
        cloud.setRecords("produto", produtos);
    }
    // The changed-since moment the product request carried.
    std::string sentSince() const
    {
        // Reads the ultima_alteracao parameter of the first product request, in dd-MM-yyyy form.
        // It returns an empty string when no product request was made or the parameter is absent.
        const auto requests = cloud.requestsTo("Produto/Produto");
        return requests.empty() ? std::string() : requests.front().param("ultima_alteracao").value_or("");
    }
};

TEST_F(SynccheckGet, DownloadsWithTheStoredSignInAndSaysSoOnStandardError)
{
    login();
    const Outcome r = synccheck({"get", "produto"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.errLines(), QStringList{"produto: completo"});
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(scalar("select count(*) from produto").toInt(), 3);
    // A company with no mark sends this zero moment. The request names company 10, the default
    // one, and get leaves no mark in config.
    EXPECT_EQ(sentSince(), "30-12-1899 00:00:00"); // never synchronized: the zero moment
    EXPECT_EQ(cloud.requestsTo("Produto/Produto").front().param("empresa_idpk").value_or(""), "10");
    EXPECT_EQ(scalar("select count(*) from config where data_ultima_sincronizacao is not null").toInt(), 0);
}

// Two extra tables get records: produto_unidade, which has no company column, and tabela_preco,
// which belongs to company 10. Fourteen names are passed, so exactly fourteen completion lines are
// expected.
TEST_F(SynccheckGet, EveryMirroredTableIsANameOfGet)
{
    cloud.setRecords("produto_unidade",
                     fake::Json::parse(R"([{"pru_idpk": 1, "pru_descricao": "UNIDADE"}])"));
    cloud.setRecords(
        "tabela_preco",
        fake::Json::parse(R"([{"tap_idpk": 1, "tap_empresa_idpk": 10, "tap_descricao": "Atacado"}])"));
    login();
    const Outcome r = synccheck({"get", "cidade", "empresa", "usuario_empresa", "categoria", "produto_origem",
                                 "produto_unidade", "produto", "produto_adicional", "produto_adicional_item",
                                 "produto_pacote_barra", "compra", "financeiro_movimento_pix",
                                 "financeiro_movimento_boleto", "tabela_preco"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.errLines().size(), 14);
    for (const QString& line : r.errLines())
        EXPECT_TRUE(line.endsWith(": completo")) << line.toStdString();
    EXPECT_EQ(scalar("select count(*) from produto_unidade").toInt(), 1);
    EXPECT_EQ(scalar("select count(*) from tabela_preco").toInt(), 1);
    // the signed-in user's link is this device's default one
    EXPECT_EQ(
        scalar("select padrao from usuario_empresa where use_usuario_idpk = 7 and use_empresa_idpk = 10")
            .toString(),
        "S");
}

TEST_F(SynccheckGet, SinceComesFromTheOptionElseFromTheCompanysMark)
{
    login();
    // The option's "01/02/2024 10:20:30" is sent as "01-02-2024 10:20:30": the same fields, with
    // dashes.
    ASSERT_EQ(synccheck({"--since", "01/02/2024 10:20:30", "get", "produto"}).code, 0);
    EXPECT_EQ(sentSince(), "01-02-2024 10:20:30");

    // Without the option, the company's stored mark is sent instead, reordered from "2025-03-04
    // 05:06:07" to "04-03-2025 05:06:07". The mark itself is unchanged afterwards, since get never
    // moves it.
    execute(QStringLiteral("insert into config (codigo, empresa_idpk, data_ultima_sincronizacao) "
                           "values (1, 10, '2025-03-04 05:06:07')"));
    // The log is cleared so that sentSince() reads this run's request, not the first run's.
    cloud.clearLog();
    ASSERT_EQ(synccheck({"get", "produto"}).code, 0);
    EXPECT_EQ(sentSince(), "04-03-2025 05:06:07");
    EXPECT_EQ(scalar("select data_ultima_sincronizacao from config where empresa_idpk = 10").toString(),
              "2025-03-04 05:06:07");
}

TEST_F(SynccheckGet, CompanyOptionDownloadsThatCompanyAndKeepsItOpen)
{
    login();
    // The company chosen with "--company 20" stays open. The next run, given no option, still asks
    // for company 20.
    ASSERT_EQ(synccheck({"--company", "20", "get", "produto"}).code, 0);
    EXPECT_EQ(cloud.requestsTo("Produto/Produto").front().param("empresa_idpk").value_or(""), "20");
    cloud.clearLog();
    ASSERT_EQ(synccheck({"get", "produto"}).code, 0);
    EXPECT_EQ(cloud.requestsTo("Produto/Produto").front().param("empresa_idpk").value_or(""), "20");
}

TEST_F(SynccheckGet, ADownloadThatDoesNotCompleteExitsWithThree)
{
    login();
    // A truncated page makes the run exit 3 with a single standard-error line beginning "produto:
    // incompleto: ".
    cloud.addFault("Produto/Produto", fake::Fault::truncatedPage());
    const Outcome r = synccheck({"get", "produto"});
    EXPECT_EQ(r.code, 3) << r.err.toStdString();
    ASSERT_EQ(r.errLines().size(), 1);
    EXPECT_TRUE(r.errLines().front().startsWith("produto: incompleto: ")) << r.err.toStdString();
}

TEST_F(SynccheckGet, ARecordTheLocalDatabaseKeepsRefusingExitsWithThreeUntilItIsStored)
{
    login();
    // The trigger aborts only the insert of product 2. Each of two runs stores the other two
    // products, exits 3 and names pro_idpk 2 with the trigger's message. Once the trigger is
    // dropped, a third run stores the third product and exits 0.
    execute(QStringLiteral("create trigger teste_regra before insert on produto when new.pro_idpk = 2 "
                           "begin select raise(abort, 'recusado por uma regra local'); end"));
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const Outcome r = synccheck({"get", "produto"});
        EXPECT_EQ(r.code, 3) << r.err.toStdString();
        ASSERT_EQ(r.errLines().size(), 1);
        EXPECT_TRUE(r.errLines().front().startsWith("produto: incompleto: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("pro_idpk 2: recusado por uma regra local")) << r.err.toStdString();
        EXPECT_EQ(scalar("select count(*) from produto").toInt(), 2);
    }
    execute(QStringLiteral("drop trigger teste_regra"));
    const Outcome r = synccheck({"get", "produto"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(scalar("select count(*) from produto").toInt(), 3);
}

TEST_F(SynccheckGet, WithoutASignedInUserNothingIsAsked)
{
    // With no stored user, get exits 1 before sending any request.
    const Outcome r = synccheck({"get", "produto"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Nenhum usuário conectado")) << r.err.toStdString();
    EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(SynccheckGet, StoredCredentialsRefusedOnReloginEndTheRunAsIncomplete)
{
    login();
    // With every token expired, the run must sign in again with the stored credentials, and every
    // login attempt is answered with an error. The run then exits 3 as incomplete, not 1, and
    // prints the service's message.
    cloud.expireTokens();
    cloud.addFault("Login/Logar",
                   fake::Fault::answer(R"({"status":"erro","mensagem":"Senha alterada"})").always());
    const Outcome r = synccheck({"get", "produto"});
    EXPECT_EQ(r.code, 3) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("erro: Erro ao autenticar: Senha alterada")) << r.err.toStdString();
}

// Every download get knows, against the fake's sample company: it completes
// and stores its records.
struct SampleCase
{
    const char* name;              // the name given to get
    const char* table;             // where its records go
    // Used both as "update <table> set <stale>" on every row before get and as a where condition
    // afterwards. So a form such as "use_status = 'X'" must work in both places.
    const char* stale = nullptr;   // "column = value" set before on rows the sign-in already stored
    // Compared with 1 in the check: only rows whose column equals 1 must have lost the stale
    // value.
    const char* company = nullptr; // the column naming a stale row's company (only the open one is asked for)
};

class SynccheckSample : public SynccheckTest, public ::testing::WithParamInterface<SampleCase>
{
protected:
    // Loads the fake's sample data, adds one boleto and one pix movement for company 1, then signs
    // in as the sample user. A failed sign-in stops the test in SetUp.
    void SetUp() override
    {
        SynccheckTest::SetUp();
        cloud.loadDirectory(ZK_FAKECLOUD_SAMPLE_DIR);
        cloud.addRecord("financeiro_movimento_boleto",
                        fake::Json::parse(R"({"fmb_idpk": 1, "fmb_empresa_idpk": 1,
            "fmb_link_url": "https://b.test/1.pdf", "fmb_ultima_alteracao": "02/01/2026 08:00:00"})"));
        cloud.addRecord("financeiro_movimento_pix",
                        fake::Json::parse(R"({"fmp_idpk": 1, "fmp_empresa_idpk": 1,
            "fmp_cobranca_gerada_por": 1, "fmp_link_url": "https://p.test/1.pdf",
            "fmp_ultima_alteracao": "02/01/2026 08:00:00"})"));
        const Outcome r = synccheck({"--email", "demo@zelkoria.test", "--password", "demo1234", "login"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }
};

TEST_P(SynccheckSample, DownloadCompletesAndStoresTheSampleRecords)
{
    const SampleCase& c = GetParam();
    const QString table = QString::fromLatin1(c.table);
    if (c.stale)
        execute(QStringLiteral("update %1 set %2").arg(table, QString::fromLatin1(c.stale)));
    // Counted after the stale update and before get. Cases without a stale value pass only if get
    // adds rows.
    const int before = scalar(QStringLiteral("select count(*) from ") + table).toInt();
    const Outcome r = synccheck({"get", c.name});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.errLines(), QStringList{QString::fromLatin1(c.name) + ": completo"});
    if (c.stale)
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where %2 and %3 = 1")
                             .arg(table, QString::fromLatin1(c.stale), QString::fromLatin1(c.company)))
                      .toInt(),
                  0);
    else
        EXPECT_GT(scalar(QStringLiteral("select count(*) from ") + table).toInt(), before);
}

// One case for each of the sixteen names get accepts. A case's stale and company values are given
// only where the sign-in itself already stores rows.
INSTANTIATE_TEST_SUITE_P(
    Names, SynccheckSample,
    ::testing::Values(
        SampleCase{"cidade", "cidade"},
        SampleCase{"empresa", "empresa", "emp_nome_razaosocial = 'antes'", "emp_idpk"},
        SampleCase{"usuario_empresa", "usuario_empresa", "use_status = 'X'", "use_empresa_idpk"},
        SampleCase{"categoria", "produto_categoria"}, SampleCase{"produto_origem", "produto_origem"},
        SampleCase{"produto_unidade", "produto_unidade"}, SampleCase{"produto", "produto"},
        SampleCase{"produto_adicional", "produto_adicional"},
        SampleCase{"produto_adicional_item", "produto_adicional_item"},
        SampleCase{"produto_pacote_barra", "produto_pacote_barra"}, SampleCase{"compra", "compra"},
        SampleCase{"financeiro_movimento_pix", "financeiro_movimento_pix"},
        SampleCase{"financeiro_movimento_boleto", "financeiro_movimento_boleto"},
        SampleCase{"tabela_preco", "tabela_preco"}, SampleCase{"relatorio_empresa", "relatorio_empresa"},
        SampleCase{"sistema_integrado_parametro", "sistema_integrado_parametro"}),
    [](const ::testing::TestParamInfo<SampleCase>& info) { return std::string(info.param.name); });

// pending, upload and errors: the open company's pending uploads and the
// error log, with the main window's upload status on standard output.
struct UploadCase
{
    const char* name;
    // The placeholders MODELO and DISPOSITIVO are replaced with the template path and this
    // device's id before the statements run.
    QStringList rows;  // statements run on the child's database before it runs
    const char* fault; // an answer the settings upload gets, or null
    QStringList args;
    int code;
    QStringList out;      // standard output lines
    // Requests with an empty resource are left out of the comparison.
    QStringList requests; // "<method> <resource>" of the API requests, in order
    // Requests repeated one after another count once: the error log also
    // holds the child's own records of its run (a credential store that does
    // not answer), so their number varies.
    bool repeatsCountOnce = false;
};

class SynccheckUploads : public SynccheckTest, public ::testing::WithParamInterface<UploadCase>
{
};

TEST_P(SynccheckUploads, ExitCodeStatusAndRequests)
{
    const UploadCase& c = GetParam();
    login();
    // A minimal template file is written under custom/, so the template row points at a file that
    // exists.
    const QString modelo = path(QStringLiteral("custom/novo.fr3"));
    {
        QDir().mkpath(path(QStringLiteral("custom")));
        QFile f(modelo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<TfrxReport/>");
    }
    // This device's id at company 10, as the fake gave it at the login.
    const auto logins = cloud.requestsTo("Login/Logar");
    ASSERT_FALSE(logins.empty());
    // Takes the device token from the last login request's body, under dispositivo.dis_token. The
    // fake maps that token and company 10 to the device id it assigned.
    const std::string token = fake::Json::parse(logins.back().body)["dispositivo"]["dis_token"];
    const QString dispositivo = QString::number(cloud.deviceId(token, 10));
    {
        // Opened in a block so the connection is closed before the child starts.
        Database db(path(QStringLiteral("DatabaseEtiquetas/database.db")));
        for (const QString& sql : c.rows)
            db.execute(QString(sql)
                           .replace(QStringLiteral("MODELO"), modelo)
                           .replace(QStringLiteral("DISPOSITIVO"), dispositivo));
    }
    if (c.fault)
        cloud.addFault("SistemaIntegrado/Parametro", fake::Fault::answer(c.fault));
    // Cleared after the setup, so the compared requests are only the child's.
    cloud.clearLog();

    const Outcome r = synccheck(c.args);
    EXPECT_EQ(r.code, c.code) << r.err.toStdString();
    // Lines are joined with " | " so that a mismatch prints each whole list as one string.
    EXPECT_EQ(r.outLines().join(" | ").toStdString(), c.out.join(" | ").toStdString()) << r.err.toStdString();
    QStringList requests;
    for (const auto& request : cloud.requests())
        if (!request.resource.empty()) {
            const QString line = QString::fromStdString(request.method + " " + request.resource);
            // When repeatsCountOnce is set, consecutive equal lines collapse into one. For
            // example, three "POST Interno/Erro" in a row count as one, while an identical request
            // later on, after a different one, counts again.
            if (!c.repeatsCountOnce || requests.isEmpty() || requests.back() != line)
                requests << line;
        }
    EXPECT_EQ(requests.join(" | ").toStdString(), c.requests.join(" | ").toStdString())
        << r.err.toStdString();
}

// A settings row for company 10, with a negative id and sincronizacao 1. This is what the pending
// case reports as waiting and what upload sends.
const char* const kSettingsRow = "insert into sistema_integrado_parametro (sip_idpk, sip_empresa_idpk, "
                                 "sip_dispositivo_sistema_integrado_idpk, "
                                 "sip_dispositivo_idpk, sip_dados, sincronizacao) values (-1, 10, 9817861, "
                                 "DISPOSITIVO, '[{\"type\":\"group\",\"configuracoes\":[]}]', 1)";
// A template row for company 10 whose stored path and custom path are both the written file.
const char* const kTemplateRow =
    "insert into relatorio_empresa (ree_idpk, ree_empresa_idpk, ree_descricao, ree_tipo, ree_caminho_url, "
    "caminho_relatorio_personalizado, sincronizacao) values (-1, 10, 'Minha', 'BOBINA', 'MODELO', 'MODELO', "
    "1)";
// An error-log row dated with the local time of the moment it is inserted.
const char* const kErrorRow =
    "insert into erro (sincronizacao, err_idpk, err_origem, err_conteudo, err_ultima_alteracao) values "
    "(1, -900, 99, '{\"funcao\":\"Teste\"}', strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))";

// The expected requests are in order, so templates must be posted before settings. A refused
// settings upload exits 3 and still reports pending work, and errors prints nothing on standard
// output.
INSTANTIATE_TEST_SUITE_P(
    Uploads, SynccheckUploads,
    ::testing::Values(
        UploadCase{"PendingWithNothingWaiting", {}, nullptr, {"pending"}, 0, {"Tudo em ordem por aqui!"}, {}},
        UploadCase{"PendingWithSettingsWaiting",
                   {kSettingsRow},
                   nullptr,
                   {"pending"},
                   0,
                   {"Pendências de sincronização..."},
                   {}},
        UploadCase{"UploadWithNothingWaitingAsksNothing",
                   {},
                   nullptr,
                   {"upload"},
                   0,
                   {"Tudo em ordem por aqui!"},
                   {}},
        UploadCase{"UploadSendsTemplatesThenSettings",
                   {kSettingsRow, kTemplateRow},
                   nullptr,
                   {"upload"},
                   0,
                   {"Tudo em ordem por aqui!"},
                   {"POST Relatorio/Modelo", "POST SistemaIntegrado/Parametro"}},
        UploadCase{"UploadRefusedStaysPendingAndIsIncomplete",
                   {kSettingsRow},
                   R"({"status":"erro","mensagem":"Recusado"})",
                   {"upload"},
                   3,
                   {"Pendências de sincronização..."},
                   {"POST SistemaIntegrado/Parametro"}},
        UploadCase{
            "ErrorsUploadsTheLog", {kErrorRow}, nullptr, {"errors"}, 0, {}, {"POST Interno/Erro"}, true}),
    [](const ::testing::TestParamInfo<UploadCase>& info) { return info.param.name; });

} // namespace
} // namespace zk::test

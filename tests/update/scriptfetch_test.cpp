// Fetching the update scripts: only an answer that reads counts as fetched,
// so that a failed fetch never lets the start-up record the release as
// updated (its scripts would never be fetched again).
#include "fake_cloud.h"
#include "scripts_fixture.h"
#include "support/named_rows.h"
#include "sync/sistemaintegrado.h"

#include <QDir>
#include <optional>

namespace zk::test {
namespace {

using update::TScriptsAtualizacao;

// One script entry for version 130 with a single insert. The answer cases and the fake service's
// records both embed it, and storing it yields the file sql_130.sql that the tests expect.
const char* const kScriptDueNow = R"j([{"versao": 130, "sql": ["insert into t values (1)"]}])j";

// --- what reads ----------------------------------------------------------------------

struct AnswerCase
{
    std::string name;
    // With std::nullopt no answer came at all; a present string is parsed as JSON before the
    // scripts object is built.
    std::optional<std::string> answer; // nothing: no answer came
    // Whether BaixarSqlAtualizacao is expected to return true for this answer.
    bool reads;
    QStringList files; // stored in the folder
};

void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

// Only the two cases whose registros hold a record with sii_json_apoio as a JSON array read. A
// list given as text, an error envelope, an empty registros or a top-level array all count as not
// fetched and write nothing. An empty list reads but stores no file.
const AnswerCase kAnswerCases[] = {
    {"NoAnswer", std::nullopt, false, {}},
    {"NotAnObject", R"([{"sii_json_apoio": []}])", false, {}},
    {"AnErrorEnvelope", R"({"status": "erro", "mensagem": "Falha."})", false, {}},
    {"NoRecord", R"({"status": "sucesso", "registros": []})", false, {}},
    {"RecordWithoutTheScriptList", R"({"registros": [{"sii_idpk": 9817861}]})", false, {}},
    {"ScriptListAsText", R"({"registros": [{"sii_json_apoio": "[]"}]})", false, {}},
    {"AnEmptyScriptList", R"({"registros": [{"sii_json_apoio": []}]})", true, {}},
    {"AScriptDueNow",
     std::string(R"({"registros": [{"sii_json_apoio": )") + kScriptDueNow + "}]}",
     true,
     {QStringLiteral("sql_130.sql")}},
};

class AnswerTable : public ScriptsFixture, public ::testing::TestWithParam<AnswerCase>
{
};

TEST_P(AnswerTable, OnlyTheScriptListCountsAsFetched)
{
    const AnswerCase& c = GetParam();
    // versao_bd is set to 100 so that version 130 is still due and its script gets stored.
    setRecorded(QStringLiteral("100"));
    std::optional<Json> answer;
    if (c.answer)
        answer = Json::parse(*c.answer);
    // The fetch function returns a copy of the captured answer, so every call hands back the same
    // result. The folder, program and limits come from the fixture.
    TScriptsAtualizacao s(db, [answer] { return answer; }, {folder, kPrograma, limites});

    EXPECT_EQ(s.BaixarSqlAtualizacao(), c.reads);
    EXPECT_EQ(filesIn(folder), c.files);
}

INSTANTIATE_TEST_SUITE_P(ScriptFetch, AnswerTable, ::testing::ValuesIn(kAnswerCases), RowName{});

// --- the service's answer as it arrives --------------------------------------------------

enum class Falha
{
    Nenhuma,
    ServicoFora,
    SemRespostaNoPrazo,
    ConexaoFechada,
    NaoAutorizado,
    ErroDoServico,
    ErroEmVoltaDeUmaResposta,
    CorpoCortado,
    JsonCortado,
    NaoJson,
};

struct ServiceCase
{
    std::string name;
    Falha falha;
};

void PrintTo(const ServiceCase& c, std::ostream* os)
{
    *os << c.name;
}

const ServiceCase kServiceCases[] = {
    {"ServiceDown", Falha::ServicoFora},
    {"NoAnswerInTime", Falha::SemRespostaNoPrazo},
    {"ConnectionClosed", Falha::ConexaoFechada},
    {"Unauthorized", Falha::NaoAutorizado},
    {"ServerError", Falha::ErroDoServico},
    {"ServerErrorAroundTheWholeAnswer", Falha::ErroEmVoltaDeUmaResposta},
    {"BodyCutOff", Falha::CorpoCortado},
    {"JsonCutOffInAWholeAnswer", Falha::JsonCortado},
    {"NotJson", Falha::NaoJson},
    {"OneThatReads", Falha::Nenhuma},
};

class ServiceTable : public ScriptsFixture, public ::testing::TestWithParam<ServiceCase>
{
protected:
    void SetUp() override
    {
        // The fake service holds the same version-130 script that a readable answer must deliver
        // as sql_130.sql.
        cloud.setRecords("sistema_integrado", Json::parse(std::string(R"([{"sii_idpk": 9817861,
            "sii_json_apoio": )") + kScriptDueNow + "}]"));
        cloud.start();
        // The variable is saved before it is pointed at the fake service, so TearDown can put it
        // back or unset it and later tests see the environment as it was.
        hadApiUrl_ = qEnvironmentVariableIsSet("ZELKORIA_API_URL");
        previousApiUrl_ = qgetenv("ZELKORIA_API_URL");
        qputenv("ZELKORIA_API_URL", QByteArray::fromStdString(cloud.baseUrl()));
        setRecorded(QStringLiteral("100"));
    }
    void TearDown() override
    {
        // The service stops before the variable is restored, whatever the case did to it.
        cloud.stop();
        if (hadApiUrl_)
            qputenv("ZELKORIA_API_URL", previousApiUrl_);
        else
            qunsetenv("ZELKORIA_API_URL");
    }

    void falhar(Falha falha)
    {
        const std::string rota = "SistemaIntegrado/Consultar";
        switch (falha) {
        case Falha::Nenhuma:
            break;
        case Falha::ServicoFora:
            cloud.stop();
            break;
        case Falha::SemRespostaNoPrazo:
            // Held for ever: the client's time-out ends it, whatever the machine's speed.
            cliente.setTimeoutOverride(1000);
            cloud.addFault(rota, fake::Fault::stall());
            break;
        case Falha::ConexaoFechada:
            cloud.addFault(rota, fake::Fault::closeConnection());
            break;
        case Falha::NaoAutorizado:
            cloud.addFault(rota, fake::Fault::unauthorized());
            break;
        case Falha::ErroDoServico:
            cloud.addFault(rota, fake::Fault::serverError());
            break;
        case Falha::ErroEmVoltaDeUmaResposta:
            // Here status 500 is set on an answer, so the status by itself has to make the fetch
            // fail.
            cloud.addFault(rota, fake::Fault::statusOnAnswer(500));
            break;
        case Falha::CorpoCortado:
            cloud.addFault(rota, fake::Fault::cutBody());
            break;
        case Falha::JsonCortado:
            // The body stops inside the script list, partway through a statement; the part before
            // the cut must not be read as a shorter list.
            cloud.addFault(rota,
                           fake::Fault::answer(R"({"status":"sucesso","registros":[{"sii_idpk":9817861,)"
                                               R"("sii_json_apoio":[{"versao":130,"sql":["insert)"));
            break;
        case Falha::NaoJson:
            // A success status with a body that is not JSON: the status alone must not count as
            // fetched.
            cloud.addFault(rota, fake::Fault::nonJson(200));
            break;
        }
    }

    fake::FakeCloud cloud;
    // The client under test. The scripts' fetch calls its GetSqlAtualizacao, so each fault reaches
    // the scripts through the client rather than as a prepared answer.
    sync::TSistemaIntegrado cliente{db, QString(), QStringLiteral("P")};

private:
    // Saved in SetUp. hadApiUrl_ tells an unset variable apart from one set to an empty value.
    QByteArray previousApiUrl_;
    bool hadApiUrl_ = false;
};

TEST_P(ServiceTable, OnlyAnAnswerThatReadsStoresTheScripts)
{
    const ServiceCase& c = GetParam();
    falhar(c.falha);
    TScriptsAtualizacao s(db, [this] { return cliente.GetSqlAtualizacao(); }, {folder, kPrograma, limites});

    const bool lida = s.BaixarSqlAtualizacao();

    // Only the Nenhuma case is expected to read. Every fault must leave the folder empty, so a
    // later start fetches the scripts again.
    const bool deveLer = c.falha == Falha::Nenhuma;
    EXPECT_EQ(lida, deveLer);
    EXPECT_EQ(filesIn(folder), deveLer ? QStringList{QStringLiteral("sql_130.sql")} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(ScriptFetch, ServiceTable, ::testing::ValuesIn(kServiceCases), RowName{});

// --- the update-done record --------------------------------------------------------------

class UpdateDone : public ScriptsFixture, public ::testing::Test
{
};

TEST_F(UpdateDone, OnlyARegularFileOfThatNameCounts)
{
    // The record of a finished update is a file named per program in the script folder.
    const QString record = folder + QStringLiteral("/atualizacao_%1.concluida").arg(kPrograma);
    // A directory of that exact name must not count as the update being done.
    ASSERT_TRUE(QDir().mkpath(record));
    EXPECT_FALSE(scripts().AtualizacaoConcluida());

    ASSERT_TRUE(QDir().rmdir(record));
    // Once the record is an empty regular file it counts; its contents are not needed.
    writeFile(record, {});
    EXPECT_TRUE(scripts().AtualizacaoConcluida());
}

} // namespace
} // namespace zk::test

// The error-log upload, the service clock and the file upload.
#include "core/base/clock.h"
#include "core/store/statement.h"
#include "sync/erro.h"
#include "sync/interno.h"
#include "sync_fixture.h"

#include <QFile>

namespace zk::test {
namespace {

// Rows are written straight into the hub's erro table; as the tests show, sincronizacao 1 marks a
// row waiting to be sent and 0 one already sent.
class ErroUploadTest : public SyncFixture
{
protected:
    void addRow(qint64 idpk, int sincronizacao, const QString& quando, const QString& conteudo)
    {
        hub->ConexaoWeb().execute(
            QStringLiteral("insert into erro (sincronizacao, err_idpk, err_origem, err_conteudo, "
                           "err_ultima_alteracao) values (:s, :id, 99, :c, :q)"),
            {{QStringLiteral("s"), sincronizacao},
             {QStringLiteral("id"), idpk},
             {QStringLiteral("c"), conteudo},
             {QStringLiteral("q"), quando}});
    }
    // The funcao member tells the rows apart in what the fake received.
    static QString record(const char* funcao)
    {
        return QString::fromStdString(
            Json{{"versao", "Versão (1.0.0.0)"}, {"funcao", funcao}, {"erro", "falhou"}}.dump());
    }
    // err_idpk -> sincronizacao of every row left
    std::map<qint64, int> rows()
    {
        std::map<qint64, int> out;
        Statement st(hub->ConexaoWeb(), QStringLiteral("select err_idpk, sincronizacao from erro"));
        while (st.step())
            out[st.columnInt64(0)] = static_cast<int>(st.columnInt64(1));
        return out;
    }
    // Joins the fixed day with a time, so today("08:01:00") puts that row one minute after the
    // default 08:00:00.
    QString today(const char* time = "08:00:00") const
    {
        return kToday.toString(QStringLiteral("yyyy-MM-dd ")) + QLatin1String(time);
    }
    QString yesterday() const { return kToday.addDays(-1).toString(QStringLiteral("yyyy-MM-dd 23:59:59")); }

    // The upload's "today" is the clock's, so the rows never straddle a
    // real midnight.
    static inline const QDate kToday{2026, 2, 5};
    // The clock stands one second after midnight, so yesterday()'s row, two seconds earlier, still
    // falls on an earlier day.
    ScopedClock clock_{QDateTime(kToday, QTime(0, 0, 1))};
};

// Traced: -1 (earlier day) and -2 (already sent) are removed unsent; -3, -4, -5 are sent in order;
// -3 and -5 become 0 and -4, refused, stays 1.
TEST_F(ErroUploadTest, OldAndSentRowsGoFirstThenTodaysRowsAreSentAndMarked)
{
    addRow(-1, 1, yesterday(), record("Ontem"));
    addRow(-2, 0, today(), record("JaEnviado"));
    addRow(-3, 1, today("08:01:00"), record("Primeiro"));
    addRow(-4, 1, today("08:02:00"), record("Segundo"));
    addRow(-5, 1, today("08:03:00"), record("Terceiro"));
    // after(1) lets the first request through, so the second one, Segundo's, is the one refused.
    cloud.addFault("Interno/Erro",
                   fake::Fault::answer(R"({"status":"erro","mensagem":"recusado"})").after(1));

    sync::RunResult r = hub->Erro().Post();
    EXPECT_FALSE(r); // one row was refused
    EXPECT_EQ(rows(), (std::map<qint64, int>{{-3, 0}, {-4, 1}, {-5, 0}}));

    auto received = cloud.receivedErrors();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0]["funcao"], "Primeiro");
    EXPECT_EQ(received[1]["funcao"], "Terceiro");

    auto requests = requestsTo("Interno/Erro");
    ASSERT_EQ(requests.size(), 3u);
    // Every upload is a POST with query origem=3, JSON headers and no Authorization header.
    for (const auto& req : requests) {
        EXPECT_EQ(req.method, "POST");
        EXPECT_EQ(req.path, "/api/v1/Interno/Erro");
        EXPECT_EQ(req.rawQuery, "origem=3");
        EXPECT_FALSE(req.header("Authorization"));
        EXPECT_EQ(req.header("Content-Type").value_or(""), "application/json");
        EXPECT_EQ(req.header("Accept").value_or(""), "application/json");
    }
    EXPECT_EQ(Json::parse(requests[0].body)["versao"], "Versão (1.0.0.0)"); // sent unchanged

    // the next upload drops the sent rows and sends the refused one again
    cloud.clearLog();
    // Now -3 and -5 (marked 0) are removed, and -4 is sent again in a single request and marked 0.
    EXPECT_TRUE(hub->Erro().Post());
    EXPECT_EQ(rows(), (std::map<qint64, int>{{-4, 0}}));
    EXPECT_EQ(requestsTo("Interno/Erro").size(), 1u);
}

TEST_F(ErroUploadTest, UnsentRowOfAnEarlierDayIsDroppedUnsent)
{
    addRow(-1, 1, yesterday(), record("Ontem"));
    EXPECT_TRUE(hub->Erro().Post());
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(ErroUploadTest, ContentThatIsNotJsonGoesWithoutBody)
{
    addRow(-1, 1, today(), QStringLiteral("{quebrado"));
    hub->Erro().Post();
    auto requests = requestsTo("Interno/Erro");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, "");
    EXPECT_EQ(rows(), (std::map<qint64, int>{{-1, 1}})); // the service refuses an empty record
}

// Signing in first gives a token to renew; with every answer unauthorized, the first row is tried,
// one re-login is made and the row is tried once more, then the upload stops with both rows
// unchanged.
TEST_F(ErroUploadTest, RejectedForeverIsBoundedAndKeepsTheRows)
{
    login();
    addRow(-1, 1, today(), record("A"));
    addRow(-2, 1, today(), record("B"));
    cloud.clearLog();
    cloud.addFault("Interno/Erro", fake::Fault::unauthorized().always());
    EXPECT_FALSE(hub->Erro().Post());
    EXPECT_EQ(requestsTo("Interno/Erro").size(), 2u); // the first row, once more after the new login
    EXPECT_EQ(requestsTo("Login/Logar").size(), 1u);
    EXPECT_EQ(rows(), (std::map<qint64, int>{{-1, 1}, {-2, 1}}));
}

TEST_F(ErroUploadTest, NoAnswerWithoutReloginProcedureEndsTheUpload)
{
    sync::TErro& erro = hub->Erro();
    // An empty procedure leaves no re-login, so the first closed connection ends the whole upload.
    erro.setReauthentication({});
    addRow(-1, 1, today(), record("A"));
    addRow(-2, 1, today(), record("B"));
    cloud.addFault("Interno/Erro", fake::Fault::closeConnection().always());
    EXPECT_FALSE(erro.Post());
    EXPECT_EQ(requestsTo("Interno/Erro").size(), 1u); // the second row does not wait its turn
    EXPECT_EQ(rows(), (std::map<qint64, int>{{-1, 1}, {-2, 1}}));
}

TEST_F(ErroUploadTest, NoServiceDuringTheReloginReachesTheCaller)
{
    login();
    addRow(-1, 1, today(), record("A"));
    // The service is gone after sign-in, so the re-login cannot reach it and LoginUnavailable
    // propagates out of Post; the row stays waiting.
    cloud.stop();
    EXPECT_THROW(hub->Erro().Post(), sync::LoginUnavailable);
    EXPECT_EQ(rows(), (std::map<qint64, int>{{-1, 1}}));
}

class InternoTest : public SyncFixture
{
};

TEST_F(InternoTest, ServiceClock)
{
    // The fake's clock string comes back unchanged in data_hora, from a plain GET with no query
    // and no Authorization.
    cloud.setClock("05/02/2026 14:30:00");
    auto answer = hub->Interno().ServidorDados();
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["data_hora"], "05/02/2026 14:30:00");
    auto r = requestsTo("Interno/ServidorDados").at(0);
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/api/v1/Interno/ServidorDados");
    EXPECT_EQ(r.rawQuery, "");
    EXPECT_EQ(r.header("Accept").value_or(""), "application/json");
    EXPECT_FALSE(r.header("Authorization"));
}

TEST_F(InternoTest, ClockFailures)
{
    login();
    cloud.clearLog();
    cloud.addFault("Interno/ServidorDados", fake::Fault::nonJson());
    EXPECT_FALSE(hub->Interno().ServidorDados());

    cloud.addFault("Interno/ServidorDados", fake::Fault::unauthorized().always());
    EXPECT_FALSE(hub->Interno().ServidorDados());
    // Three requests: the non-JSON one, then the unauthorized one and one retry after the single
    // re-login.
    EXPECT_EQ(requestsTo("Interno/ServidorDados").size(), 3u); // one, then one more after the new login
    EXPECT_EQ(requestsTo("Login/Logar").size(), 1u);
}

TEST_F(InternoTest, FileUpload)
{
    const QString file = path(QStringLiteral("etiqueta.pdf"));
    QByteArray bytes;
    // 300 bytes run through all 256 values and then 0 to 43 again, so the upload must carry
    // arbitrary binary data intact.
    for (int i = 0; i < 300; ++i)
        bytes.append(static_cast<char>(i % 256));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString url = hub->Interno().ArquivoGerarUrl(file, QStringLiteral("etiquetas"));
    EXPECT_EQ(url.toStdString(), cloud.baseUrl() + "/files/etiquetas/etiqueta.pdf");
    EXPECT_EQ(cloud.file("etiquetas/etiqueta.pdf").value_or(""), bytes.toStdString());

    auto r = requestsTo("Interno/ArquivoGerarUrl").at(0);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/api/v1/Interno/ArquivoGerarUrl");
    EXPECT_EQ(r.rawQuery, "");
    EXPECT_FALSE(r.header("Authorization"));
    EXPECT_EQ(r.header("Content-Type").value_or(""), "application/json");
    EXPECT_EQ(r.header("Accept").value_or(""), "application/json");
    Json body = Json::parse(r.body);
    // The body's members must be in exactly this order.
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"aws_bucket", "file_name", "file_base64"}));
    // 300 bytes become 400 base64 characters, more than one 76-character line, so a line break
    // must appear.
    EXPECT_NE(body["file_base64"].get<std::string>().find("\r\n"), std::string::npos); // 76-column lines
}

TEST_F(InternoTest, FileUploadFailures)
{
    // A missing file yields an empty string without any request being made.
    EXPECT_EQ(hub->Interno().ArquivoGerarUrl(path(QStringLiteral("nao-existe.pdf")), QStringLiteral("b")),
              QString());
    EXPECT_TRUE(cloud.requests().empty());

    const QString file = path(QStringLiteral("a.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("abc");
    f.close();

    login();
    cloud.clearLog();
    // The single unauthorized answer makes the upload run twice, and the retry names the temporary
    // bucket instead of the one asked for, which the returned URL reflects.
    cloud.addFault("Interno/ArquivoGerarUrl", fake::Fault::unauthorized());
    const QString url = hub->Interno().ArquivoGerarUrl(file, QStringLiteral("meu-bucket"));
    auto uploads = requestsTo("Interno/ArquivoGerarUrl");
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(Json::parse(uploads[1].body)["aws_bucket"], sync::TInterno::kBucketTemporario);
    EXPECT_TRUE(url.endsWith(QStringLiteral("/files/zelkoria-temporario/a.txt")));

    cloud.addFault("Interno/ArquivoGerarUrl", fake::Fault::nonJson());
    // A non-JSON answer yields an empty string.
    EXPECT_EQ(hub->Interno().ArquivoGerarUrl(file, QStringLiteral("b")), QString());
}

} // namespace
} // namespace zk::test

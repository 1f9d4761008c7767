#include "core/base/download.h"
#include "core/base/serviceaddress.h"
#include "support/loopback_server.h"
#include "support/temp_data_root.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using zk::test::LoopbackServer;
using zk::test::Route;

class DownloadTest : public zk::test::TempDataRoot
{
};

TEST_F(DownloadTest, SavesOnlySafeCompleteDownloads)
{
    LoopbackServer server;
    server.on("GET", "/t.fr3", Route::ok("<template/>"));
    server.on("GET", "/404", Route::withStatus(404, "missing"));
    server.on("GET", "/big", Route::ok(std::string(2000, 'z')));
    const QString folder = path("Relatorios/empresa");

    EXPECT_TRUE(zk::BaixarArquivo(server.url("/t.fr3"), "t.fr3", folder));
    QFile f(folder + "/t.fr3");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "<template/>");
    // No bearer token or other credential goes out with a download.
    EXPECT_FALSE(server.lastRequest().hasHeader("Authorization"));

    const struct
    {
        QString url;
        QString name;
        qint64 cap;
    } refused[] = {
        {server.url("/404"), "a.pdf", zk::kMaxDownloadBytes},
        {server.url("/big"), "b.pdf", 1000},
        {server.url("/t.fr3"), "../escape.fr3", zk::kMaxDownloadBytes},
        {server.url("/t.fr3"), "sub/x.fr3", zk::kMaxDownloadBytes},
        {"file:///etc/hostname", "c.txt", zk::kMaxDownloadBytes},
        {"ftp://127.0.0.1/x", "d.txt", zk::kMaxDownloadBytes},
    };
    for (const auto& r : refused) {
        const auto result = zk::baixarArquivoDetalhado(r.url, r.name, folder, r.cap);
        EXPECT_FALSE(result.ok) << r.url.toStdString() << " " << r.name.toStdString();
        EXPECT_FALSE(result.error.isEmpty());
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"t.fr3"});
    EXPECT_FALSE(QFile::exists(path("Relatorios/escape.fr3")));
    EXPECT_EQ(zk::baixarArquivoDetalhado(server.url("/404"), "a.pdf", folder).status, 404);
}

TEST(ServiceAddressTest, OverrideAcceptsHttpsOrLoopbackHttpOnly)
{
    const struct
    {
        const char* url;
        bool accepted;
    } cases[] = {
        {"https://api.example.com", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.1.2.3", true},
        {"http://localhost:1", true},
        {"http://[::1]:80", true},
        {"http://10.0.0.1", false},
        {"http://api.example.com", false},
        {"ftp://127.0.0.1", false},
        {"file:///x", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zk::enderecoServicoAceito(c.url), c.accepted) << c.url;

    qputenv("ZELKORIA_API_URL", "http://127.0.0.1:5555/");
    EXPECT_EQ(zk::enderecoBaseServico(), "http://127.0.0.1:5555");
    qputenv("ZELKORIA_API_URL", "http://evil.example.com");
    EXPECT_TRUE(zk::enderecoBaseServico().startsWith("https://"));
    qunsetenv("ZELKORIA_API_URL");
    EXPECT_TRUE(zk::enderecoBaseServico().startsWith("https://"));
    EXPECT_NE(zk::enderecoBaseServico("S"), zk::enderecoBaseServico());
}

} // namespace

/*
 * Tests for CacheArquivos, which downloads report templates and label pictures from a local HTTP
 * server into folders under the temporary data root and hands back the cached path. The fixture
 * pairs a LoopbackServer, a recorder of screen calls and an online flag that the cache reads
 * through its constructor callback. The tests cover the blocking PegarCaminhoRelatorio, the
 * background BaixarECarregarRelatorio, whose load arrives later through the main thread's events,
 * loading with removal of failed downloaded copies, and picture previews. Each failure must end in
 * "" or a skipped load, with at most one log entry and no file left in the cache or anywhere else.
 */
#include "core/base/errorsink.h"
#include "core/base/mythread.h"
#include "core/base/text.h"
#include "core/session/cachearquivos.h"
#include "support/event_wait.h"
#include "support/file_contents.h"
#include "support/loopback_server.h"
#include "support/recording_screen_services.h"
#include "support/temp_data_root.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

using zk::test::readFile;

using zk::CacheArquivos;
using zk::test::LoopbackServer;
using zk::test::Route;

// Creates the parent folders first, so tests can plant files in cache folders that do not exist
// yet; Truncate replaces any earlier content.
void writeAll(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A report stand-in: a file whose text begins with "BAD" is not a template.
struct FakeTemplate : zk::ITemplateTarget
{
    // Counts only loads that succeeded; a load that throws leaves both this and content unchanged.
    std::atomic<int> loads{0};
    QByteArray content;
    void loadFromFile(const QString& path) override
    {
        const QByteArray data = readFile(path);
        // An empty file or one starting with "BAD" throws, which is how tests make a copy fail to
        // load.
        if (data.isEmpty() || data.startsWith("BAD"))
            throw std::runtime_error("não é um modelo");
        content = data;
        ++loads;
    }
};

class CacheArquivosTest : public zk::test::TempDataRoot
{
protected:
    LoopbackServer server;
    zk::test::RecordingScreenServices screens;
    bool online = true;
    // The callback reads online at each call, so a test can switch the cache offline after
    // construction. Members are destroyed in reverse order, so cache goes before the server and
    // the screen recorder.
    CacheArquivos cache{[this]() {
        return online;
    }};

    // Lists only the plain and hidden files directly inside the folder, so a leftover partial or
    // temporary file from a download shows up in the checks.
    QStringList filesUnder(const QString& relative) const
    {
        QStringList out;
        QDir dir(path(relative));
        for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Hidden))
            out << fi.fileName();
        return out;
    }
    // Everything in the data root, to show nothing landed elsewhere.
    QStringList allFiles() const
    {
        QStringList out;
        // Recurses into each subfolder and records each file's path with the root prefix cut off,
        // so the list compares with plain relative names.
        std::function<void(const QString&)> walk = [&](const QString& folder) {
            for (const QFileInfo& fi :
                 QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
                if (fi.isDir())
                    walk(fi.absoluteFilePath());
                else
                    out << fi.absoluteFilePath().mid(root().size());
            }
        };
        walk(root());
        return out;
    }
};

TEST(NomeArquivoDaUrlTest, Table)
{
    struct Case
    {
        const char* url;
        const char* name;
    };
    for (const Case& c : std::vector<Case>{{"http://h/a/b.fr3", "b.fr3"},
                                           {"http://h/a/b.fr3?x=1", "b.fr3?x=1"},
                                           {"http://h/..", ".."},
                                           {"https://h/a/", ""},
                                           {"urn:x:y.svg", "y.svg"},
                                           {"", ""}}) {
        EXPECT_EQ(zk::NomeArquivoDaUrl(c.url), c.name) << c.url;
    }
}

TEST_F(CacheArquivosTest, DownloadsOnceThenUsesTheCachedFile)
{
    server.on("GET", "/t/etiqueta.fr3", Route::ok("<report v1/>", "application/octet-stream"));
    const QString url = server.url("/t/etiqueta.fr3");
    // On the first call the file is fetched and stored as rel/<name>, and the waiting message
    // names the file without its extension.
    const QString got = cache.PegarCaminhoRelatorio(url, "etiqueta.fr3");
    EXPECT_EQ(got, path("rel/etiqueta.fr3"));
    EXPECT_EQ(readFile(got), "<report v1/>");
    EXPECT_EQ(screens.callsOf("ExibirAguardando").size(), 1u);
    EXPECT_EQ(screens.callsOf("ExibirAguardando")[0].args.value(0), "Baixando etiqueta... Aguarde!");
    // The overlay is already closed when the call returns.
    EXPECT_FALSE(screens.overlayShown());

    // The service changed it: the cached copy is still used, nothing asked.
    server.on("GET", "/t/etiqueta.fr3", Route::ok("<report v2/>", "application/octet-stream"));
    screens.clear();
    EXPECT_EQ(cache.PegarCaminhoRelatorio(url, "etiqueta.fr3"), got);
    // Still one request: once the file is cached, the cache does not ask the server again, even
    // though the server's content changed.
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_TRUE(screens.calls().empty());
    // No bearer token goes out with a file download.
    EXPECT_FALSE(server.lastRequest().hasHeader("Authorization") &&
                 !server.lastRequest().header("Authorization").empty());
}

TEST_F(CacheArquivosTest, BadAddressesAndAnswersLeaveNothingBehind)
{
    writeAll(path("segredo.txt"), "nao sair daqui");
    server.on("GET", "/erro.fr3", Route::withStatus(404, "<html>Not found</html>"));
    server.on("GET", "/falha.fr3", Route::withStatus(500, "oops"));
    server.on("GET", "/loop.fr3", Route::redirect(302, "/loop.fr3"));
    server.on("GET", "/para-arquivo.fr3",
              Route::redirect(302, "file://" + path("segredo.txt").toStdString()));
    server.on("GET", "/grande.fr3", Route::ok(std::string(64 * 1024, 'x'), "application/octet-stream"));
    auto truncated = Route::ok(std::string(4096, 't'), "application/octet-stream");
    truncated.fault = Route::Fault::TruncatedBody;
    server.on("GET", "/cortado.fr3", truncated);
    // With both limits at 16 KiB, the 64 KiB answer counts as over the cap.
    cache.setLimits(16 * 1024, 16 * 1024);

    struct Case
    {
        const char* name;
        QString url;
        QString fileName;
        bool logged; // an empty address or name is no request: nothing to report
    };
    const std::vector<Case> cases = {
        {"error page", server.url("/erro.fr3"), "erro.fr3", true},
        {"server error", server.url("/falha.fr3"), "falha.fr3", true},
        {"redirect loop", server.url("/loop.fr3"), "loop.fr3", true},
        {"redirect to a local file", server.url("/para-arquivo.fr3"), "para-arquivo.fr3", true},
        {"body over the cap", server.url("/grande.fr3"), "grande.fr3", true},
        {"truncated body", server.url("/cortado.fr3"), "cortado.fr3", true},
        {"file address", "file://" + path("segredo.txt"), "segredo.txt", true},
        {"ftp address", "ftp://127.0.0.1/x.fr3", "x.fr3", true},
        {"name leaving the folder", server.url("/erro.fr3"), "..", true},
        {"name with a separator", server.url("/erro.fr3"), "../segredo2.txt", true},
        {"empty address", "", "a.fr3", false},
        {"blank name", server.url("/erro.fr3"), "  ", false},
    };
    QStringList logged;
    std::mutex loggedMutex;
    zk::setErrorSink([&](const QString& message, const QString&, const QString&) {
        std::lock_guard lock(loggedMutex);
        logged << message;
    });
    // The sink captures locals by reference, so it is reset in a destructor that also runs when a
    // failed ASSERT leaves the test early.
    struct RestoreSink
    {
        ~RestoreSink() { zk::setErrorSink({}); }
    } restoreSink;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(loggedMutex);
            logged.clear();
        }
        EXPECT_EQ(cache.PegarCaminhoRelatorio(c.url, c.fileName), "");
        EXPECT_FALSE(screens.overlayShown());
        std::lock_guard lock(loggedMutex);
        EXPECT_EQ(!logged.isEmpty(), c.logged) << logged.join(" | ").toStdString();
        // The log says which address or name it was about.
        if (c.logged && !logged.isEmpty()) {
            EXPECT_TRUE(
                logged.front().contains(c.fileName == ".." || c.fileName.contains('/') ? c.fileName : c.url))
                << logged.front().toStdString();
        }
    }
    EXPECT_TRUE(filesUnder("rel").isEmpty()) << filesUnder("rel").join(",").toStdString();
    EXPECT_EQ(allFiles(), QStringList{"segredo.txt"});
}

TEST_F(CacheArquivosTest, OfflineShowsAndHidesTheOverlayAndAsksNothing)
{
    // Offline, the overlay is still shown and closed once, but no request reaches the server.
    online = false;
    server.on("GET", "/a.fr3", Route::ok("x"));
    EXPECT_EQ(cache.PegarCaminhoRelatorio(server.url("/a.fr3"), "a.fr3"), "");
    EXPECT_EQ(screens.callsOf("ExibirAguardando").size(), 1u);
    EXPECT_EQ(screens.callsOf("FecharAguardando").size(), 1u);
    EXPECT_EQ(server.requestCount(), 0u);

    auto report = std::make_shared<FakeTemplate>();
    cache.BaixarECarregarRelatorio(server.url("/a.fr3"), "a.fr3", report);
    // WaitForAll lets background threads end, and processEvents then runs whatever they queued for
    // the main thread, so a load that should not happen would show here.
    zk::TMyThread::WaitForAll(zk::test::kEventWaitMs);
    QCoreApplication::processEvents();
    EXPECT_EQ(report->loads, 0);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(CacheArquivosTest, BackgroundLoadHappensLaterOnTheMainThread)
{
    server.on("GET", "/m.fr3", Route::ok("<report/>", "application/octet-stream"));
    auto report = std::make_shared<FakeTemplate>();
    cache.BaixarECarregarRelatorio(server.url("/m.fr3"), "m.fr3", report);
    // The call returns before the download ends. serveEventsUntil then pumps events until the
    // queued load has run.
    EXPECT_EQ(report->loads, 0); // returned before the template arrived
    ASSERT_TRUE(zk::test::serveEventsUntil([&] { return report->loads.load() == 1; }));
    EXPECT_EQ(report->content, "<report/>");

    // Cached now: loaded at once, in this call.
    auto second = std::make_shared<FakeTemplate>();
    cache.BaixarECarregarRelatorio(server.url("/m.fr3"), "m.fr3", second);
    // The file is cached now, so the load happens inside the call itself.
    EXPECT_EQ(second->loads, 0 + 1);
}

TEST_F(CacheArquivosTest, TargetGoneBeforeTheDownloadEndsIsLeftAlone)
{
    auto slow = Route::ok("<report/>", "application/octet-stream");
    // The 300 ms delay lets the test drop its only reference before the download ends.
    slow.delayMs = 300;
    server.on("GET", "/lento.fr3", slow);
    auto report = std::make_shared<FakeTemplate>();
    std::weak_ptr<FakeTemplate> watch = report;
    cache.BaixarECarregarRelatorio(server.url("/lento.fr3"), "lento.fr3", report);
    report.reset();
    ASSERT_TRUE(zk::test::serveEventsUntil([&] { return QFileInfo::exists(path("rel/lento.fr3")); }));
    zk::TMyThread::WaitForAll(zk::test::kEventWaitMs);
    QCoreApplication::processEvents();
    // Expired means the cache kept no owning reference during the download and did not bring the
    // target back to load it.
    EXPECT_TRUE(watch.expired());
}

TEST_F(CacheArquivosTest, OnlyDownloadedCopiesThatFailToLoadAreRemoved)
{
    writeAll(path("rel/baixado.fr3"), "BAD download");
    writeAll(path("rel/12345.fr3"), "BAD custom");
    writeAll(path("meus/modelo.fr3"), "BAD outside");
    writeAll(path("rel/bom.fr3"), "<report/>");
    // Only rel/12345.fr3 counts as a custom copy, which must survive a failed load.
    cache.setCustomCopyCheck([this](const QString& p) { return p == path("rel/12345.fr3"); });

    FakeTemplate report;
    // A downloaded copy in rel that fails to load is deleted. The custom copy, a file outside rel
    // and a missing file are left alone, and none of the calls throws.
    for (const char* file : {"rel/baixado.fr3", "rel/12345.fr3", "meus/modelo.fr3", "rel/nao-existe.fr3"})
        cache.CarregarRelatorio(path(file), &report);
    EXPECT_EQ(report.loads, 0);
    EXPECT_FALSE(QFileInfo::exists(path("rel/baixado.fr3")));
    EXPECT_TRUE(QFileInfo::exists(path("rel/12345.fr3")));
    EXPECT_TRUE(QFileInfo::exists(path("meus/modelo.fr3")));

    cache.CarregarRelatorio(path("rel/bom.fr3"), nullptr); // no target: nothing
    cache.CarregarRelatorio(path("rel/bom.fr3"), &report);
    EXPECT_EQ(report.loads, 1);

    // A link inside the cache pointing at a user's file is not "inside".
    writeAll(path("docs/importante.fr3"), "BAD but mine");
    // The link's target lies outside rel, so the failing file it points at must be kept.
    ASSERT_TRUE(QFile::link(path("docs/importante.fr3"), path("rel/link.fr3")));
    cache.CarregarRelatorio(path("rel/link.fr3"), &report);
    EXPECT_TRUE(QFileInfo::exists(path("docs/importante.fr3")));
}

TEST_F(CacheArquivosTest, ErrorPageDownloadedInTheBackgroundNeverReachesTheReport)
{
    // The 404 body starts with "BAD", so an error page that was saved and loaded would throw in
    // FakeTemplate. The test checks that the page is neither loaded nor kept.
    server.on("GET", "/erro.fr3", Route::withStatus(404, "BAD page"));
    auto report = std::make_shared<FakeTemplate>();
    cache.BaixarECarregarRelatorio(server.url("/erro.fr3"), "erro.fr3", report);
    ASSERT_TRUE(zk::TMyThread::WaitForAll(zk::test::kEventWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(report->loads, 0);
    EXPECT_TRUE(filesUnder("rel").isEmpty());
}

TEST_F(CacheArquivosTest, PicturesPreviewThatFailsIsRemovedLogoStays)
{
    server.on("GET", "/img/logo.png", Route::ok("not a png", "image/png"));
    server.on("GET", "/svg/modelo.svg", Route::ok("not svg", "image/svg+xml"));
    std::atomic<int> logoCalls{0};
    std::atomic<int> svgCalls{0};
    // Builds a callback that counts its call and then throws, as if the downloaded picture could
    // not be used.
    auto failing = [](std::atomic<int>& calls) {
        return [&calls](const QString&) {
            ++calls;
            throw std::runtime_error("inválido");
        };
    };
    cache.carregarImagemEmpresa(server.url("/img/logo.png"), failing(logoCalls));
    cache.carregarSvgEtiqueta(server.url("/svg/modelo.svg"), failing(svgCalls));
    ASSERT_TRUE(zk::test::serveEventsUntil([&] { return logoCalls.load() == 1 && svgCalls.load() == 1; }));
    // A company logo that fails is kept, while a label SVG preview that fails is deleted.
    EXPECT_TRUE(QFileInfo::exists(path("ImagensEtiquetas/empresa/logo.png")));
    EXPECT_FALSE(QFileInfo::exists(path("SvgEtiquetas/modelo.svg")));

    // A cached preview that cannot be used goes too (no exception to the caller).
    writeAll(path("SvgEtiquetas/velho.svg"), "x");
    // The SVG is already cached, so the callback runs and fails inside the call. The cache
    // swallows the exception and deletes the file.
    EXPECT_NO_THROW(cache.carregarSvgEtiqueta(server.url("/svg/velho.svg"), failing(svgCalls)));
    EXPECT_FALSE(QFileInfo::exists(path("SvgEtiquetas/velho.svg")));

    QString used;
    cache.carregarImagemEmpresa(server.url("/img/logo.png"), [&](const QString& p) { used = p; });
    EXPECT_EQ(used, path("ImagensEtiquetas/empresa/logo.png")); // cached: at once
    // A blank address never calls back.
    cache.carregarImagemEmpresa("   ", [&](const QString&) { FAIL(); });
}

TEST_F(CacheArquivosTest, ParallelRequestsForOneFileGiveOneWholeFile)
{
    // 200 KiB and a 100 ms delay keep the download running while all four threads ask for the same
    // file.
    auto slow = Route::ok(std::string(200 * 1024, 'r'), "application/octet-stream");
    slow.delayMs = 100;
    server.on("GET", "/par.fr3", slow);
    const QString url = server.url("/par.fr3");
    std::vector<std::thread> threads;
    std::vector<QString> results(4);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i]() { results[i] = cache.PegarCaminhoRelatorio(url, "par.fr3"); });
    for (auto& t : threads)
        t.join();
    for (const QString& r : results)
        EXPECT_EQ(r, path("rel/par.fr3"));
    // Full size, a single request and a single file in rel show that the threads shared one
    // download and left no partial or temporary file.
    EXPECT_EQ(readFile(path("rel/par.fr3")).size(), 200 * 1024);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(filesUnder("rel"), QStringList{"par.fr3"});
}

} // namespace

// The whole program as a shop owner meets it, on a display of the test's own:
// the real executable against the fake service (in this process, seeded with
// the sample company). A second start hands over to the running one, which
// ends on SIGTERM. Each screen reached is photographed into the test's own
// output folder (<build>/tests/e2e/output/<test name>).
#include "bounded_wait.h"
#include "fake_cloud.h"
#include "program_process.h"
#include "readonly_database.h"
#include "virtual_display.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace zk::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kWindowTitle = "Zelkória Impressão";
constexpr const char* kBoxTitle = "Informação";

class ProgramEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        for (const char* sub : {"data", "config", "home", "cache", "run"})
            ASSERT_TRUE(QDir().mkpath(path(sub)));
        ::chmod(QFile::encodeName(path("run")).constData(), 0700);
        // Only this run's pictures and program output: nothing stale from an
        // earlier run can pass for a screen this run reached.
        output_ = QStringLiteral(ZK_E2E_OUTPUT "/") +
                  QLatin1String(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir(output_).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(output_));
        try {
            display_ = std::make_unique<VirtualDisplay>();
            seedService();
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
    }

    void TearDown() override
    {
        if (HasFailure()) {
            for (const auto& p : programs_)
                std::cout << p->output() << "\n";
            std::cout << "--- requests the fake service received\n" << requestLog();
            std::cout << "--- the program's error log\n"
                      << readTexts(databaseFile(),
                                   QStringLiteral("select err_conteudo from erro order by err_idpk"))
                             .join(QLatin1Char('\n'))
                             .toStdString()
                      << std::endl;
        }
        programs_.clear(); // kills what a failed step left running
        cloud_.stop();
    }

    QString path(const char* sub) const { return dir_.path() + QLatin1Char('/') + QLatin1String(sub); }
    QString databaseFile() const { return path("data") + QStringLiteral("/DatabaseEtiquetas/database.db"); }

    // The sample company, its settings looking for documents every 2 s so that
    // a new sale prints within a few seconds.
    void seedService()
    {
        cloud_.setRequestCap(0); // the program runs for a while: no loop guard
        cloud_.loadDirectory(ZK_FAKECLOUD_SAMPLE_DIR);
        fake::Json settings = cloud_.records("sistema_integrado_parametro");
        for (auto& row : settings)
            row["sip_dados"][0]["configuracoes"][0]["impressao_automatica"]["tempo_busca_documentos"] = "2";
        cloud_.setRecords("sistema_integrado_parametro", settings);
        cloud_.start();
    }

    QProcessEnvironment programEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment(); // CUPS_SERVER: the private queue
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display_->name());
        env.insert("ZELKORIA_DATA_DIR", path("data"));
        env.insert("ZELKORIA_API_URL", QString::fromStdString(cloud_.baseUrl()));
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("XDG_RUNTIME_DIR", path("run"));
        env.insert("XDG_CACHE_HOME", path("cache"));
        env.insert("HOME", path("home"));
        // No credential service: the program keeps the credentials in its
        // encrypted file, inside this test's folders, and never reaches the
        // session bus of whoever runs the tests.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path("run") + "/no-bus");
        return env;
    }

    ProgramProcess& startProgram(const char* label)
    {
        programs_.push_back(std::make_unique<ProgramProcess>(QStringLiteral(ZK_PROGRAM), programEnvironment(),
                                                             output_ + QStringLiteral("/program-") + label));
        return *programs_.back();
    }

    // The screen now, kept as <output>/e2e-<name>.png.
    QImage photograph(const char* name) const
    {
        return display_->photograph(output_ + QStringLiteral("/e2e-") + QLatin1String(name) +
                                    QStringLiteral(".png"));
    }

    ::testing::AssertionResult windowShown(const char* title, QString* id = nullptr) const
    {
        return waitUntil(std::string("the window titled \"") + title + "\" on " +
                             display_->name().toStdString(),
                         60s, [&] {
                             const QStringList ids = display_->visibleWindowsTitled(QString::fromUtf8(title));
                             if (!ids.isEmpty() && id)
                                 *id = ids.first();
                             return !ids.isEmpty();
                         });
    }

    std::string requestLog() const
    {
        std::string log;
        for (const auto& r : cloud_.requests())
            log += r.method + " " + r.path + (r.rawQuery.empty() ? "" : "?" + r.rawQuery) + "\n";
        return log;
    }

    // --- the steps ----------------------------------------------------------

    void secondStartHandsOver()
    {
        ProgramProcess& second = startProgram("handover");
        ASSERT_TRUE(second.started());
        QString box;
        ASSERT_TRUE(windowShown(kBoxTitle, &box));
        photograph("already-open");
        ASSERT_TRUE(display_->focus(box));
        ASSERT_TRUE(display_->key("Return"));
        EXPECT_TRUE(second.endsWith(0, 30s));
        EXPECT_TRUE(waitUntil("the \"Informação\" box closed", 30s, [&] {
            return display_->visibleWindowsTitled(QString::fromUtf8(kBoxTitle)).isEmpty();
        }));
    }

    QTemporaryDir dir_;
    QString output_;
    std::unique_ptr<VirtualDisplay> display_;
    fake::FakeCloud cloud_;
    std::vector<std::unique_ptr<ProgramProcess>> programs_;
};

TEST_F(ProgramEndToEnd, ASecondStartHandsOverToTheRunningWindowAndEndsOnceItsBoxIsClosed)
{
    ProgramProcess& running = startProgram("running");
    ASSERT_TRUE(running.started());
    ASSERT_TRUE(windowShown(kWindowTitle));
    ASSERT_NO_FATAL_FAILURE(secondStartHandsOver());
    EXPECT_TRUE(running.terminateWith(0, 60s));
}

} // namespace
} // namespace zk::test

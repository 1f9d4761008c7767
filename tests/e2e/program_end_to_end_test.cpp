// The whole program as a shop owner meets it, on a display of the test's own:
// the real executable against the fake service (in this process, seeded with
// the sample company), printing on a private print queue. It signs in by
// typing into the window, synchronizes, prints a new sale, starts again
// without a sign-in and ends on SIGTERM; a second start hands over to the
// running one. Each screen reached is photographed into the test's own output
// folder (<build>/tests/e2e/output/<test name>).
#include "bounded_wait.h"
#include "cups_fixture.h"
#include "fake_cloud.h"
#include "program_process.h"
#include "readonly_database.h"
#include "report_test_support.h"
#include "support/event_wait.h"
#include "support/named_rows.h"
#include "support/small_disk.h"
#include "virtual_display.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <sys/stat.h>

namespace zk::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kWindowTitle = "Zelkória Impressão";
constexpr const char* kBoxTitle = "Informação";
constexpr const char* kEmail = "demo@zelkoria.test";
constexpr const char* kPassword = "demo1234";
constexpr long long kCompany = 1; // the sample user's default company
// The sign-in screen's "Acessar" button (160 x 40) in the screens' button
// blue: no screen before it draws this colour, so seeing it means the
// sign-in screen is up and its e-mail field has the focus.
constexpr QRgb kButtonBlue = qRgb(0x00, 0xAC, 0xFA);
constexpr int kSignInButtonPixels = 4000;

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
            cups_ = std::make_unique<PrivateCups>();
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
        // No update store: a closed port on this machine, never the vendor's.
        env.insert("ZELKORIA_UPDATE_URL", "http://127.0.0.1:9");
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
                         kEventWait, [&] {
                             const QStringList ids = display_->visibleWindowsTitled(QString::fromUtf8(title));
                             if (!ids.isEmpty() && id)
                                 *id = ids.first();
                             return !ids.isEmpty();
                         });
    }

    std::optional<long long> scalar(const char* sql) const
    {
        return readInteger(databaseFile(), QString::fromUtf8(sql));
    }

    // Requests of company `kCompany` that asked for what changed since a
    // moment: the incremental synchronization.
    int incrementalRequests() const
    {
        int n = 0;
        for (const auto& r : cloud_.requests())
            if (r.param("ultima_alteracao") && r.param("empresa_idpk") == std::to_string(kCompany))
                ++n;
        return n;
    }

    // Each cycle of the document search starts by asking what changed.
    int cyclesBegun() const
    {
        return static_cast<int>(cloud_.requestsTo("UltimaAlteracao/Consultar").size());
    }

    std::string requestLog() const
    {
        std::string log;
        for (const auto& r : cloud_.requests())
            log += r.method + " " + r.path + (r.rawQuery.empty() ? "" : "?" + r.rawQuery) + "\n";
        return log;
    }

    // A sale of the sample company, changed a few minutes from now: newer
    // than the moment the program switched its document search on, whenever
    // in this run that happened.
    fake::Json newSale() const
    {
        fake::Json sale = cloud_.records("venda").at(0);
        const QString when =
            QDateTime::currentDateTime().addSecs(300).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        sale["ven_idpk"] = 9001;
        sale["ven_numero"] = 9001;
        sale["ven_tipo"] = "venda";
        sale["ven_cliente_nome"] = "Joana Prado";
        sale["ven_ultima_alteracao"] = when.toStdString();
        sale["ven_data_venda"] = when.toStdString();
        sale["_marcadores"] = fake::Json::array();
        for (auto& item : sale["itens"])
            item["vei_venda_idpk"] = 9001;
        return sale;
    }

    // --- the steps ----------------------------------------------------------

    void signInByTyping(ProgramProcess& program)
    {
        ASSERT_TRUE(program.started());
        QString window;
        ASSERT_TRUE(windowShown(kWindowTitle, &window));
        photograph("splash"); // the first screen the window opens with
        int bluePixels = 0;
        ASSERT_TRUE(waitUntil(
            "the sign-in screen (its \"Acessar\" button)", kEventWait,
            [&] {
                bluePixels = countPixels(photograph("signin"), kButtonBlue);
                return bluePixels >= kSignInButtonPixels;
            },
            [&] {
                return std::to_string(bluePixels) + " pixels of the button's blue in " +
                       output_.toStdString() + "/e2e-signin.png";
            }));
        ASSERT_TRUE(display_->focus(window));
        ASSERT_TRUE(display_->type(kEmail));
        ASSERT_TRUE(display_->key("Return")); // to the password field
        ASSERT_TRUE(display_->type(kPassword));
        ASSERT_TRUE(display_->key("Return")); // "Acessar"
    }

    void waitForFirstSynchronization()
    {
        ASSERT_TRUE(waitUntil("the first synchronization of company 1 (config.data_ultima_sincronizacao in " +
                                  databaseFile().toStdString() + ")",
                              kEventWait, [&] {
                                  return scalar("select count(*) from config where empresa_idpk = 1 and "
                                                "data_ultima_sincronizacao is not null")
                                             .value_or(0) > 0;
                              }));
        EXPECT_EQ(
            scalar("select count(*) from usuario_logado where aberto = 1 and email = 'demo@zelkoria.test'"),
            1);
        EXPECT_GT(scalar("select count(*) from produto").value_or(0), 0);
    }

    void newSaleIsPrinted()
    {
        cloud_.addRecord("venda", newSale());
        ASSERT_TRUE(waitUntil(
            "sale 9001 printed on the queue \"ZK_PDF\"", kEventWait,
            [&] { return !cups_->trabalhos().isEmpty(); },
            [&] {
                return "print queue rows: " +
                       std::to_string(scalar("select count(*) from fila_impressao").value_or(-1)) +
                       ", of sale 9001 in state " +
                       std::to_string(
                           scalar("select imp_status from fila_impressao where doc_numero = '9001'")
                               .value_or(-1));
            }));
        photograph("printed");
        const QString job = cups_->trabalhos().first();
        const QString text = pdfText(job);
        EXPECT_TRUE(text.contains(QStringLiteral("VENDA N. 9001"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Joana Prado"))) << text.toStdString();
        EXPECT_EQ(cups_->titulo(job), QStringLiteral("venda 9001"));
        ASSERT_TRUE(waitUntil("sale 9001 marked printed (state 3) in the print queue", kEventWait, [&] {
            return scalar("select imp_status from fila_impressao where doc_numero = '9001'") == 3;
        }));
        // Cycles never overlap: once two more have begun, one whole cycle ran
        // after the print, and it must not have printed the sale again.
        const int cyclesSoFar = cyclesBegun();
        ASSERT_TRUE(waitUntil("two more document-search cycles", kEventWait,
                              [&] { return cyclesBegun() >= cyclesSoFar + 2; }));
        EXPECT_EQ(cups_->trabalhos().size(), 1);
    }

    void nextStartOpensTheCompanyWithoutSignIn()
    {
        cloud_.clearLog();
        ProgramProcess& program = startProgram("second-run");
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(windowShown(kWindowTitle));
        ASSERT_TRUE(waitUntil("the incremental synchronization of company 1 after the restart", kEventWait,
                              [&] { return incrementalRequests() > 0; }));
        // Nothing was typed: the stored user opened the stored company.
        EXPECT_EQ(scalar("select count(*) from usuario_logado where aberto = 1"), 1);
        // No credential service here: the encrypted file took over, which is
        // noted once for the device and never written as a failure to upload.
        EXPECT_EQ(scalar("select count(*) from erro where err_conteudo like '%SecretStoreUnavailable%'"), 0);
        EXPECT_TRUE(QFile::exists(path("data") + QStringLiteral("/credenciais.aviso")));
        photograph("restarted");
    }

    void secondStartHandsOver()
    {
        ProgramProcess& second = startProgram("handover");
        ASSERT_TRUE(second.started());
        QString box;
        ASSERT_TRUE(windowShown(kBoxTitle, &box));
        photograph("already-open");
        ASSERT_TRUE(display_->focus(box));
        ASSERT_TRUE(display_->key("Return"));
        EXPECT_TRUE(second.endsWith(0, kEventWait));
        EXPECT_TRUE(waitUntil("the \"Informação\" box closed", kEventWait, [&] {
            return display_->visibleWindowsTitled(QString::fromUtf8(kBoxTitle)).isEmpty();
        }));
    }

    QTemporaryDir dir_;
    QString output_;
    std::unique_ptr<PrivateCups> cups_;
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
    EXPECT_TRUE(running.terminateWith(0, kEventWait));
}

TEST_F(ProgramEndToEnd, SignsInByTypingPrintsANewSaleAndTheNextStartOpensTheCompanyWithoutSignIn)
{
    ProgramProcess& first = startProgram("first-run");
    ASSERT_NO_FATAL_FAILURE(signInByTyping(first));
    ASSERT_NO_FATAL_FAILURE(waitForFirstSynchronization());
    photograph("first-sync");
    ASSERT_NO_FATAL_FAILURE(newSaleIsPrinted());
    ASSERT_TRUE(first.terminateWith(0, kEventWait));

    ASSERT_NO_FATAL_FAILURE(nextStartOpensTheCompanyWithoutSignIn());
    EXPECT_TRUE(programs_.back()->terminateWith(0, kEventWait));
}

// A start on a data folder whose disk is full: a box says so and, once it
// is closed, the program ends with its own code, not an abort.
struct FullDiskStartCase
{
    std::string name;
    qint64 bytesLeft;
};
void PrintTo(const FullDiskStartCase& c, std::ostream* os)
{
    *os << c.name;
}

class FullDiskStart : public ProgramEndToEnd, public ::testing::WithParamInterface<FullDiskStartCase>
{
};

TEST_P(FullDiskStart, SaysSoInABoxAndEndsOnceItIsClosed)
{
    SmallDisk disk(path("data"));
    if (!disk.mounted())
        GTEST_SKIP() << "no disk of its own here: " << disk.refusal().toStdString();
    ASSERT_TRUE(disk.fillLeaving(GetParam().bytesLeft));
    ProgramProcess& program = startProgram("full-disk");
    ASSERT_TRUE(program.started());
    // The box; an end without one (an abort) fails at once: with its box
    // up, the program only ends once the box is closed.
    QStringList boxes;
    ASSERT_TRUE(waitUntil("the box \"Erro\" or the program's end", kEventWait, [&] {
        boxes = display_->visibleWindowsTitled(QStringLiteral("Erro"));
        return !boxes.isEmpty() || !program.running();
    }));
    ASSERT_FALSE(boxes.isEmpty()) << "the program ended without a box\n" << program.output();
    const QString box = boxes.first();
    photograph("full-disk");
    ASSERT_TRUE(display_->focus(box));
    ASSERT_TRUE(display_->key("Return"));
    EXPECT_TRUE(program.endsWith(1, kEventWait)) << program.output();
}

const FullDiskStartCase kFullDiskStarts[] = {
    {"ZeroBytesFree", 0},
    {"AFewKilobytesFree", 8 * 1024},
};
INSTANTIATE_TEST_SUITE_P(ProgramEndToEnd, FullDiskStart, ::testing::ValuesIn(kFullDiskStarts), RowName{});

} // namespace
} // namespace zk::test

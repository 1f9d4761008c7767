// The document-search switch: the search and printing states, the print mark,
// the timer, the printer toast and the main window's status panel.
#include "autoprint_fixture.h"
#include "core/session/sessao.h"
#include "support/event_wait.h"
#include "sync/hub.h"

#include <QCoreApplication>
#include <thread>

namespace zk::test {
namespace {

using autoprint::TDmImpressaoAutomatica;
using autoprint::TStatusBuscaDocumentos;
using autoprint::TStatusImpressaoAutomatica;

// Selecting web sales alone is enough for the search to run (see IntervalTest), but it does not
// ask for printing.
const std::map<QString, QString> kVendasWeb = {{"impressao_automatica.venda.origem_web", "S"}};

// base is taken by value, so the constant maps are never changed. Keys in more win:
// with(kImprimindo, {usa_impressao_automatica: "N"}) keeps the printer but turns printing off.
std::map<QString, QString> with(std::map<QString, QString> base, const std::map<QString, QString>& more)
{
    for (const auto& [k, v] : more)
        base[k] = v;
    return base;
}

// Web sales, printing wanted and a default printer: the settings under which the tests expect
// "printing on".
const auto kImprimindo = with(kVendasWeb, {{"impressao_automatica.usa_impressao_automatica", "S"},
                                           {"impressao_automatica.impressora_documentos_padrao", "Balcao"}});

class SwitchTest : public AutoprintFixture
{
protected:
    // Each warning call is joined with '|', so a whole toast is compared as one string such as
    // "text|aviso|TopCentro|5".
    QStringList toasts() const
    {
        QStringList out;
        for (const auto& c : screens->callsOf(QStringLiteral("ExibirMensagemAviso")))
            out << c.args.join(QLatin1Char('|'));
        return out;
    }
    // Only the latest panel update counts. An empty list means the panel was never updated, so
    // value(0) gives an empty string instead of failing.
    QStringList panel() const
    {
        const auto calls = screens->callsOf(QStringLiteral("AtualizarStatusImpressaoAutomatica"));
        return calls.empty() ? QStringList() : calls.back().args;
    }
};

// The fixture's module is already registered as the hub's document filters, and its last-print
// mark is the fixture's start time.
TEST_F(SwitchTest, ANewModuleHasTheSearchOnWithoutTimerAndPrintingOffMarkedNow)
{
    EXPECT_EQ(state(), "search on, printing off, timer off");
    EXPECT_EQ(modulo().UltimaImpressao(), inicio);
    EXPECT_EQ(runtime->Sincronizacao().documentFilters(), &modulo());
}

// With no documents selected, a request to switch on still turns the search off. The printer
// warning appears only after printing is wanted. The first panel value follows that wish ("true")
// even while the state reads DESATIVADA.
TEST_F(SwitchTest, NoSelectionSwitchesTheSearchOffAndWarnsOnlyWhenPrintingIsWantedWithoutPrinter)
{
    settings({});
    modulo().AtivarDesativarBuscaDocumentos(true);
    EXPECT_EQ(state(), "search off, printing off, timer off");
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_EQ(panel(), (QStringList{"false", "DESATIVADA", "2026-01-04 09:00:00"}));

    settings({{"impressao_automatica.usa_impressao_automatica", "S"}});
    modulo().AtivarDesativarBuscaDocumentos(true);
    EXPECT_EQ(state(), "search off, printing off, timer off");
    EXPECT_EQ(toasts(), QStringList{TDmImpressaoAutomatica::kAvisoSemImpressora + "|aviso|TopCentro|5"});
    EXPECT_EQ(panel(), (QStringList{"true", "DESATIVADA", "2026-01-04 09:00:00"}));
}

// The three inputs are a valid document without the automatic-printing section, empty text and
// text that is not JSON. Each must switch everything off, leave every filter empty and show no
// toast.
TEST_F(SwitchTest, SettingsWithoutAutomaticPrintingOrNoneAtAllSwitchTheSearchOffQuietly)
{
    for (const char* params : {R"([{"primeira_abertura": "S"}])", "", "não é JSON"}) {
        SCOPED_TRACE(params);
        runtime->Sessao().Parametros().LoadParams(QString::fromUtf8(params));
        modulo().AtivarDesativarBuscaDocumentos(true);
        EXPECT_EQ(state(), "search off, printing off, timer off");
        EXPECT_EQ(panel().value(0), "false");
        EXPECT_TRUE(modulo().ParametrosTipoDocumentosVenda().isEmpty());
        EXPECT_FALSE(modulo().NotaFiscalSelecionada());
    }
    EXPECT_TRUE(toasts().isEmpty());
}

// Timeline from the start: the first switch comes at +1 minute and the mark stays at the start.
// Switching on again at +2 minutes, and back on after a pause at +3 minutes, leaves the mark where
// it was. Only a change of printing from off to on moves it.
TEST_F(SwitchTest, TheFirstSwitchKeepsTheStartAsTheMarkAndLaterOnesMoveItOnlyFromOffToOn)
{
    settings(kImprimindo);
    // The company opened a minute after the start (its first synchronization
    // waited for the network): what was made meanwhile is still to print.
    clock->advance(std::chrono::minutes(1));
    modulo().AtivarDesativarBuscaDocumentos(true);
    EXPECT_EQ(state(), "search on, printing on, timer 30000");
    const QDateTime ligado = inicio;
    EXPECT_EQ(modulo().UltimaImpressao(), ligado);
    EXPECT_EQ(panel(), (QStringList{"true", "ATIVA", "2026-01-04 09:00:00"}));

    clock->advance(std::chrono::minutes(1));
    modulo().AtivarDesativarBuscaDocumentos(true); // twice on
    EXPECT_EQ(modulo().UltimaImpressao(), ligado);

    modulo().AtivarDesativarBuscaDocumentos(false); // a label screen
    EXPECT_EQ(state(), "search off, printing on, timer off");
    // Nothing is fetched or printed now: the bar must not say it prints.
    EXPECT_EQ(panel(), (QStringList{"true", "PAUSADA", "2026-01-04 09:00:00"}));
    clock->advance(std::chrono::minutes(1));
    modulo().AtivarDesativarBuscaDocumentos(true); // off and on again
    EXPECT_EQ(state(), "search on, printing on, timer 30000");
    EXPECT_EQ(modulo().UltimaImpressao(), ligado);
    EXPECT_EQ(panel(), (QStringList{"true", "ATIVA", "2026-01-04 09:00:00"}));

    // Printing switched off and on again later starts from then.
    settings(with(kImprimindo, {{"impressao_automatica.usa_impressao_automatica", "N"}}));
    modulo().AtivarDesativarBuscaDocumentos(true);
    settings(kImprimindo);
    clock->advance(std::chrono::minutes(1));
    modulo().AtivarDesativarBuscaDocumentos(true);
    EXPECT_EQ(state(), "search on, printing on, timer 30000");
    // Four one-minute advances, 60 × 4 = 240 seconds after the start: the moment printing came
    // back on.
    EXPECT_EQ(modulo().UltimaImpressao(), inicio.addSecs(240));
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(SwitchTest, WithoutAPrinterTheSearchRunsButPrintingStaysOffUntilOneIsSet)
{
    settings(with(kVendasWeb, {{"impressao_automatica.usa_impressao_automatica", "S"}}));
    modulo().AtivarDesativarBuscaDocumentos(true);
    EXPECT_EQ(state(), "search on, printing off, timer 30000");
    EXPECT_EQ(panel(), (QStringList{"true", "DESATIVADA", "2026-01-04 09:00:00"}));
    EXPECT_TRUE(toasts().isEmpty());

    modulo().AtivarDesativarBuscaDocumentos(false);
    // The missing-printer warning comes with this switch, not with the earlier one that turned the
    // search on.
    EXPECT_EQ(toasts().size(), 1);
    EXPECT_EQ(panel().value(1), "DESATIVADA"); // off, not paused: nothing to resume

    settings(kImprimindo); // the printer configured
    clock->advance(std::chrono::minutes(5));
    modulo().AtivarDesativarBuscaDocumentos(true);
    EXPECT_EQ(state(), "search on, printing on, timer 30000");
    // Printing was off at the first switch, so the mark does not keep the start: it takes the
    // clock's time, 5 × 60 = 300 seconds later.
    EXPECT_EQ(modulo().UltimaImpressao(), inicio.addSecs(300));

    settings(with(kImprimindo, {{"impressao_automatica.usa_impressao_automatica", "N"}}));
    modulo().AtivarDesativarBuscaDocumentos(true);
    EXPECT_EQ(state(), "search on, printing off, timer 30000");
    EXPECT_EQ(panel().value(0), "false"); // the panel is hidden
}

// tempo is the raw setting text in seconds. Even when expectedMs is 0 the search status still
// reads active; only the timer stays idle.
struct IntervalCase
{
    const char* name;
    const char* tempo;
    int expectedMs; // 0: no ticks
};

class IntervalTest : public SwitchTest, public ::testing::WithParamInterface<IntervalCase>
{
};

TEST_P(IntervalTest, TheTimerTakesTheSettingInSeconds)
{
    settings(with(kVendasWeb, {{"impressao_automatica.tempo_busca_documentos", GetParam().tempo}}));
    modulo().AtivarDesativarBuscaDocumentos(true);
    EXPECT_EQ(modulo().BuscaDocumentosStatus(), TStatusBuscaDocumentos::sbdAtivada);
    const auto expected = GetParam().expectedMs ? std::optional<int>(GetParam().expectedMs) : std::nullopt;
    EXPECT_EQ(TDmImpressaoAutomatica::IntervaloBusca(QString::fromUtf8(GetParam().tempo)), expected);
    if (GetParam().expectedMs) {
        EXPECT_TRUE(modulo().timer().isActive());
        EXPECT_EQ(modulo().timer().interval(), GetParam().expectedMs);
    } else {
        EXPECT_FALSE(modulo().timer().isActive());
    }
}

// " 15 " is trimmed to 15000 ms. Non-integers, a comma decimal, empty text and a number past int
// fall back to 30 seconds. Zero and negative give no ticks, and so does 2147484 s: × 1000 =
// 2,147,484,000 ms, above the int maximum of 2,147,483,647.
INSTANTIATE_TEST_SUITE_P(
    Settings, IntervalTest,
    ::testing::Values(IntervalCase{"Default", "30", 30000}, IntervalCase{"Ten", "10", 10000},
                      IntervalCase{"Blanks", " 15 ", 15000}, IntervalCase{"NotAnInteger", "abc", 30000},
                      IntervalCase{"Decimal", "1,5", 30000}, IntervalCase{"Empty", "", 30000},
                      IntervalCase{"BeyondAnInteger", "99999999999", 30000}, IntervalCase{"Zero", "0", 0},
                      IntervalCase{"Negative", "-5", 0},
                      IntervalCase{"TooLargeInMilliseconds", "2147484", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The status is already set when the worker joins. The timer is checked only after processEvents
// has run the pending events of the module's thread.
TEST_F(SwitchTest, SwitchingFromAWorkerArmsTheTimerOnItsOwnThread)
{
    settings(kVendasWeb);
    std::thread worker([this] { modulo().AtivarDesativarBuscaDocumentos(true); });
    worker.join();
    EXPECT_EQ(modulo().BuscaDocumentosStatus(), TStatusBuscaDocumentos::sbdAtivada);
    QCoreApplication::processEvents();
    EXPECT_EQ(state(), "search on, printing off, timer 30000");

    std::thread off([this] { modulo().AtivarDesativarBuscaDocumentos(false); });
    off.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(state(), "search off, printing off, timer off");
}

// A setting of "1" gives a 1000 ms interval. The loop quits on the queued delivery of the first
// timeout. The single shot only bounds the wait if the timer never fires.
TEST_F(SwitchTest, ATickRunsTheHook)
{
    settings(with(kVendasWeb, {{"impressao_automatica.tempo_busca_documentos", "1"}}));
    int ticks = 0;
    modulo().setTick([&ticks] { ++ticks; });
    modulo().AtivarDesativarBuscaDocumentos(true);
    QEventLoop loop;
    QObject::connect(&modulo().timer(), &QTimer::timeout, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(kEventWaitMs, &loop, &QEventLoop::quit); // a bound, never reached
    loop.exec();
    EXPECT_EQ(ticks, 1);
}

// When the second module is destroyed, the hub's filters become nullptr; they do not go back to
// the first module.
TEST_F(SwitchTest, TheModuleTakesItsFiltersBackFromTheHubWhenItGoes)
{
    sync::TSincronizacao& hub = runtime->Sincronizacao();
    EXPECT_EQ(hub.documentFilters(), &modulo());
    auto own = std::make_unique<TDmImpressaoAutomatica>(*runtime); // a second one takes over
    EXPECT_EQ(hub.documentFilters(), own.get());
    own.reset();
    EXPECT_EQ(hub.documentFilters(), nullptr);
}

} // namespace
} // namespace zk::test

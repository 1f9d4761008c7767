// A hold on the busy overlay closes what its work showed once, and never the
// overlay that other work shows after it let go.
#include "core/base/busyoverlay.h"
#include "support/named_rows.h"
#include "support/recording_screen_services.h"

#include <gtest/gtest.h>
#include <memory>

namespace zk::test {
namespace {

struct CasoHold
{
    const char* name;
    // Does what the work does with its hold; the hold is dropped afterwards.
    void (*trabalho)(BusyOverlay& hold, RecordingScreenServices& screens);
    // What the overlay shows once the hold is gone: the last "ExibirAguardando"
    // text, or empty when the last call closed it (or nothing was shown).
    const char* mostradoNoFim;
    int fechamentos;
};

void PrintTo(const CasoHold& c, std::ostream* os)
{
    *os << c.name;
}

const CasoHold kHolds[] = {
    {"AnEmptyHoldClosesNothing", [](BusyOverlay&, RecordingScreenServices&) {}, "", 0},
    {"ShownThenDroppedClosesOnce",
     [](BusyOverlay& hold, RecordingScreenServices&) { hold.Exibir(QStringLiteral("Imprimindo...")); }, "",
     1},
    {"AssumedThenDroppedClosesOnce", [](BusyOverlay& hold, RecordingScreenServices&) { hold.Assumir(); }, "",
     1},
    {"ClosedTwiceByHandClosesOnce",
     [](BusyOverlay& hold, RecordingScreenServices&) {
         hold.Exibir(QStringLiteral("Imprimindo..."));
         hold.Fechar();
         EXPECT_FALSE(hold.held());
         hold.Fechar();
     },
     "", 1},
    // Once closed by hand the hold holds nothing: dropping it later must not
    // close the overlay another piece of work shows meanwhile.
    {"ClosedByHandLeavesTheNextWorksOverlayOpen",
     [](BusyOverlay& hold, RecordingScreenServices& screens) {
         hold.Exibir(QStringLiteral("Imprimindo..."));
         hold.Fechar();
         screens.ExibirAguardando(QStringLiteral("Sincronizando..."));
     },
     "Sincronizando...", 1},
};

class BusyOverlayHold : public ::testing::TestWithParam<CasoHold>
{
protected:
    RecordingScreenServices screens;
};

TEST_P(BusyOverlayHold, ClosesWhatItShowedOnceAndNothingElse)
{
    const CasoHold& c = GetParam();
    {
        auto hold = std::make_unique<BusyOverlay>();
        c.trabalho(*hold, screens);
    }
    EXPECT_EQ(static_cast<int>(screens.callsOf(QStringLiteral("FecharAguardando")).size()), c.fechamentos);
    QString mostrado;
    for (const ScreenCall& call : screens.calls()) {
        if (call.operation == QLatin1String("ExibirAguardando"))
            mostrado = call.args.value(0);
        else if (call.operation == QLatin1String("FecharAguardando"))
            mostrado.clear();
    }
    EXPECT_EQ(mostrado, QString::fromUtf8(c.mostradoNoFim));
}

INSTANTIATE_TEST_SUITE_P(Holds, BusyOverlayHold, ::testing::ValuesIn(kHolds), RowName{});

} // namespace
} // namespace zk::test

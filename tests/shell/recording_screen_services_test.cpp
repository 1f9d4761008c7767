/*
 * Checks that building test::RecordingScreenServices makes it what screenServices() returns, and
 * that this ends with its scope. Calls made from a worker thread and then from the main thread
 * land in one list in the order made, each as an operation name with its arguments as strings.
 */
#include "qt_printers.h"
#include "support/recording_screen_services.h"

#include <gtest/gtest.h>
#include <thread>

namespace zk {
namespace {

TEST(RecordingScreenServicesTest, InstallsItselfAndRecordsCallsFromAnyThread)
{
    {
        test::RecordingScreenServices recorder;
        EXPECT_EQ(&screenServices(), &recorder);
        std::thread worker([] {
            screenServices().ExibirAguardando("Buscando alterações");
            screenServices().AbrirRota("ROUTE/AUTENTICAR", nlohmann::ordered_json::object());
            screenServices().FecharAguardando();
        });
        worker.join();
        screenServices().ExibirMensagemAviso("ok", "sucesso", "TopCentro", 3);
        screenServices().AbrirRota("ROUTE/SIGNIN", std::nullopt);

        const auto calls = recorder.calls();
        ASSERT_EQ(calls.size(), 5u);
        EXPECT_EQ(calls[0].operation, "ExibirAguardando");
        EXPECT_EQ(calls[1].args, QStringList({"ROUTE/AUTENTICAR", "{}"}));
        EXPECT_EQ(calls[3].args, QStringList({"ok", "sucesso", "TopCentro", "3"}));
        EXPECT_EQ(calls[4].args, QStringList({"ROUTE/SIGNIN", "<none>"}));
        // The worker shows the overlay and then closes it, so none is shown at the end.
        EXPECT_FALSE(recorder.overlayShown());
        EXPECT_EQ(recorder.callsOf("AbrirRota").size(), 2u);
    }
    EXPECT_EQ(dynamic_cast<test::RecordingScreenServices*>(&screenServices()), nullptr);
}

} // namespace
} // namespace zk

#pragma once
// The automatic printing as the program runs it, ticking: the scenario of
// cenario_impressao.h (every 2 s), recorded screen services, and the module's
// timer running cycles, each one's outcome kept in order. A scenario that
// cannot be made fails the test with the reason.
#include "autoprint/temporizadorimpressao.h"
#include "cenario_impressao.h"
#include "support/event_wait.h"
#include "support/recording_screen_services.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace zk::test {

class TemporizadorFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Serves the event loop until the predicate holds; false after timeoutMs.
    static bool aguardar(const std::function<bool()>& pronto, int timeoutMs = kEventWaitMs);
    // The same until n cycles have ended.
    bool aguardarCiclos(std::size_t n, int timeoutMs = kEventWaitMs);

    RecordingScreenServices screens;
    std::unique_ptr<CenarioImpressao> cenario;
    std::unique_ptr<autoprint::TemporizadorImpressao> temporizador;
    std::vector<autoprint::ResultadoCiclo> ciclos;
};

} // namespace zk::test

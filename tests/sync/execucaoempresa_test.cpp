// Who hears that the service cannot be reached: a box for a user who asked
// for the synchronization, one toast per outage for a run nobody may be at
// the machine for (the printing timer, the company load of the start), taken
// from whoever holds the gate for the run.
#include "orchestrator_fixture.h"
#include "support/named_rows.h"

#include <optional>
#include <ostream>

namespace zk::test {
namespace {

using Chamada = sync::TSincronizador::Chamada;

struct AvisoSemConexaoCase
{
    std::string name;
    std::optional<Chamada> portao; // who holds the gate; none: the run takes it itself
    bool exibirAguardando;
    bool caixa; // the box, else a toast
};
void PrintTo(const AvisoSemConexaoCase& c, std::ostream* os)
{
    *os << c.name;
}

class AvisoSemConexaoTable : public OrchestratorFixture,
                             public ::testing::WithParamInterface<AvisoSemConexaoCase>
{
protected:
    void SetUp() override
    {
        OrchestratorFixture::SetUp();
        entrar();
        runtime->AbrirEmpresa("10");
        cloud.stop();
        screens->clear();
    }
    // The run as its caller makes it: under its gate, or straight.
    sync::RunResult buscar(const std::optional<Chamada>& portao, bool exibirAguardando)
    {
        sync::SyncGate::Hold vez;
        if (portao)
            vez = sinc().IniciarSincronizacao(*portao);
        return sinc().BuscarAlteracoes(QString(), exibirAguardando);
    }
};

TEST_P(AvisoSemConexaoTable, TheBoxIsOnlyForAUsersRunAndTheOthersGetOneToast)
{
    const AvisoSemConexaoCase& c = GetParam();
    // A timer's run before it leaves nothing behind for a user's run.
    EXPECT_FALSE(buscar(Chamada::Temporizador, true));
    screens->clear();

    EXPECT_FALSE(buscar(c.portao, c.exibirAguardando));
    EXPECT_EQ(screens->callsOf("MostrarErro").size(), c.caixa ? 1u : 0u);
    if (!c.caixa) {
        // The timer's run before already said it for this outage.
        EXPECT_TRUE(screens->callsOf("ExibirMensagemAviso").empty());
    }
}

const AvisoSemConexaoCase kAvisosSemConexao[] = {
    {"SynchronizeButton", Chamada::Usuario, true, true},
    {"CalledStraightWithTheOverlay", std::nullopt, true, true},
    {"CompanyLoadOfTheStart", Chamada::Temporizador, true, false},
    {"TimerCycle", Chamada::Temporizador, false, false},
    {"CalledStraightWithoutTheOverlay", std::nullopt, false, false},
};
INSTANTIATE_TEST_SUITE_P(Sincronizador, AvisoSemConexaoTable, ::testing::ValuesIn(kAvisosSemConexao),
                         RowName{});

} // namespace
} // namespace zk::test

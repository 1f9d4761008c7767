#include "temporizador_fixture.h"

namespace zk::test {

void TemporizadorFixture::SetUp()
{
    try {
        cenario = std::make_unique<CenarioImpressao>(2);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    temporizador = std::make_unique<autoprint::TemporizadorImpressao>(cenario->modulo(), cenario->ciclo());
    QObject::connect(temporizador.get(), &autoprint::TemporizadorImpressao::cicloConcluido,
                     [this](const autoprint::ResultadoCiclo& r) { ciclos.push_back(r); });
}

void TemporizadorFixture::TearDown()
{
    temporizador.reset();
    cenario.reset();
}

bool TemporizadorFixture::aguardar(const std::function<bool()>& pronto, int timeoutMs)
{
    return serveEventsUntil(pronto, timeoutMs);
}

bool TemporizadorFixture::aguardarCiclos(std::size_t n, int timeoutMs)
{
    return aguardar([&] { return ciclos.size() >= n; }, timeoutMs);
}

} // namespace zk::test

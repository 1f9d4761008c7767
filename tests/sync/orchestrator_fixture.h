#pragma once
// The program's objects below the screens (Runtime) signed in as the sync
// fixture's user, against a service holding a small catalogue for companies
// 10 and 20: a city, a unit, a product each, a template, a price table and a
// sale of company 10 that the sales filters want. The service's clock stands
// at 10/03/2024 10:00:00; this machine's 30 seconds ahead, so a mark taken
// from the wrong clock shows.
#include "core/base/clock.h"
#include "queue_fixture.h"
#include "sync/runtime.h"
#include "sync/sincronizador.h"

#include <memory>
#include <optional>

namespace zk::test {

class OrchestratorFixture : public SyncFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    static constexpr const char* kRelogioServico = "10/03/2024 10:00:00";
    static constexpr const char* kMarcaEsperada = "2024-03-10 09:59:50";

    // Signs in through the runtime, as the sign-in screen does.
    void entrar();
    sync::TSincronizador& sinc() { return runtime->Sincronizador(); }
    QVariant scalar(const QString& sql);
    int count(const QString& table);
    // The company's stored mark, "-" for none.
    QString marca(qint64 empresa);
    void setMarca(qint64 empresa, const QString& stored);
    // "<resource>" of the API requests since the last clearLog, in order.
    std::vector<std::string> rotas() const;
    // How many requests went to a route.
    int pedidos(const std::string& route) const;
    QStringList overlays() const;
    // A record changed after the marks the tests set.
    void produtoNovo(qint64 idpk, qint64 empresa, const std::string& descricao);

    FixedFilters filters;
    std::optional<ScopedClock> clock;
    std::unique_ptr<sync::Runtime> runtime;
};

} // namespace zk::test

#pragma once
// The automatic printing as the program runs it, for the end-to-end tests and
// the benchmark: a private data root, the fake service in this process
// (company 10 of ana@mercado.test, its settings printing sales on "ZK_PDF"
// every few seconds, the sales template under /files/), a private print
// system, and the program's objects signed in and synchronized once, with
// the automatic-printing module, the print executor and the cycle made on
// them. Throws std::runtime_error with the reason when any of it cannot be
// made.
#include "autoprint/cicloimpressao.h"
#include "autoprint/dmimpressaoautomatica.h"
#include "core/base/clock.h"
#include "core/session/memorysecretstore.h"
#include "cups_fixture.h"
#include "fake_cloud.h"
#include "sync/runtime.h"

#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace zk::test {

class CenarioImpressao
{
public:
    enum class Montagem
    {
        Completa,   // the program's objects made here
        SoServicos, // only the data root, the print system and the service
    };
    explicit CenarioImpressao(int intervaloSegundos = 2, Montagem montagem = Montagem::Completa);
    ~CenarioImpressao();
    CenarioImpressao(const CenarioImpressao&) = delete;
    CenarioImpressao& operator=(const CenarioImpressao&) = delete;

    // A sale of company 10 changed at 09:MM:SS of the scenario's day.
    static fake::Json venda(int idpk, int minuto, int segundo, const QString& cliente, int itens = 1);
    // The scenario's user signs in on a runtime; then the first full
    // synchronization and company 10 opened. Throw with the reason.
    static void entrar(sync::Runtime& runtime);
    static void sincronizarEAbrir(sync::Runtime& runtime);

    PrivateCups& cups() { return *cups_; }
    fake::FakeCloud& cloud() { return cloud_; }
    sync::Runtime& runtime() { return *runtime_; }
    autoprint::TDmImpressaoAutomatica& modulo() { return *modulo_; }
    autoprint::ExecutorImpressao& executor() { return *executor_; }
    autoprint::CicloImpressao& ciclo() { return *ciclo_; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<PrivateCups> cups_;
    std::optional<ScopedClock> clock_;
    fake::FakeCloud cloud_;
    MemorySecretStore secrets_;
    std::unique_ptr<sync::Runtime> runtime_;
    autoprint::TDmImpressaoAutomatica* modulo_ = nullptr;
    std::unique_ptr<autoprint::ExecutorImpressao> executor_;
    std::unique_ptr<autoprint::IEstadoImpressaoAutomatica> estado_;
    std::unique_ptr<autoprint::CicloImpressao> ciclo_;
};

} // namespace zk::test

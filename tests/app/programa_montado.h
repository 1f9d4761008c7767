#pragma once
// The program as main builds it (app/programa.h) over a scenario of services
// only (the fake service in this process, a private print system): shown,
// through the start-up sequence to the sign-in screen, then signed in as the
// scenario's user with company 10 open. Shared by the program's tests and
// its benchmark; throws std::runtime_error with the reason when any of it
// fails.
#include "app/programa.h"
#include "cenario_impressao.h"
#include "core/session/secretstore.h"
#include "support/event_wait.h"

#include <QString>
#include <memory>
#include <optional>

namespace zk {
class IDialogos;
} // namespace zk

namespace zk::test {

// The release key of these tests' update store (a test key, nothing else
// trusts it).
inline constexpr const char* kChaveLoja = "-----BEGIN PRIVATE KEY-----\n"
                                          "MC4CAQAwBQYDK2VwBCIEIFjhyKIozJAVQ6kPur0iAh7YAwk8nf4pHuvdGPOlSAVk\n"
                                          "-----END PRIVATE KEY-----\n";

// Serves the main thread's events until pronto() or timeoutMs.
template <class Condicao> bool aguardar(Condicao pronto, int timeoutMs = kEventWaitMs)
{
    return serveEventsUntil(pronto, timeoutMs);
}

// pastaConfig: a private folder for the update store's key; the update
// address and key and XDG_CONFIG_HOME point into the scenario and it.
// dialogos answers the window's own boxes (not owned). segredos: where the
// program keeps the credentials (a store of its own when null).
std::unique_ptr<Programa> montarPrograma(CenarioImpressao& cenario, const QString& pastaConfig,
                                         IDialogos& dialogos,
                                         std::unique_ptr<ISecretStore> segredos = nullptr);
// The device's credential store kept across the program's starts: each
// start's store hands every call to the one the test keeps.
class SegredosDoDispositivo final : public ISecretStore
{
public:
    explicit SegredosDoDispositivo(ISecretStore& guardados) : guardados_(guardados) {}
    std::optional<QString> get(const QString& key) override { return guardados_.get(key); }
    void put(const QString& key, const QString& secret) override { guardados_.put(key, secret); }
    void remove(const QString& key) override { guardados_.remove(key); }

private:
    ISecretStore& guardados_;
};

// The program made and shown again over the scenario's data root (after
// encerrarPrograma, the environment montarPrograma set still in place), its
// credentials in segredos; returns at once, the start-up sequence under way.
std::unique_ptr<Programa> partirPrograma(IDialogos& dialogos, std::unique_ptr<ISecretStore> segredos);
// The program started again over the scenario's data root (after
// encerrarPrograma, the environment montarPrograma set still in place), its
// credentials in segredos: the start-up sequence opens the stored user's
// company by itself. Returns once a screen other than the splash is shown.
std::unique_ptr<Programa> reabrirPrograma(IDialogos& dialogos, std::unique_ptr<ISecretStore> segredos);
// The program block's end once the event loop is over; true when no
// background work was left behind (waited for as for an event, not within
// the program's own bound, which a busy machine may pass). The program is
// freed.
bool encerrarPrograma(std::unique_ptr<Programa>& programa);
// Takes back the environment montarPrograma set.
void limparAmbientePrograma();

} // namespace zk::test

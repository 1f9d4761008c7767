#pragma once
// The running program's objects, as main makes them, in this order: the
// start-at-login entry when missing, the data module, the synchronization
// hub, the session and the orchestrator (sync::Runtime) with the
// self-update; the automatic printing (the module on the runtime, which
// installs itself on the open company and the hub, the one print executor,
// the cycle and its timer, installed as the module's tick); then the main
// window with the program's routes and its hooks (the document search the
// logoff and the label wizard switch off, the update panel's action).
//
// Freed in the reverse order: the window (toast, overlay, router and
// screens, which read the session and queue print jobs), the timer and the
// cycle, the executor (its thread joined), then the runtime's parts (the
// automatic-printing module first, before the session objects it installed
// itself on), the orchestrator, the session, the hub and the data module.
//
// The program block stops the timer and waits, bounded, for background work
// (a cycle running) before this is freed; a cycle still running after the
// bound ends the process, so nothing here is freed under it.
#include "app/contextotelas.h"
#include "autoprint/rotasimpressoes.h"
#include "labels/contextoetiquetas.h"
#include "shell/bloco_programa.h"

#include <memory>

namespace zk {
class ISecretStore;
namespace sync {
class Runtime;
}
namespace autoprint {
class CicloImpressao;
class EstadoDoModulo;
class ExecutorImpressao;
class TemporizadorImpressao;
} // namespace autoprint

class Programa final : public IProgramaMontado
{
public:
    // secrets: where passwords and tokens live (the system's keychain in
    // the program, a memory store in tests).
    explicit Programa(std::unique_ptr<ISecretStore> secrets);
    ~Programa() override;
    Programa(const Programa&) = delete;
    Programa& operator=(const Programa&) = delete;

    TFrmBackGround& Janela() override { return *janela_; }
    void PararTemporizador() override;

    sync::Runtime& runtime() { return *runtime_; }
    autoprint::TDmImpressaoAutomatica& modulo() { return *modulo_; }
    autoprint::ExecutorImpressao& executor() { return *executor_; }
    autoprint::TemporizadorImpressao& temporizador() { return *temporizador_; }

private:
    std::unique_ptr<ISecretStore> secrets_;
    std::unique_ptr<sync::Runtime> runtime_;
    autoprint::TDmImpressaoAutomatica* modulo_ = nullptr; // owned by the runtime
    std::unique_ptr<autoprint::ExecutorImpressao> executor_;
    std::unique_ptr<autoprint::EstadoDoModulo> estado_;
    std::unique_ptr<autoprint::CicloImpressao> ciclo_;
    std::unique_ptr<autoprint::TemporizadorImpressao> temporizador_;
    std::unique_ptr<TFrmBackGround> janela_;
    labels::ContextoEtiquetas etiquetas_;
    autoprint::ContextoImpressoes impressoes_;
    ContextoTelasEntrada entrada_;
};

} // namespace zk

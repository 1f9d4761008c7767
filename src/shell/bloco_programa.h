#pragma once
// The program block: one instance per program path, the main window's
// event loop, and the end of the program in a fixed order.
//
// Start: the instance key of the program path, then the single-instance
// lock. A later start hands over to the running instance (which comes
// forward and says it is already open) and ends with code 0 without making
// any window or object. The instance builds the program (montar: the
// objects below the screens, then the main window), starts answering
// hand-overs, turns SIGTERM into the same end as the window's "close", and
// runs the event loop with the window maximized.
//
// End, once the loop is over: the lock and the socket are released first
// (a new start may become the instance while this one still frees its
// objects), then the automatic-printing timer is stopped, the window's
// services closed, and background work given a bounded wait (work marked
// critical, the database rebuild, is waited for without one). When work is
// still running after the bound, nothing shared is freed under it: the
// process ends with code 0 at once. Otherwise the program is freed (the
// window first, then the objects below it) and the exit code is 0.
#include <QString>
#include <functional>
#include <memory>

namespace zk {

class TFrmBackGround;

// What montar builds; its destructor frees the window first, then the
// objects below it.
class IProgramaMontado
{
public:
    virtual ~IProgramaMontado() = default;
    virtual TFrmBackGround& Janela() = 0;
    // Stops the automatic-printing timer (nothing when there is none).
    virtual void PararTemporizador() {}
};

struct OpcoesBloco
{
    QString caminhoPrograma; // the running program's file when empty
    QString pastaExecucao;   // the per-user runtime folder when empty
    int limiteEsperaMs = 10000;
};

int ExecutarBlocoPrograma(const std::function<std::unique_ptr<IProgramaMontado>()>& montar,
                          const OpcoesBloco& opcoes = {});

// The shutdown of background work: from now on completions are dropped and
// hand-overs to the main thread return at once; critical work is waited for
// without a bound, the rest for at most limiteMs. True when no work is left.
bool EncerrarTrabalhos(int limiteMs);

} // namespace zk

/*
 * Drives one print cycle per module tick, through the switches and last-print mark that
 * EstadoDoModulo forwards from the module. The tick stops the timer and runs the search step
 * inline. It then chains synchronization on a worker and the after-sync step on the main thread.
 * Only while printing does it add a second worker for the queue check. Every path that passes the
 * search ends in concluir, which rearms the timer.
 */
#include "autoprint/temporizadorimpressao.h"

#include "autoprint/dmimpressaoautomatica.h"
#include "core/base/mythread.h"

namespace zk::autoprint {

bool EstadoDoModulo::BuscaDocumentosAtivada() const
{
    return modulo_.BuscaDocumentosStatus() == TStatusBuscaDocumentos::sbdAtivada;
}

bool EstadoDoModulo::ImpressaoAutomaticaAtivada() const
{
    return modulo_.ImpressaoAutomaticaStatus() == TStatusImpressaoAutomatica::siaAtivada;
}

QDateTime EstadoDoModulo::UltimaImpressao() const
{
    return modulo_.UltimaImpressao();
}

void EstadoDoModulo::setUltimaImpressao(const QDateTime& quando)
{
    modulo_.setUltimaImpressao(quando);
    modulo_.AtualizarExibicaoImpressaoAutomatica();
}

TemporizadorImpressao::TemporizadorImpressao(TDmImpressaoAutomatica& modulo, CicloImpressao& ciclo,
                                             QObject* parent)
    : QObject(parent), modulo_(modulo), ciclo_(ciclo)
{
    modulo_.setTick([this] { timerTimer(); });
}

TemporizadorImpressao::~TemporizadorImpressao()
{
    modulo_.setTick({});
}

void TemporizadorImpressao::timerTimer()
{
    // The timer is stopped before the overlap check, so a dropped tick also leaves it off; the
    // running cycle rearms it in concluir.
    modulo_.pararTimer();
    if (emCiclo_)
        return;
    // Each cycle starts from an empty result, so no error or row count from the previous cycle
    // reaches cicloConcluido.
    atual_ = ResultadoCiclo{};
    // The search switched off: the cycle ends here and the timer stays off.
    if (!ciclo_.executarBusca(atual_))
        return;
    emCiclo_ = true;
    // Every step holds the cycle's overlay: it closes at the cycle's end, and
    // also when a step throws or is dropped at shutdown.
    auto overlay = std::make_shared<BusyOverlay>();
    TMyThread::Anonymous(
        [this, overlay] {
            try {
                atual_.sincronizacao = ciclo_.Sincronizar(overlay.get());
            } catch (const std::exception& e) {
                // A throwing synchronization becomes an incomplete result carrying the exception
                // text, so the completion step still runs.
                atual_.sincronizacao = sync::RunResult::incomplete(QString::fromUtf8(e.what()));
            }
        },
        [this, overlay] {
            try {
                ciclo_.AposSincronizar();
            } catch (...) {
                // The timer is rearmed before the exception goes on, so a failing after-sync step
                // does not leave the timer stopped.
                concluir(*overlay);
                throw;
            }
            if (!ciclo_.imprimindo()) {
                concluir(*overlay);
                return;
            }
            TMyThread::Anonymous(
                [this] {
                    try {
                        // Queue errors are stored rather than thrown, and the handled row count is
                        // taken either way.
                        ciclo_.VerificarFilaImpressaoAutomatica();
                    } catch (const std::exception& e) {
                        atual_.erro = QString::fromUtf8(e.what());
                    }
                    atual_.linhas = ciclo_.linhasTratadas();
                },
                [this, overlay] { concluir(*overlay); });
        });
}

void TemporizadorImpressao::concluir(BusyOverlay& overlay)
{
    emCiclo_ = false;
    overlay.Fechar();
    emit cicloConcluido(atual_);
    modulo_.rearmarTimer();
}

} // namespace zk::autoprint

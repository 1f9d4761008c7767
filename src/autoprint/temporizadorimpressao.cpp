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
    modulo_.pararTimer();
    if (emCiclo_)
        return;
    atual_ = ResultadoCiclo{};
    // The search switched off: the cycle ends here and the timer stays off.
    if (!ciclo_.executarBusca(atual_))
        return;
    emCiclo_ = true;
    TMyThread::Anonymous(
        [this] {
            try {
                atual_.sincronizacao = ciclo_.Sincronizar();
            } catch (const std::exception& e) {
                atual_.sincronizacao = sync::RunResult::incomplete(QString::fromUtf8(e.what()));
            }
        },
        [this] {
            try {
                ciclo_.AposSincronizar();
            } catch (...) {
                concluir();
                throw;
            }
            if (!ciclo_.imprimindo()) {
                concluir();
                return;
            }
            TMyThread::Anonymous(
                [this] {
                    try {
                        ciclo_.VerificarFilaImpressaoAutomatica();
                    } catch (const std::exception& e) {
                        atual_.erro = QString::fromUtf8(e.what());
                    }
                    atual_.linhas = ciclo_.linhasTratadas();
                },
                [this] { concluir(); });
        });
}

void TemporizadorImpressao::concluir()
{
    emCiclo_ = false;
    emit cicloConcluido(atual_);
    modulo_.rearmarTimer();
}

} // namespace zk::autoprint

#pragma once
// The automatic printing's timer cycle, as the module's tick: each tick runs
// one cycle (see cicloimpressao.h) off the main thread, with its completion
// steps on the main thread, and the next tick comes one full interval after
// the cycle ended.
//
// Cycles never overlap: the tick stops the module's timer and only the end
// of the cycle starts it again; a tick that arrives while a cycle runs (the
// search switched on again meanwhile) is dropped. The busy overlay the
// cycle's synchronization shows is closed when the cycle ends, whichever way
// (see CicloImpressao::Sincronizar). Lives on the main thread;
// installs itself as the module's tick and takes it back when destroyed.
#include "autoprint/cicloimpressao.h"

#include <QObject>

namespace zk::autoprint {

class TDmImpressaoAutomatica;

// The module's state as the cycle reads it; moving the mark shows it.
class EstadoDoModulo : public IEstadoImpressaoAutomatica
{
public:
    explicit EstadoDoModulo(TDmImpressaoAutomatica& modulo) : modulo_(modulo) {}
    bool BuscaDocumentosAtivada() const override;
    bool ImpressaoAutomaticaAtivada() const override;
    QDateTime UltimaImpressao() const override;
    void setUltimaImpressao(const QDateTime& quando) override;

private:
    TDmImpressaoAutomatica& modulo_;
};

class TemporizadorImpressao : public QObject
{
    Q_OBJECT
public:
    TemporizadorImpressao(TDmImpressaoAutomatica& modulo, CicloImpressao& ciclo, QObject* parent = nullptr);
    ~TemporizadorImpressao() override;

    bool emCiclo() const { return emCiclo_; }

    // The tick.
    void timerTimer();

signals:
    // On the main thread when a cycle has ended, before the timer is armed.
    void cicloConcluido(const zk::autoprint::ResultadoCiclo& resultado);

private:
    // The cycle's end: its overlay closed, the result told, the timer armed.
    void concluir(BusyOverlay& overlay);

    TDmImpressaoAutomatica& modulo_;
    CicloImpressao& ciclo_;
    bool emCiclo_ = false;
    ResultadoCiclo atual_;
};

} // namespace zk::autoprint

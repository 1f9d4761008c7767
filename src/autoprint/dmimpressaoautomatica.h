#pragma once
// The automatic-printing module: the document-search switch with its timer,
// the automatic-printing status and print mark, the clean-up of old queue
// rows, and the filters the print-queue feeders ask.
//
// Switch (AtivarDesativarBuscaDocumentos):
// - On, with at least one document origin or invoice type selected: the
//   search is on; automatic printing is on only while usa_impressao_automatica
//   is "S" and a default document printer is set, and the print mark moves to
//   now only when printing goes from off to on (a printing that stays on keeps
//   its mark), except at the first switch of the module's life (the company
//   opened at the start): printing on then keeps the mark made with the
//   module, the program's start, so that a document made while the program
//   ran prints once fetched, however late the start's first synchronization
//   ended; the timer is armed with tempo_busca_documentos seconds ("abc"
//   gives 30 s; 0, a negative or a too large value leave it stopped). The first
//   tick comes one interval later.
// - Otherwise the search is off and the timer stopped, and when printing is
//   wanted without a printer the toast "É necessário configurar uma impressora
//   para ativar a impressão automática!" says so; the printing status stays.
// - Either way the main window's status panel is refreshed: printing on reads
//   "ATIVA" while the search is on and "PAUSADA" while it is off (a label
//   screen or the configuration is shown), since nothing is fetched or
//   printed then.
//
// The timer lives on the thread that made the module (the main thread);
// switching from another thread hands the timer's change to it. What a tick
// does is set with setTick (the timer cycle); until then a tick does nothing.
//
// Made on the runtime, the module installs itself as the open company's
// document search and as the hub's document filters, and takes both back when
// destroyed (before the runtime frees what it installed itself on).
#include "autoprint/filtrosdocumentos.h"
#include "autoprint/tiposimpressao.h"
#include "core/session/documentsearch.h"
#include "sync/documentfilters.h"

#include <QDate>
#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

namespace zk {
class Database;
class TConfiguracaoEmpresa;
class TParametros;
} // namespace zk

namespace zk::sync {
class Runtime;
class TSincronizacao;
} // namespace zk::sync

namespace zk::autoprint {

class TDmImpressaoAutomatica : public QObject, public IDocumentSearch, public sync::IDocumentFilters
{
    Q_OBJECT
public:
    // Reads the settings through the runtime's session, deletes on its data
    // module's connection, and installs itself on the open company and the hub.
    explicit TDmImpressaoAutomatica(sync::Runtime& runtime);
    // The parts alone, installed nowhere (tests).
    TDmImpressaoAutomatica(Database& conexao, TParametros& parametros);
    ~TDmImpressaoAutomatica() override;
    TDmImpressaoAutomatica(const TDmImpressaoAutomatica&) = delete;
    TDmImpressaoAutomatica& operator=(const TDmImpressaoAutomatica&) = delete;

    // The toast shown when printing is wanted without a printer.
    static const QString kAvisoSemImpressora;

    // --- state ------------------------------------------------------------------
    TStatusBuscaDocumentos BuscaDocumentosStatus() const;
    TStatusImpressaoAutomatica ImpressaoAutomaticaStatus() const;
    // The print mark: only queue rows changed after it print automatically.
    QDateTime UltimaImpressao() const;
    void setUltimaImpressao(const QDateTime& quando);

    // --- switch, status display, clean-up ------------------------------------------
    void AtivarDesativarBuscaDocumentos(bool ativar) override;
    bool VerificarSeBuscaDocumentos() const;
    // Hands the status to the main window's panel (any thread).
    void AtualizarExibicaoImpressaoAutomatica();
    // Deletes queue rows of every company whose last change is older than one
    // calendar month (31 March keeps 28 or 29 February on); a row whose
    // change time is no date goes with the rows fetched around it, once none
    // fetched before it is kept and one fetched after it is deleted. Errors
    // propagate.
    void ExcluirDocumentosAntigos() override;
    // The first day kept by a clean-up on hoje.
    static QDate DataLimiteDocumentos(const QDate& hoje);
    // The timer interval for a tempo_busca_documentos text: 30 s when it is not
    // an integer; nothing (no ticks) for 0, a negative or a too large value.
    static std::optional<int> IntervaloBusca(const QString& tempo);

    // --- filters of the print-queue feeders (worker thread) ---------------------------
    QStringList ParametrosTipoDocumentosVenda() const override;
    QString ParametrosSistemaIntegradoIdpk(const QString& tipoDocumento) const override;
    QString ParametrosMarcadoresIdpk(const QString& tipoDocumento) const override;
    QString ParametrosTipoNotaFiscal() const override;
    bool NotaFiscalSelecionada() const override;
    bool NotaFiscalPertenceRomaneio() const override;

    // --- timer -----------------------------------------------------------------------
    // What a tick runs (on the timer's thread).
    void setTick(std::function<void()> tick);
    const QTimer& timer() const { return timer_; }
    // The cycle holds the timer while it runs (timer's thread): stopped at
    // the tick, and started again when the cycle ends, one full interval
    // later, only while the switch still wants it.
    void pararTimer() { timer_.stop(); }
    void rearmarTimer();

private:
    QString parametro(const QString& path) const;
    LerParametro leitor() const;
    void armarTimer(std::optional<int> intervaloMs);
    void instalar(TConfiguracaoEmpresa& empresa, sync::TSincronizacao& hub);

    Database& conexao_;
    TParametros& parametros_;
    TConfiguracaoEmpresa* empresa_ = nullptr;
    sync::TSincronizacao* hub_ = nullptr;

    QTimer timer_;
    bool timerDesejado_ = false; // the switch's last word on the timer
    std::function<void()> tick_;

    QMutex switchMutex_; // one switch at a time, whatever the thread
    mutable QMutex estadoMutex_;
    TStatusBuscaDocumentos buscaDocumentosStatus_ = TStatusBuscaDocumentos::sbdAtivada;
    TStatusImpressaoAutomatica impressaoAutomaticaStatus_ = TStatusImpressaoAutomatica::siaDesativada;
    QDateTime ultimaImpressao_;
    bool marcaDaPartida_ = true; // the mark is still the module's creation, before any switch
};

} // namespace zk::autoprint

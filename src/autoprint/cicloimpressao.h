#pragma once
// The automatic-printing cycle: synchronize the open company, then print the
// pending queue rows that changed after the print mark, oldest first,
// through the print executor.
//
// Contract:
// - Sincronizar() is the worker step: pending uploads, then the changed
//   tables, under the synchronization gate. A gate already taken (a user's
//   synchronization) skips the step without a word: the cycle goes on.
//   Taking the gate makes the cycle the busy overlay's owner (overlay): the
//   texts the synchronization shows are the cycle's to close when it ends;
//   a cycle that skipped the step leaves the other synchronization's
//   overlay alone. The overlay it shows leaves the keyboard where it was:
//   keys typed during the step reach the screen being typed in.
// - AposSincronizar() is the completion step on the main thread: the open
//   company, the user's price table, the settings when they came down, the
//   active screen when documents came down.
// - VerificarFilaImpressaoAutomatica() selects the open company's pending
//   rows (only the company's: another company's rows would print with this
//   one's identity and printers), moves the mark to the newest of them
//   before anything prints, and prints each one whose doc_tipo names a
//   document kind; an error that leaves a print ends the pass. Every value
//   is bound.
// - executar() runs one whole cycle in the calling thread (tools, tests,
//   benches); TemporizadorImpressao runs them on a timer.
#include "autoprint/executorimpressao.h"
#include "core/base/busyoverlay.h"
#include "sync/clientbase.h"

#include <QDateTime>
#include <vector>

namespace zk {
class TSessao;
}
namespace zk::sync {
class TSincronizador;
}

namespace zk::autoprint {

// What the cycle reads and moves in the automatic-printing module's state.
class IEstadoImpressaoAutomatica
{
public:
    virtual ~IEstadoImpressaoAutomatica() = default;
    virtual bool BuscaDocumentosAtivada() const = 0;
    virtual bool ImpressaoAutomaticaAtivada() const = 0;
    virtual QDateTime UltimaImpressao() const = 0;
    // Moves the mark (and shows it).
    virtual void setUltimaImpressao(const QDateTime& quando) = 0;
};

struct LinhaTratada
{
    qint64 idpk = 0;
    QString tipo, numero;
    ResultadoImpressao resultado;
};

struct ResultadoCiclo
{
    bool executado = false; // false: the search is off
    sync::RunResult sincronizacao;
    std::vector<LinhaTratada> linhas;
    QString erro; // what ended the pass early
};

class CicloImpressao
{
public:
    CicloImpressao(sync::TSincronizador& sincronizador, TSessao& sessao, Database& db,
                   ExecutorImpressao& executor, IEstadoImpressaoAutomatica& estado);

    sync::RunResult Sincronizar(BusyOverlay* overlay = nullptr);
    void AposSincronizar();
    // The rows handled; throws what ended the pass (the rows handled so far
    // are in linhasTratadas()).
    std::vector<LinhaTratada> VerificarFilaImpressaoAutomatica();
    ResultadoCiclo executar();
    // Whether the search is on (marks the result as run); and whether the
    // printing is.
    bool executarBusca(ResultadoCiclo& r) const
    {
        r.executado = estado_.BuscaDocumentosAtivada();
        return r.executado;
    }
    bool imprimindo() const { return estado_.ImpressaoAutomaticaAtivada(); }

    const std::vector<LinhaTratada>& linhasTratadas() const { return tratadas_; }
    // Rows of the last pass whose kind prints as nothing: they stay pending.
    int linhasIgnoradas() const { return ignoradas_; }

    // The model of a queue row's kind (exact text); miNenhum for any other.
    static TModeloImpressao modeloDoTipoDocumento(const QString& docTipo, TModeloImpressao modeloNotaFiscal);

private:
    PedidoImpressao pedidoBase() const;

    sync::TSincronizador& sincronizador_;
    TSessao& sessao_;
    Database& db_;
    ExecutorImpressao& executor_;
    IEstadoImpressaoAutomatica& estado_;
    sync::RunResult sincronizacao_;
    std::vector<LinhaTratada> tratadas_;
    int ignoradas_ = 0;
};

} // namespace zk::autoprint

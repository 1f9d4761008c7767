#pragma once
// The documents screen ("ROUTE/IMPRESSAOAUTOMATICADOCUMENTOS"): the open
// company's print queue (listadocumentos.h) in a grid coloured by type and
// state, a search by number or customer, type and print-state filters, and
// printing and previewing of rows through the print executor.
//
// Contract:
// - Prints and previews run as jobs of the executor, never on the main
//   thread, under the busy overlay; a click while a job runs does nothing.
// - The invoice model and charges questions are asked once per click and
//   their answers serve every invoice of the selection; closing the model
//   question skips that invoice.
// - A row whose print state a job writes (the timer's, this screen's or any
//   other) shows its new state and time at once, read alone.
// - Rows that arrive are inserted where the list puts them and announced
//   with their count; the rows selected, the current one and the scrolling
//   stay as they were.
// - After a print the list is read again keeping the row number; a preview
//   leaves it as it is.
// - Texts from the queue are shown as plain text.
#include "autoprint/avisosimpressao.h"
#include "autoprint/impressaodocumento.h"
#include "autoprint/listadocumentos.h"
#include "shell/frm_pai.h"

#include <functional>
#include <future>
#include <vector>

class QButtonGroup;
class QLineEdit;
class QTableView;
class QTimer;

namespace zk {
class IDocumentSearch;
}

namespace zk::autoprint {

class DocumentosModel;

// What the screen uses of the rest of the program; tests fill their own.
struct ContextoDocumentos
{
    Database* db = nullptr;
    std::function<qint64()> empresa;
    // The open company's documents folder.
    std::function<QString()> pastaDocumentos;
    IDocumentSearch* buscaDocumentos = nullptr; // may be null
    // Highlights the side menu's automatic-printing entry.
    std::function<void()> marcarMenu;
    // Queues a job on the print executor.
    std::function<std::future<ResultadoImpressao>(PedidoImpressao)> enviar;
    // The option dialog: 1 or 2 for the button chosen, 0 when closed.
    std::function<int(const QString& opcao1, const QString& opcao2, const QString& texto)> opcoes;
    // Shows a preview's pages.
    std::function<void(const ResultadoImpressao&)> visualizar;
    // Where the print executor tells which rows it wrote; may be null.
    AvisosImpressao* avisos = nullptr;
};

class TFrmImpressaoAutomaticaDocumentos : public TFrmPai
{
    Q_OBJECT
public:
    explicit TFrmImpressaoAutomaticaDocumentos(ContextoDocumentos contexto, QWidget* owner = nullptr);
    ~TFrmImpressaoAutomaticaDocumentos() override;

    void OnEnter() override;
    void AtualizarTela() override;

    void pnBtnImprimirClick();
    void pnBtnVisualizarClick();
    void pnBtnConfiguracaoClick();
    void BuscarDocumentos();

    QLineEdit* EdtBuscarDocumentos() const { return edtBuscar_; }
    QButtonGroup* RgTipo() const { return rgTipo_; }
    QButtonGroup* RgStatusImpressao() const { return rgStatus_; }
    QTableView* DbGridDocumentos() const { return grid_; }
    const ListaDocumentos& lista() const { return lista_; }
    bool imprimindo() const { return !pendentes_.empty(); }

private:
    void construir();
    void mostrar();
    void linhaMudou(int linha);
    void documentoGravado(qint64 idpk);
    void lerLista(const std::function<void()>& ler);
    // Queues the jobs and waits for them off the main thread's stack.
    void executar(std::vector<PedidoImpressao> pedidos, bool recarregar);
    void acompanhar();
    PedidoImpressao pedido(const DocumentoListado& d, TModeloImpressao modelo, bool fatura,
                           bool visualizacao) const;
    TModeloImpressao perguntarModeloNota(const QString& texto);
    bool perguntarFatura(const DocumentoListado& d, bool atual);

    ContextoDocumentos ctx_;
    ListaDocumentos lista_;
    bool inicializado_ = false;
    QLineEdit* edtBuscar_ = nullptr;
    QButtonGroup* rgTipo_ = nullptr;
    QButtonGroup* rgStatus_ = nullptr;
    QTableView* grid_ = nullptr;
    DocumentosModel* model_ = nullptr;
    QTimer* espera_ = nullptr;
    std::vector<std::future<ResultadoImpressao>> pendentes_;
    bool recarregarAoFim_ = false;
    AvisosImpressao::Inscricao inscricao_;
};

} // namespace zk::autoprint

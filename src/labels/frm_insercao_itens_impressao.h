#pragma once
// The label wizard's third step ("ROUTE/INSERCAOITENSIMPRESSAO"): the open
// company's label work list, its search box, its editor and its deletions,
// with the chosen paper type and label model, leading on to printing.
//
// Route parameters ("acao"): "escolha_etiqueta" with "etiqueta_selecionada"
// shows that model (none: back to the model choice); "adicionar_produto"
// with "pro_idpk", "pcb_idpk" and optionally "qtde_produto" adds that product
// with that many labels (1 without it); anything else only reloads.
// Every list operation is the open company's (itensetiqueta.h).
#include "core/store/memtable.h"
#include "labels/contextoetiquetas.h"
#include "shell/frm_pai.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSvgWidget;
class QTableWidget;

namespace zk {
class ClickablePanel;
}

namespace zk::labels {

struct ItemInserido;

class TFrmInsercaoItensImpressao : public TFrmPai
{
    Q_OBJECT
public:
    TFrmInsercaoItensImpressao(ContextoEtiquetas contexto, QWidget* owner = nullptr);

    void SetParams(const Json& params) override;
    void AtualizarTela() override;
    void OnEnter() override;

    // The search box's lookup (Enter or the search button).
    void BuscarProdutos(const QString& filtro);
    void InsereProduto(int qtde, const QString& produtoIdpk, const QString& pacoteIdpk);

    QString ProdutoEtiquetaIdpk;
    const QString& modeloEtiquetaIdpk() const { return FModeloEtiquetaIdpk; }
    MemTable& mtProdutosEtiqueta() { return mtProdutosEtiqueta_; }

    // The controls, by their names.
    QTableWidget* dbGridProdutos() const { return grid_; }
    QLineEdit* edtBuscarProduto() const { return edtBuscar_; }
    QLabel* LbTipoImpressao() const { return lbTipo_; }
    QLabel* LbModeloEtiquetaSelecionado() const { return lbModelo_; }
    QWidget* PnModeloEtiquetaSelecionada() const { return pnModelo_; }
    QWidget* pnEditarItem() const { return pnEditar_; }
    QLineEdit* edtNomeProduto() const { return edtNome_; }
    QLineEdit* edtPrecoProduto() const { return edtPreco_; }
    QLineEdit* edtDataFabricacaoProduto() const { return edtFabricacao_; }
    QLineEdit* edtDataValidadeProduto() const { return edtValidade_; }
    QLineEdit* edtQtdeProduto() const { return edtQtde_; }
    QPlainTextEdit* mmObservacaoProduto() const { return mmObservacao_; }

    // The actions behind the buttons and the grid.
    void PnBtnExcluirClick();
    void ExcluirItemClick();
    void PnBtnContinuarImpressaoClick();
    void PnBtnVoltarClick();
    void dbGridProdutosCellClick(int row);
    void dbGridProdutosDblClick();
    void pnBtnConfirmarClick();
    void pnBtnCancelarClick();

private:
    void construirTela();
    void construirEditor();
    void CarregarItensEtiqueta();
    void mostrarLista();
    void mostrarModelo(const QString& idpk);
    void abrirModeloEtiqueta();
    void pesquisar();
    int linhaSelecionada() const;
    QString textoDe(int row, const char* campo) const;
    void fecharEditor();

    ContextoEtiquetas ctx_;
    QString FAcao;
    QString FModeloEtiquetaIdpk;
    MemTable mtProdutosEtiqueta_;

    QLabel* lbTipo_ = nullptr;
    QWidget* pnModelo_ = nullptr;
    QLabel* lbModelo_ = nullptr;
    QSvgWidget* svgModelo_ = nullptr;
    QLineEdit* edtBuscar_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QWidget* pnEditar_ = nullptr;
    QLineEdit* edtNome_ = nullptr;
    QLineEdit* edtPreco_ = nullptr;
    QLineEdit* edtFabricacao_ = nullptr;
    QLineEdit* edtValidade_ = nullptr;
    QLineEdit* edtQtde_ = nullptr;
    QPlainTextEdit* mmObservacao_ = nullptr;
};

} // namespace zk::labels

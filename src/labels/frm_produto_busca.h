#pragma once
// The product search ("ROUTE/PRODUTOBUSCA"), opened by the label list when
// its lookup finds several products: lists the open company's products and
// packages for a code, barcode, SKU or name (produtosbusca.h) and hands the
// chosen row back to the list.
//
// Route parameters: "parametro_busca" (trimmed) fills the box and, when not
// empty, searches; without it the box is emptied and the results stay.
// "qtde_produto", the quantity typed in the list, is given back with the
// chosen row, so the list adds it with that many labels.
// Sent back: "acao" = "adicionar_produto", "pro_idpk", "pcb_idpk" ("0" for a
// plain product) and "qtde_produto" when one came.
#include "core/store/memtable.h"
#include "labels/contextoetiquetas.h"
#include "shell/frm_pai.h"

class QLineEdit;

namespace zk::labels {

class GradeBusca;

class TFrmProdutoBusca : public TFrmPai
{
    Q_OBJECT
public:
    explicit TFrmProdutoBusca(ContextoEtiquetas contexto, QWidget* owner = nullptr);

    void SetParams(const Json& params) override;
    void AtualizarTela() override;

    QLineEdit* EdtBuscarProduto() const { return edtBuscar_; }
    GradeBusca* dbGridProdutos() const { return grid_; }
    MemTable& mtProdutos() { return mtProdutos_; }

    void BuscarProdutos(const QString& texto);
    void AdicionarProduto();
    void PnBtnVoltarClick();

private:
    ContextoEtiquetas ctx_;
    QString ParametroBusca;
    QString qtdeProduto_;
    MemTable mtProdutos_;
    QLineEdit* edtBuscar_ = nullptr;
    GradeBusca* grid_ = nullptr;
};

} // namespace zk::labels

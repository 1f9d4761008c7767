/*
 * Builds the product search screen: a search box with an "Adicionar" button, a clickable hint line
 * and a result grid fed from an in-memory product table. A search runs when Enter is pressed in
 * the box, or from SetParams when it brings a non-empty term. Choosing a row by double click, by
 * Enter on the grid or with the button returns to the label list route with the row's product and
 * package keys, plus the quantity received in the params. The back button and the hint line both
 * return without parameters.
 */
#include "labels/frm_produto_busca.h"

#include "core/base/screenservices.h"
#include "core/store/datamodule.h"
#include "labels/controlesetiqueta.h"
#include "labels/gradebusca.h"
#include "labels/produtosbusca.h"
#include "shell/clickable_panel.h"
#include "shell/routes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace zk::labels {
namespace {

// A hint line that goes back to the list when clicked.
class LinhaDica : public QLabel
{
public:
    LinhaDica(const QString& texto, QWidget* parent, std::function<void()> aoClicar)
        : QLabel(texto, parent), aoClicar_(std::move(aoClicar))
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The base handler runs first; only a left-button release runs the callback, so right or
    // middle clicks on the hint do nothing.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton)
            aoClicar_();
    }

private:
    std::function<void()> aoClicar_;
};

} // namespace

TFrmProdutoBusca::TFrmProdutoBusca(ContextoEtiquetas contexto, QWidget* owner)
    : TFrmPai(owner), ctx_(std::move(contexto))
{
    setObjectName(QStringLiteral("TFrmProdutoBusca"));
    // The table gets its fields before any search or display, because the grid looks each of its
    // column fields up by name in it.
    criarTabelaProdutosBusca(mtProdutos_);

    ClickablePanel* voltar = nullptr;
    // The title's back panel comes out through the last argument and is connected on the next
    // line.
    QVBoxLayout* layout = corpoComTitulo(PnFundo(), QStringLiteral("Produtos"), &voltar);
    connect(voltar, &ClickablePanel::clicked, this, &TFrmProdutoBusca::PnBtnVoltarClick);

    auto* titulo = rotulo(PnFundo(), QStringLiteral("Busca de produtos"), 13, true);
    titulo->setObjectName(QStringLiteral("Label4"));
    layout->addWidget(titulo);
    auto* busca = new QHBoxLayout;
    edtBuscar_ = new QLineEdit(PnFundo());
    edtBuscar_->setObjectName(QStringLiteral("EdtBuscarProduto"));
    edtBuscar_->setPlaceholderText(
        QStringLiteral("Informe o código interno ou código de barras ou SKU ou nome do produto..."));
    edtBuscar_->setMinimumHeight(34);
    // The box text is read when Enter is pressed, not when the connection is made.
    connect(edtBuscar_, &QLineEdit::returnPressed, this, [this] { BuscarProdutos(edtBuscar_->text()); });
    busca->addWidget(edtBuscar_, 1);
    auto* adicionar =
        botaoPainel(PnFundo(), QStringLiteral("pnBtnAdicionar"), QStringLiteral("Adicionar"), "#198754");
    connect(adicionar, &ClickablePanel::clicked, this, &TFrmProdutoBusca::AdicionarProduto);
    busca->addWidget(adicionar);
    layout->addLayout(busca);

    auto* dica =
        new LinhaDica(QStringLiteral("Clique duas vezes no produto ou selecione pelas setas do teclado e "
                                     "pressione a tecla \"Enter\" ou clique em adicionar"),
                      PnFundo(), [this] { PnBtnVoltarClick(); });
    dica->setObjectName(QStringLiteral("Label2"));
    layout->addWidget(dica);

    // Each column's field name must exist in mtProdutos_, since the grid finds it by name; the
    // fourth value marks the price column, shown with "R$ ".
    grid_ = new GradeBusca(PnFundo(), QStringLiteral("dbGridProdutos"),
                           {{"pro_codigo_interno", "Código Interno", 100},
                            {"nome_produto", "Nome do produto", 450},
                            {"pro_preco_venda", "Preço Venda", 130, true},
                            {"pcb_idpk", "Código do pacote barra", 150}});
    // The grid's choose action (double click or Enter) and the "Adicionar" button run the same
    // AdicionarProduto.
    connect(grid_, &GradeBusca::escolher, this, &TFrmProdutoBusca::AdicionarProduto);
    layout->addWidget(grid_, 1);
}

void TFrmProdutoBusca::SetParams(const Json& params)
{
    TFrmPai::SetParams(params);
    // Read on every call, even without a search term, so a quantity from an earlier visit is
    // replaced.
    qtdeProduto_ = textoParam(params, "qtde_produto");
    // Without "parametro_busca" only the box and the stored term are cleared; the grid keeps the
    // rows of the previous search.
    if (!params.is_object() || !params.contains("parametro_busca")) {
        ParametroBusca.clear();
        edtBuscar_->clear();
        return;
    }
    ParametroBusca = textoParam(params, "parametro_busca").trimmed();
    edtBuscar_->setText(ParametroBusca);
    if (!edtBuscar_->text().isEmpty())
        BuscarProdutos(edtBuscar_->text());
}

void TFrmProdutoBusca::AtualizarTela()
{
    TFrmPai::AtualizarTela();
    escolherModeloNovamente();
}

void TFrmProdutoBusca::BuscarProdutos(const QString& texto)
{
    // buscar runs the listing before it returns, so the lambda's reference to texto is used only
    // within this call. On failure the grid still shows what the table holds.
    grid_->buscar(
        QStringLiteral("BuscarProdutos"), QStringLiteral("Não foi possível buscar os produtos!"),
        [&] { ListarProdutosBusca(ctx_.dm->Conexao(), ctx_.empresaAberta(), texto, mtProdutos_); },
        mtProdutos_);
}

void TFrmProdutoBusca::AdicionarProduto()
{
    // The grid gives -1 only when it has no rows; with rows but no current one it falls back to
    // row 0, so the warning appears only for an empty result.
    const int r = grid_->linhaEscolhida();
    if (r < 0) {
        avisoTopo(QStringLiteral("Nenhum produto selecionado para adicionar!"), QStringLiteral("aviso"), 5);
        return;
    }
    Json p = Json::object();
    p["acao"] = "adicionar_produto";
    p["pro_idpk"] =
        mtProdutos_.rowValue(r, mtProdutos_.fieldIndex(QStringLiteral("pro_idpk"))).toString().toStdString();
    p["pcb_idpk"] =
        mtProdutos_.rowValue(r, mtProdutos_.fieldIndex(QStringLiteral("pcb_idpk"))).toString().toStdString();
    // The quantity is sent back only when one came in the params, so the list can tell a typed
    // quantity from none.
    if (!qtdeProduto_.isEmpty())
        p["qtde_produto"] = qtdeProduto_.toStdString();
    screenServices().VoltarRota(QLatin1String(routes::INSERCAOITENSIMPRESSAO), p);
}

void TFrmProdutoBusca::PnBtnVoltarClick()
{
    // Going back with no parameters means the list adds nothing.
    screenServices().VoltarRota(QLatin1String(routes::INSERCAOITENSIMPRESSAO), std::nullopt);
}

} // namespace zk::labels

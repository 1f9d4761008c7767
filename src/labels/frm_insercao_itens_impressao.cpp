/*
 * Runs the label work-list screen: it lists the open company's queued label items in a grid, adds
 * products by search or by route parameters, edits one item in a floating panel, deletes one or
 * all items, and hands the chosen label model on to printing. Every change goes through the labels
 * functions with the connection and the open company, then CarregarItensEtiqueta reloads
 * mtProdutosEtiqueta_ and mostrarLista redraws the grid from it, so grid row r is always memtable
 * record r. A search with several matches leaves for the product search route, which comes back
 * through SetParams with "adicionar_produto". Double-click fills and shows the editor and disables
 * PnFundo(); confirming or cancelling goes through fecharEditor, which undoes both.
 */
#include "labels/frm_insercao_itens_impressao.h"

#include "core/base/errorsink.h"
#include "core/base/screenservices.h"
#include "core/base/text.h"
#include "core/session/documentsearch.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "labels/buscalistaetiquetas.h"
#include "labels/controlesetiqueta.h"
#include "labels/insereproduto.h"
#include "labels/itensetiqueta.h"
#include "labels/modeloetiqueta.h"
#include "shell/clickable_panel.h"
#include "shell/routes.h"
#include "shell/screen_helpers.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSvgWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace zk::labels {
namespace {

// Short "aviso" banner at the top of the screen, five seconds unless a caller passes another
// duration.
void aviso(const QString& texto, int segundos = 5)
{
    avisoTopo(texto, QStringLiteral("aviso"), segundos);
}

// One grid column: the memtable field it reads, the header text and the starting width.
struct Coluna
{
    const char* campo;
    const char* titulo;
    int largura; // 0: the default
};
// The order here is the grid's column order: column c shows field kColunas[c].campo, and the grid
// gets one column per entry.
const Coluna kColunas[] = {
    {"codigo_interno", "Código Interno", 100},
    {"descricao", "Descrição", 370},
    {"qtde", "Quantidade etiquetas", 150},
    {"preco", "Preço", 100},
    {"compra_numero", "Núm. Compra", 120},
    {"pacote_barra_idpk", "Código do pacote barra", 150},
    {"data_fabricacao", "Data fabricação/embalagem", 0},
    {"data_validade", "Data validade", 0},
    {"observacao", "Observação", 500},
};

// Price cells get "R$ " in front of formatarPreco of the value read as a double. Every other field
// is shown as its plain string.
QString textoCelula(const char* campo, const QVariant& v)
{
    if (qstrcmp(campo, "preco") == 0)
        return QStringLiteral("R$ ") + formatarPreco(v.toDouble());
    return v.toString();
}

} // namespace

// The memtable is created and opened once, before any load. Each later reload hands this same
// table to labels::CarregarItensEtiqueta.
TFrmInsercaoItensImpressao::TFrmInsercaoItensImpressao(ContextoEtiquetas contexto, QWidget* owner)
    : TFrmPai(owner), ctx_(std::move(contexto))
{
    setObjectName(QStringLiteral("TFrmInsercaoItensImpressao"));
    criarTabelaItens(mtProdutosEtiqueta_);
    mtProdutosEtiqueta_.open();
    construirTela();
    construirEditor();
}

void TFrmInsercaoItensImpressao::construirTela()
{
    ClickablePanel* voltar = nullptr;
    // corpoComTitulo returns the body layout and passes back the title bar's back panel through
    // the out-parameter.
    QVBoxLayout* layout =
        corpoComTitulo(PnFundo(), QStringLiteral("Lista de produtos para impressão"), &voltar);
    connect(voltar, &ClickablePanel::clicked, this, &TFrmInsercaoItensImpressao::PnBtnVoltarClick);

    auto* escolhas = new QHBoxLayout;
    // painelTipoImpressao builds the paper-type box and stores its label in lbTipo_, which
    // SetParams fills. The cast below depends on that panel having a QVBoxLayout.
    QFrame* pnTipo = painelTipoImpressao(PnFundo(), &lbTipo_);
    auto* tipo = static_cast<QVBoxLayout*>(pnTipo->layout());
    auto* trocarTipo =
        botaoPainel(pnTipo, QStringLiteral("LbTrocarTipoImpressao"), QStringLiteral("Trocar"), "#3d8bfd");
    connect(trocarTipo, &ClickablePanel::clicked, this,
            [this] { screenServices().AbrirRota(QLatin1String(routes::TIPOIMPRESSAO), std::nullopt); });
    tipo->addWidget(trocarTipo);
    escolhas->addWidget(pnTipo);

    // Hidden until mostrarModelo has a model to show.
    pnModelo_ = new QFrame(PnFundo());
    pnModelo_->setObjectName(QStringLiteral("PnModeloEtiquetaSelecionada"));
    // pnModelo_ is declared as a QWidget, so it is cast back to the QFrame it is in order to set
    // its frame.
    static_cast<QFrame*>(pnModelo_)->setFrameShape(QFrame::StyledPanel);
    auto* modelo = new QGridLayout(pnModelo_);
    modelo->addWidget(rotulo(pnModelo_, QStringLiteral("Modelo de etiqueta"), 12), 0, 0);
    lbModelo_ = rotulo(pnModelo_, QString(), 16, true);
    lbModelo_->setObjectName(QStringLiteral("LbModeloEtiquetaSelecionado"));
    modelo->addWidget(lbModelo_, 1, 0);
    svgModelo_ = new QSvgWidget(pnModelo_);
    svgModelo_->setObjectName(QStringLiteral("SvgEtiquetaSelecionada"));
    svgModelo_->setFixedSize(120, 72);
    // The picture spans all three rows of column 1, next to the caption, name and button.
    modelo->addWidget(svgModelo_, 0, 1, 3, 1);
    auto* trocarModelo =
        botaoPainel(pnModelo_, QStringLiteral("LbTrocarModeloEtiqueta"), QStringLiteral("Trocar"), "#3d8bfd");
    connect(trocarModelo, &ClickablePanel::clicked, this, &TFrmInsercaoItensImpressao::abrirModeloEtiqueta);
    modelo->addWidget(trocarModelo, 2, 0);
    pnModelo_->hide();
    escolhas->addWidget(pnModelo_);
    escolhas->addStretch(1);
    layout->addLayout(escolhas);

    layout->addWidget(
        rotulo(PnFundo(), QStringLiteral("Para adicionar produtos manualmente, busque no campo abaixo!")));
    auto* busca = new QHBoxLayout;
    edtBuscar_ = new QLineEdit(PnFundo());
    edtBuscar_->setObjectName(QStringLiteral("edtBuscarProduto"));
    edtBuscar_->setPlaceholderText(
        QStringLiteral("Informe o código interno ou código de barras ou SKU ou nome do produto..."));
    edtBuscar_->setMinimumHeight(34);
    // Pressing Enter and clicking Buscar both run pesquisar.
    connect(edtBuscar_, &QLineEdit::returnPressed, this, &TFrmInsercaoItensImpressao::pesquisar);
    busca->addWidget(edtBuscar_, 1);
    auto* buscar = botaoPainel(PnFundo(), QStringLiteral("pnBuscar"), QStringLiteral("Buscar"), "#3d8bfd");
    connect(buscar, &ClickablePanel::clicked, this, &TFrmInsercaoItensImpressao::pesquisar);
    busca->addWidget(buscar);
    auto* excluir = botaoPainel(PnFundo(), QStringLiteral("PnBtnExcluir"),
                                QStringLiteral("Excluir todos itens"), "#dc3545");
    connect(excluir, &ClickablePanel::clicked, this, &TFrmInsercaoItensImpressao::PnBtnExcluirClick);
    busca->addWidget(excluir);
    auto* compras = botaoPainel(PnFundo(), QStringLiteral("PnBtnBuscarCompras"),
                                QStringLiteral("Buscar nota fiscal de entrada"), "#198754");
    connect(compras, &ClickablePanel::clicked, this,
            [this] { screenServices().AbrirRota(QLatin1String(routes::COMPRASBUSCA), std::nullopt); });
    busca->addWidget(compras);
    layout->addLayout(busca);

    grid_ = new QTableWidget(0, static_cast<int>(std::size(kColunas)), PnFundo());
    grid_->setObjectName(QStringLiteral("dbGridProdutos"));
    // Cells can't be edited in place. Items are changed only through the editor panel, which opens
    // on double-click.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Single-row selection keeps currentRow, and so linhaSelecionada, to one item.
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->hide();
    for (int c = 0; c < grid_->columnCount(); ++c) {
        grid_->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(kColunas[c].titulo)));
        // Never narrower than its title: a cut title leaves the column unnamed.
        grid_->setColumnWidth(c,
                              std::max(kColunas[c].largura, grid_->horizontalHeader()->sectionSizeHint(c)));
    }
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Parented to the grid, so the menu is destroyed with it. One instance is reused for every
    // right-click.
    auto* menu = new QMenu(grid_);
    QAction* excluirItem = menu->addAction(QStringLiteral("Excluir Item"));
    excluirItem->setObjectName(QStringLiteral("ExcluirItem"));
    connect(excluirItem, &QAction::triggered, this, &TFrmInsercaoItensImpressao::ExcluirItemClick);
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& p) { menu->popup(grid_->viewport()->mapToGlobal(p)); });
    // A click on any cell of a row shows that row's barcode warning, if it has one.
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int) { dbGridProdutosCellClick(row); });
    // The clicked coordinates are ignored. The editor takes the current row from linhaSelecionada.
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { dbGridProdutosDblClick(); });
    layout->addWidget(grid_, 1);

    auto* rodape = new QHBoxLayout;
    rodape->addStretch(1);
    auto* continuar = botaoPainel(PnFundo(), QStringLiteral("PnBtnContinuarImpressao"),
                                  QStringLiteral("Continuar para impressão"), "#198754");
    connect(continuar, &ClickablePanel::clicked, this,
            &TFrmInsercaoItensImpressao::PnBtnContinuarImpressaoClick);
    rodape->addWidget(continuar);
    layout->addLayout(rodape);
}

// Builds the item editor as a direct child of the form, not of PnFundo(). Disabling PnFundo()
// while editing therefore leaves this panel usable.
void TFrmInsercaoItensImpressao::construirEditor()
{
    auto* painel = new QFrame(this);
    painel->setObjectName(QStringLiteral("pnEditarItem"));
    // The id selector styles only the panel itself, so its labels and edits don't inherit the
    // border.
    painel->setStyleSheet(QStringLiteral("#pnEditarItem { background: white; border: 1px solid #9aa5b1; "
                                         "border-radius: 8px; }"));
    painel->setFixedSize(520, 490);
    auto* l = new QVBoxLayout(painel);
    l->addWidget(rotulo(painel, QStringLiteral("Edição do item"), 18, true));
    // Adds a caption plus a line edit, stores the edit through the pointer reference and makes a
    // click select its whole text.
    auto campo = [&](const QString& titulo, QLineEdit*& edit, const QString& nome) {
        l->addWidget(rotulo(painel, titulo));
        edit = new QLineEdit(painel);
        edit->setObjectName(nome);
        selecionarTudoAoClicar(edit);
        l->addWidget(edit);
    };
    campo(QStringLiteral("Produto"), edtNome_, QStringLiteral("edtNomeProduto"));
    l->addWidget(rotulo(painel, QStringLiteral("Observação")));
    mmObservacao_ = new QPlainTextEdit(painel);
    mmObservacao_->setObjectName(QStringLiteral("mmObservacaoProduto"));
    mmObservacao_->setFixedHeight(54);
    l->addWidget(mmObservacao_);
    campo(QStringLiteral("Preço"), edtPreco_, QStringLiteral("edtPrecoProduto"));
    campo(QStringLiteral("Data fabricação/embalagem"), edtFabricacao_,
          QStringLiteral("edtDataFabricacaoProduto"));
    campo(QStringLiteral("Data de validade"), edtValidade_, QStringLiteral("edtDataValidadeProduto"));
    campo(QStringLiteral("Quantidade de etiquetas para imprimir"), edtQtde_,
          QStringLiteral("edtQtdeProduto"));
    // Both dates may stay empty. Their length is capped at kTamanhoData.
    for (QLineEdit* d : {edtFabricacao_, edtValidade_}) {
        d->setPlaceholderText(QStringLiteral("Opcional"));
        d->setMaxLength(kTamanhoData);
    }
    // Price takes digits and a decimal comma, and quantity takes digits only. On leaving each
    // field, its text is rewritten in normalised form.
    aceitarSomente(edtPreco_, QStringLiteral("0123456789,"));
    aceitarSomente(edtQtde_, QStringLiteral("0123456789"));
    connect(edtPreco_, &QLineEdit::editingFinished, this,
            [this] { edtPreco_->setText(normalizarTextoPreco(edtPreco_->text())); });
    connect(edtQtde_, &QLineEdit::editingFinished, this,
            [this] { edtQtde_->setText(QString::number(normalizarQuantidade(edtQtde_->text()))); });
    // Enter moves name → price → manufacture date → expiry date → quantity, and Enter in quantity
    // confirms. The observation memo is left out of this chain.
    connect(edtNome_, &QLineEdit::returnPressed, edtPreco_, qOverload<>(&QWidget::setFocus));
    connect(edtPreco_, &QLineEdit::returnPressed, edtFabricacao_, qOverload<>(&QWidget::setFocus));
    connect(edtFabricacao_, &QLineEdit::returnPressed, edtValidade_, qOverload<>(&QWidget::setFocus));
    connect(edtValidade_, &QLineEdit::returnPressed, edtQtde_, qOverload<>(&QWidget::setFocus));
    connect(edtQtde_, &QLineEdit::returnPressed, this, &TFrmInsercaoItensImpressao::pnBtnConfirmarClick);
    auto* botoes = new QHBoxLayout;
    auto* confirmar =
        botaoPainel(painel, QStringLiteral("pnBtnConfirmar"), QStringLiteral("Confirmar"), "#198754");
    connect(confirmar, &ClickablePanel::clicked, this, &TFrmInsercaoItensImpressao::pnBtnConfirmarClick);
    auto* cancelar =
        botaoPainel(painel, QStringLiteral("pnBtnCancelar"), QStringLiteral("Cancelar"), "#6c7a89");
    connect(cancelar, &ClickablePanel::clicked, this, &TFrmInsercaoItensImpressao::pnBtnCancelarClick);
    botoes->addWidget(confirmar);
    botoes->addWidget(cancelar);
    l->addLayout(botoes);
    // Hidden until dbGridProdutosDblClick opens it.
    painel->hide();
    pnEditar_ = painel;
}

// The list is reloaded on every arrival, whatever the action, and the paper-type label is
// refreshed from the session parameters.
void TFrmInsercaoItensImpressao::SetParams(const Json& params)
{
    TFrmPai::SetParams(params);
    CarregarItensEtiqueta();
    FAcao = textoParam(params, "acao");
    lbTipo_->setText(textoTipoImpressao(ctx_.sessao->Parametros()));
    // With "escolha_etiqueta" but no "etiqueta_selecionada", the user is sent back to the model
    // choice and the model panel is left as it was.
    if (FAcao == QLatin1String("escolha_etiqueta")) {
        FModeloEtiquetaIdpk = textoParam(params, "etiqueta_selecionada");
        if (FModeloEtiquetaIdpk.isEmpty()) {
            abrirModeloEtiqueta();
            return;
        }
        mostrarModelo(FModeloEtiquetaIdpk);
    } else if (FAcao == QLatin1String("adicionar_produto")) {
        // The quantity typed before the search travels back with the product.
        const QString qtde = textoParam(params, "qtde_produto");
        // "3" gives 3 labels and an absent value gives 1. A non-numeric value becomes 0 through
        // toInt and is passed on as is.
        InsereProduto(qtde.isEmpty() ? 1 : qtde.toInt(), textoParam(params, "pro_idpk"),
                      textoParam(params, "pcb_idpk"));
    }
}

// Looks up the model in the open company by its numeric id. If none is found, the panel is still
// shown, with an empty name and no picture.
void TFrmInsercaoItensImpressao::mostrarModelo(const QString& idpk)
{
    const auto modelo = lerModeloEtiqueta(ctx_.dm->Conexao(), ctx_.empresaAberta(), idpk.toLongLong());
    lbModelo_->setText(modelo ? modelo->descricao : QString());
    // The old picture is cleared first, so a model without an image URL does not keep the previous
    // model's picture.
    svgModelo_->load(QByteArray());
    if (modelo && !modelo->imagemUrl.isEmpty())
        LoadSvgToSkSvg(ctx_.sessao->Cache(), svgModelo_, modelo->imagemUrl);
    pnModelo_->show();
}

void TFrmInsercaoItensImpressao::AtualizarTela()
{
    TFrmPai::AtualizarTela();
    escolherModeloNovamente();
}

void TFrmInsercaoItensImpressao::OnEnter()
{
    entrarNoAssistente(ctx_);
}

// "escolher_modelo_etiqueta" is the action on which TFrmModeloEtiqueta::SetParams rebuilds its
// model cards.
void TFrmInsercaoItensImpressao::abrirModeloEtiqueta()
{
    Json p = Json::object();
    p["acao"] = "escolher_modelo_etiqueta";
    screenServices().AbrirRota(QLatin1String(routes::MODELOETIQUETA), p);
}

// Called after every change to the list, so the grid always matches the stored items.
void TFrmInsercaoItensImpressao::CarregarItensEtiqueta()
{
    labels::CarregarItensEtiqueta(ctx_.dm->Conexao(), ctx_.empresaAberta(), mtProdutosEtiqueta_);
    mostrarLista();
}

// Rebuilds every cell from the memtable. setItem replaces each row's previous items, so rows left
// over from an earlier, longer list are dropped by setRowCount.
void TFrmInsercaoItensImpressao::mostrarLista()
{
    grid_->setRowCount(mtProdutosEtiqueta_.recordCount());
    for (int r = 0; r < mtProdutosEtiqueta_.recordCount(); ++r) {
        // A row is painted red with white text exactly when AvisoCodigoBarras has a message for
        // it. That is the same message a click on the row shows.
        const bool marcada =
            !AvisoCodigoBarras(textoDe(r, "codigo_interno"), textoDe(r, "pacote_barra_idpk")).isEmpty();
        for (int c = 0; c < grid_->columnCount(); ++c) {
            const QVariant v = mtProdutosEtiqueta_.rowValue(
                r, mtProdutosEtiqueta_.fieldIndex(QLatin1String(kColunas[c].campo)));
            auto* item = new QTableWidgetItem(textoCelula(kColunas[c].campo, v));
            if (marcada) {
                item->setBackground(QColor(255, 0, 0));
                item->setForeground(Qt::white);
            }
            grid_->setItem(r, c, item);
        }
    }
}

// Reads field campo of memtable record row as text, looking the field up by name on each call.
QString TFrmInsercaoItensImpressao::textoDe(int row, const char* campo) const
{
    return mtProdutosEtiqueta_.rowValue(row, mtProdutosEtiqueta_.fieldIndex(QLatin1String(campo))).toString();
}

// Returns -1 for an empty grid and falls back to row 0 when nothing is current. With 3 rows and no
// selection, it returns 0.
int TFrmInsercaoItensImpressao::linhaSelecionada() const
{
    if (grid_->rowCount() == 0)
        return -1;
    const int r = grid_->currentRow();
    return r >= 0 ? r : 0;
}

// The box is disabled while the lookup runs and re-enabled after success or either caught
// exception. Empty text does nothing.
void TFrmInsercaoItensImpressao::pesquisar()
{
    edtBuscar_->setEnabled(false);
    try {
        if (!edtBuscar_->text().isEmpty())
            BuscarProdutos(edtBuscar_->text());
    } catch (const TextoBuscaLongo& e) {
        // The user's text, not a fault: said, not logged.
        aviso(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        // Other failures are logged under "BuscarProdutos" and are not shown to the user.
        RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("Exception"),
                         QStringLiteral("BuscarProdutos"));
    }
    edtBuscar_->setEnabled(true);
    edtBuscar_->setFocus();
}

// Exactly one match is inserted at once, using the quantity carried in r.busca. Several matches
// open the product search with the text and quantity. No match changes nothing.
void TFrmInsercaoItensImpressao::BuscarProdutos(const QString& filtro)
{
    const ResultadoBusca r = labels::BuscarProdutos(ctx_.dm->Conexao(), ctx_.empresaAberta(), filtro);
    if (r.linhas.size() == 1) {
        InsereProduto(r.busca.quantidade, QString::number(r.linhas.front().produto), r.linhas.front().pacote);
    } else if (r.linhas.size() > 1) {
        Json p = Json::object();
        p["acao"] = "produto_insercao";
        p["parametro_busca"] = r.busca.texto.toStdString();
        // This quantity returns as "qtde_produto" with "adicionar_produto" when a product is
        // picked.
        p["qtde_produto"] = r.busca.quantidade;
        screenServices().AbrirRota(QLatin1String(routes::PRODUTOBUSCA), p);
    }
}

// On failure, an "erro" banner built by mensagemErroInsercao is shown and the list is left as is.
// On success, the list is reloaded and any warning that came with the item is shown.
void TFrmInsercaoItensImpressao::InsereProduto(int qtde, const QString& produtoIdpk,
                                               const QString& pacoteIdpk)
{
    const ItemInserido item =
        labels::InsereProduto(ctx_.dm->Conexao(), ctx_.empresaAberta(), qtde, produtoIdpk, pacoteIdpk);
    if (!item.inserido) {
        avisoTopo(mensagemErroInsercao(item), QStringLiteral("erro"), 5);
    } else {
        CarregarItensEtiqueta();
        if (!item.aviso.isEmpty())
            aviso(item.aviso);
    }
    // Cleared after success and failure alike, ready for the next code.
    edtBuscar_->clear();
    edtBuscar_->setFocus();
}

void TFrmInsercaoItensImpressao::dbGridProdutosCellClick(int row)
{
    // Clicks outside the memtable's records are ignored.
    if (row < 0 || row >= mtProdutosEtiqueta_.recordCount())
        return;
    const QString texto =
        AvisoCodigoBarras(textoDe(row, "codigo_interno"), textoDe(row, "pacote_barra_idpk"));
    if (!texto.isEmpty())
        aviso(texto);
}

// Deletes by the record's "idpk" field, which is not one of the grid columns. With no current row,
// that is the first row.
void TFrmInsercaoItensImpressao::ExcluirItemClick()
{
    const int r = linhaSelecionada();
    if (r < 0) {
        aviso(QStringLiteral("Nenhum produto selecionado para excluir!"));
        return;
    }
    excluirItem(ctx_.dm->Conexao(), ctx_.empresaAberta(), textoDe(r, "idpk").toLongLong());
    CarregarItensEtiqueta();
}

void TFrmInsercaoItensImpressao::PnBtnExcluirClick()
{
    // Nothing is deleted unless the user confirms.
    if (!perguntar(QStringLiteral("Deseja realmente excluir todos itens?")))
        return;
    excluirTodosItens(ctx_.dm->Conexao(), ctx_.empresaAberta());
    CarregarItensEtiqueta();
}

// Refuses to go on with an empty list. Otherwise it passes the model id last received with
// "escolha_etiqueta".
void TFrmInsercaoItensImpressao::PnBtnContinuarImpressaoClick()
{
    if (mtProdutosEtiqueta_.recordCount() == 0) {
        aviso(QStringLiteral("Informe produtos antes de imprimir etiquetas!"));
        return;
    }
    Json p = Json::object();
    p["etiqueta_selecionada"] = FModeloEtiquetaIdpk.toStdString();
    screenServices().AbrirRota(QLatin1String(routes::IMPRESSAO), p);
}

// Back leads to the label model choice, not to the paper type.
void TFrmInsercaoItensImpressao::PnBtnVoltarClick()
{
    abrirModeloEtiqueta();
}

// Hides the side menu and disables PnFundo(), so the editor is the only live part of the screen
// until fecharEditor.
void TFrmInsercaoItensImpressao::dbGridProdutosDblClick()
{
    const int r = linhaSelecionada();
    if (r < 0) {
        aviso(QStringLiteral("Nenhum produto para edição!"), 3);
        return;
    }
    screenServices().OcultarMenuLateral();
    // Remembers which item is being edited. pnBtnConfirmarClick saves to this id.
    ProdutoEtiquetaIdpk = textoDe(r, "idpk");
    edtNome_->setText(textoDe(r, "descricao"));
    edtFabricacao_->setText(textoDe(r, "data_fabricacao"));
    edtValidade_->setText(textoDe(r, "data_validade"));
    edtQtde_->setText(textoDe(r, "qtde"));
    // The stored price is reformatted through formatarPreco, so it reads the same way the grid
    // shows it.
    edtPreco_->setText(formatarPreco(textoDe(r, "preco").toDouble()));
    mmObservacao_->setPlainText(textoDe(r, "observacao"));
    PnFundo()->setEnabled(false);
    CentralizarPainel(pnEditar_, this);
    pnEditar_->show();
    pnEditar_->raise();
    edtNome_->setFocus();
}

void TFrmInsercaoItensImpressao::pnBtnConfirmarClick()
{
    // The quantity is normalised in the field first, so the field shows what gets saved.
    edtQtde_->setText(QString::number(normalizarQuantidade(edtQtde_->text())));
    try {
        EdicaoItem e;
        e.idpk = ProdutoEtiquetaIdpk.toLongLong();
        e.descricao = edtNome_->text();
        e.qtde = normalizarQuantidade(edtQtde_->text());
        e.preco = lerTextoPreco(edtPreco_->text());
        e.dataFabricacao = edtFabricacao_->text();
        e.dataValidade = edtValidade_->text();
        e.observacao = mmObservacao_->toPlainText();
        // Saves to the open company. Any std::exception leaves the editor open with the typed
        // values.
        salvarEdicao(ctx_.dm->Conexao(), ctx_.empresaAberta(), e);
    } catch (const std::exception& ex) {
        const QString msg = QString::fromUtf8(ex.what());
        RegistrarExcecao(msg, QStringLiteral("Exception"), QStringLiteral("pnBtnConfirmarClick"));
        // The exception text is logged and also shown to the user, after "Não foi possível
        // salvar!".
        aviso(QStringLiteral("Não foi possível salvar!\r\n\r\n") + msg);
        return;
    }
    CarregarItensEtiqueta();
    fecharEditor();
}

void TFrmInsercaoItensImpressao::pnBtnCancelarClick()
{
    fecharEditor();
}

// Undoes what dbGridProdutosDblClick set up: the side menu comes back, the panel hides and
// PnFundo() is re-enabled.
void TFrmInsercaoItensImpressao::fecharEditor()
{
    screenServices().ExibirMenuLateral();
    pnEditar_->hide();
    PnFundo()->setEnabled(true);
}

} // namespace zk::labels

/*
 * Lists the print queue's documents and lets the user print or preview them. `lista_` holds the
 * rows and pages them in. `DocumentosModel` reads it by reference, and the screen tells the model
 * of each change through insert, row-change or reset calls. `PinturaDocumentos` paints the cells
 * with cached laid-out text. Notices that a document was saved arrive on another thread, are
 * queued to this one and update one row, while `AtualizarTela` inserts newly arrived rows.
 * Printing and previewing build `PedidoImpressao` requests, hand them to `ctx_.enviar`, poll the
 * futures behind a busy overlay, then show previews or errors and may reload the list.
 */
#include "autoprint/frm_impressao_automatica_documentos.h"

#include "core/base/screenservices.h"
#include "core/session/documentsearch.h"
#include "shell/routes.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <set>

namespace zk::autoprint {
namespace {

// One grid column: header text, starting width in pixels and cell alignment.
struct Coluna
{
    const char* titulo;
    int largura;
    Qt::Alignment alinhamento;
};

// Column indices. They must stay in the order of `kColunas`, because `texto`, `corTexto`, `data`
// and `headerData` all index by the same number.
enum Campo
{
    cStatusImpressao,
    cDataImpressao,
    cTipo,
    cNumero,
    cStatus,
    cCliente,
    cValorTotal,
    cDataHora,
};

// Its size is the model's column count. Each width is applied once in `construir`, after which the
// user may resize the columns.
const Coluna kColunas[] = {
    {"Status impressão", 110, Qt::AlignCenter},
    {"Data impressão", 140, Qt::AlignCenter},
    {"Tipo", 100, Qt::AlignCenter},
    {"Número", 80, Qt::AlignCenter},
    {"Situação", 100, Qt::AlignCenter},
    {"Cliente", 260, Qt::AlignLeft | Qt::AlignVCenter},
    {"Valor total (R$)", 100, Qt::AlignRight | Qt::AlignVCenter},
    {"Última alteração", 140, Qt::AlignCenter},
};

// Named text colours chosen by `corTexto`, plus `kCiano`, which the delegate uses as the selected
// row's background.
const QColor kVerde(0x52, 0xC4, 0x1A), kAzul(0x15, 0x79, 0xFF), kRoxo(0x76, 0x32, 0xD1),
    kLaranja(0xFA, 0x91, 0x1D), kVermelho(0xF5, 0x23, 0x2E), kCinza(151, 151, 151), kPrata(0xC0, 0xC0, 0xC0),
    kCiano(0xE0, 0xFF, 0xFF);

// A column index outside `Campo` yields an empty string, which gets no colour and paints nothing.
QString texto(const DocumentoListado& d, int coluna)
{
    switch (coluna) {
    case cStatusImpressao:
        return d.statusImpressao;
    case cDataImpressao:
        return d.dataHoraImpressao;
    case cTipo:
        return d.tipo;
    case cNumero:
        return d.numero;
    case cStatus:
        return d.status;
    case cCliente:
        return d.cliente;
    case cValorTotal:
        // Formatted in Brazilian Portuguese with two decimals, so 1234.5 shows as "1.234,50".
        return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(d.valorTotal, 'f', 2);
    case cDataHora:
        return d.dataHora;
    }
    return {};
}

// The colour of a cell's text; invalid for the grid's own.
QColor corTexto(int coluna, const QString& v)
{
    // Exact, case-sensitive match of the cell text against each listed value.
    const auto eh = [&](std::initializer_list<const char*> valores) {
        for (const char* x : valores)
            if (v == QLatin1String(x))
                return true;
        return false;
    };
    // Only the listed values of these four columns are coloured. For example, `cStatus`
    // "CANCELADO" gives `kVermelho`, while "cancelado" or any other column falls through to the
    // invalid colour.
    switch (coluna) {
    case cTipo:
        if (eh({"VENDA", "NOTA FISCAL"}))
            return kVerde;
        if (eh({"PEDIDO"}))
            return kAzul;
        if (eh({"ORCAMENTO"}))
            return kRoxo;
        if (eh({"BONIFICACAO"}))
            return kLaranja;
        break;
    case cStatus:
        if (eh({"FINALIZADA", "EMITIDA"}))
            return kVerde;
        if (eh({"PENDENTE", "INCORRETA"}))
            return kLaranja;
        if (eh({"CANCELADA", "CANCELADO", "EXCLUIDO"}))
            return kVermelho;
        if (eh({"REJEITADA"}))
            return kRoxo;
        if (eh({"AGUARDANDO"}))
            return kAzul;
        if (eh({"ESTORNADA"}))
            return kCinza;
        break;
    case cStatusImpressao:
        if (eh({"IMPRESSO"}))
            return kVerde;
        if (eh({"PENDENTE"}))
            return kLaranja;
        if (eh({"ERRO"}))
            return kVermelho;
        break;
    case cCliente:
        if (eh({"NENHUM CLIENTE INFORMADO"}))
            return kPrata;
        break;
    }
    return {};
}

} // namespace

// Holds no rows of its own. After each change to the list, the screen calls `inserirLinhas`,
// `linhaAlterada` or `recarregar` so that views re-read the list.
class DocumentosModel : public QAbstractTableModel
{
public:
    DocumentosModel(const ListaDocumentos& lista, QObject* parent)
        : QAbstractTableModel(parent), lista_(lista)
    {}

    // Announces rows `primeira` through `ultima` inclusive. The list already holds them when this
    // runs, so begin and end follow each other directly.
    void inserirLinhas(int primeira, int ultima)
    {
        beginInsertRows({}, primeira, ultima);
        endInsertRows();
    }
    // Repaints every column of one row, from 0 to the last.
    void linhaAlterada(int linha) { emit dataChanged(index(linha, 0), index(linha, columnCount() - 1)); }
    // A full reset clears the views' current index, which `mostrar` then restores from
    // `lista_.linhaAtual()`.
    void recarregar()
    {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat table, so only the invisible root has rows.
        return parent.isValid() ? 0 : static_cast<int>(lista_.linhas().size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(std::size(kColunas));
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Rows past the list's end answer empty rather than reading out of range.
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const auto& d = lista_.linhas()[index.row()];
        const QString v = texto(d, index.column());
        switch (role) {
        case Qt::DisplayRole:
            return v;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(kColunas[index.column()].alinhamento);
        // An invalid colour becomes an empty variant, so the delegate falls back to the palette's
        // Text colour.
        case Qt::ForegroundRole: {
            const QColor c = corTexto(index.column(), v);
            return c.isValid() ? QVariant(c) : QVariant();
        }
        case Qt::FontRole: {
            const int c = index.column();
            // The type, situation and print-status columns are bold.
            if (c == cTipo || c == cStatus || c == cStatusImpressao) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        }
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < columnCount())
            return QString::fromUtf8(kColunas[section].titulo);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    // Not owned. It is read on every call, so its rows are whatever the list holds now.
    const ListaDocumentos& lista_;
};

namespace {

// Paints a cell in one line, plain text, on light cyan when its row is
// selected, keeping the text colour of the colour table. The grid is painted
// again whenever something passes over it (the busy overlay of each timer
// cycle): each cell's text is laid out once, for its width and font, and
// kept, so a repaint draws and does not shape text again.
class PinturaDocumentos : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Fills the cell itself (`kCiano` when selected, otherwise the palette's Base), so the style's
    // own selection highlight is never drawn. The text sits 4 px inside each side, is centred
    // vertically and is placed by alignment: in a 100 px area a 60 px text starts at left+20 when
    // centred, or at right+1-60 when right-aligned.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const bool selecionada = opt.state & QStyle::State_Selected;
        // Save and restore keep this cell's pen, font and clip from reaching the next cell.
        painter->save();
        painter->fillRect(opt.rect, selecionada ? kCiano : opt.palette.color(QPalette::Base));
        const QVariant cor = index.data(Qt::ForegroundRole);
        painter->setPen(cor.isValid() ? cor.value<QColor>() : opt.palette.color(QPalette::Text));
        painter->setFont(opt.font);
        const QRect area = opt.rect.adjusted(4, 0, -4, 0);
        const QStaticText& t = texto(opt, index.data().toString(), area.width());
        const QSizeF tamanho = t.size();
        qreal x = area.left();
        if (opt.displayAlignment & Qt::AlignRight)
            x = area.right() + 1 - tamanho.width();
        else if (opt.displayAlignment & Qt::AlignHCenter)
            x = area.left() + (area.width() - tamanho.width()) / 2;
        // Clipping keeps rounding in the placement from spilling into the neighbouring cell.
        painter->setClipRect(area, Qt::IntersectClip);
        painter->drawStaticText(QPointF(x, area.top() + (area.height() - tamanho.height()) / 2), t);
        painter->restore();
    }

private:
    // The text laid out in one line (every blank a space) and elided to the
    // width, for the font.
    const QStaticText& texto(const QStyleOptionViewItem& opt, QString valor, int largura) const
    {
        // The key joins font, width and raw text. Widening a column or changing the font therefore
        // lays the same text out again under a new key.
        const QString chave =
            opt.font.key() + QLatin1Char('|') + QString::number(largura) + QLatin1Char('|') + valor;
        if (const auto it = textos_.constFind(chave); it != textos_.constEnd())
            return *it;
        // Bounded: a long scroll lays out new cells, old ones go.
        if (textos_.size() >= 4096)
            textos_.clear();
        // Line breaks and tabs become spaces so every cell stays on one line. This runs after the
        // key is built, so the key holds the raw text.
        for (QChar& c : valor)
            if (c.isSpace())
                c = QLatin1Char(' ');
        // Cut to the width with a trailing ellipsis, measured with the cell's own font metrics.
        QStaticText t(opt.fontMetrics.elidedText(valor, Qt::ElideRight, largura));
        // Plain text, so a client name that looks like markup is drawn as written.
        t.setTextFormat(Qt::PlainText);
        // Laying the text out now, for the font, lets `drawStaticText` only draw on later
        // repaints.
        t.prepare(QTransform(), opt.font);
        // Returns the stored copy, which `paint` uses at once, before any further call can change
        // the hash.
        return *textos_.insert(chave, t);
    }

    // `mutable` because `paint` and `texto` are const.
    mutable QHash<QString, QStaticText> textos_;
};

// Places the button with id `id` at row id/colunas, column id%colunas; with 3 columns, id 4 lands
// at row 1, column 1. The id is what `checkedId` later hands to the filters.
QRadioButton* radio(QButtonGroup* grupo, QGridLayout* grade, const char* texto, int id, int colunas)
{
    auto* r = new QRadioButton(QString::fromUtf8(texto));
    grupo->addButton(r, id);
    grade->addWidget(r, id / colunas, id % colunas);
    return r;
}

} // namespace

// `lista_` is built from `ctx_`'s database and company after `ctx_` has taken the moved context,
// which holds only while `ctx_` is initialised before `lista_`.
TFrmImpressaoAutomaticaDocumentos::TFrmImpressaoAutomaticaDocumentos(ContextoDocumentos contexto,
                                                                     QWidget* owner)
    : TFrmPai(owner), ctx_(std::move(contexto)), lista_(*ctx_.db, ctx_.empresa)
{
    setObjectName(QStringLiteral("TFrmImpressaoAutomaticaDocumentos"));
    construir();
    // Without a notice source the list only changes through searches, paging, `AtualizarTela` and
    // reloads. `inscricao_` keeps the subscription alive until the destructor resets it.
    if (ctx_.avisos) {
        // Told on the executor's thread; the list is read on this one.
        inscricao_ = ctx_.avisos->inscrever([this](qint64 idpk) {
            // The lambda's context is `this`, so Qt runs it on this object's thread and drops it
            // if the screen is gone.
            QMetaObject::invokeMethod(
                this, [this, idpk] { documentoGravado(idpk); }, Qt::QueuedConnection);
        });
    }
}

TFrmImpressaoAutomaticaDocumentos::~TFrmImpressaoAutomaticaDocumentos()
{
    // A job still queued must not call back into a destroyed screen; the
    // executor owns its work, the futures are only dropped. Calls already
    // handed to this thread go with the object.
    inscricao_.reset();
    pendentes_.clear();
}

// Builds the title bar with its three buttons, the search box and the two filter groups, the grid,
// and the polling timer. Object names let other code find the controls.
void TFrmImpressaoAutomaticaDocumentos::construir()
{
    auto* layout = new QVBoxLayout(PnFundo());
    auto* topo = new QHBoxLayout;
    auto* titulo = new QLabel(QStringLiteral("Fila de impressão de documentos"));
    titulo->setObjectName(QStringLiteral("LblTitulo"));
    QFont ft = titulo->font();
    ft.setPointSize(16);
    ft.setBold(true);
    titulo->setFont(ft);
    topo->addWidget(titulo);
    topo->addStretch();
    // Each top-bar button runs the given member function on click.
    const auto botao = [&](const char* nome, const char* texto,
                           void (TFrmImpressaoAutomaticaDocumentos::*acao)()) {
        auto* b = new QPushButton(QString::fromUtf8(texto));
        b->setObjectName(QString::fromLatin1(nome));
        connect(b, &QPushButton::clicked, this, acao);
        topo->addWidget(b);
    };
    botao("PnBtnConfiguracao", "Configurações", &TFrmImpressaoAutomaticaDocumentos::pnBtnConfiguracaoClick);
    botao("PnBtnVisualizar", "Visualizar", &TFrmImpressaoAutomaticaDocumentos::pnBtnVisualizarClick);
    botao("PnBtnImprimir", "Imprimir", &TFrmImpressaoAutomaticaDocumentos::pnBtnImprimirClick);
    layout->addLayout(topo);

    auto* filtros = new QHBoxLayout;
    auto* busca = new QVBoxLayout;
    auto* rotulo = new QLabel(QStringLiteral("Busca de documentos"));
    rotulo->setObjectName(QStringLiteral("Label4"));
    busca->addWidget(rotulo);
    auto* linhaBusca = new QHBoxLayout;
    edtBuscar_ = new QLineEdit;
    edtBuscar_->setObjectName(QStringLiteral("EdtBuscarDocumentos"));
    edtBuscar_->setPlaceholderText(QStringLiteral("Busque os documentos pelo número ou cliente..."));
    // Enter in the box and the magnifier button both run a full search.
    connect(edtBuscar_, &QLineEdit::returnPressed, this,
            &TFrmImpressaoAutomaticaDocumentos::BuscarDocumentos);
    linhaBusca->addWidget(edtBuscar_);
    auto* lupa = new QPushButton(QStringLiteral("🔍"));
    lupa->setObjectName(QStringLiteral("Panel7"));
    connect(lupa, &QPushButton::clicked, this, &TFrmImpressaoAutomaticaDocumentos::BuscarDocumentos);
    linhaBusca->addWidget(lupa);
    busca->addLayout(linhaBusca);
    busca->addStretch();
    filtros->addLayout(busca, 1);

    const auto grupo = [&](const char* nome, const char* titulo, std::initializer_list<const char*> itens,
                           int colunas) {
        auto* caixa = new QGroupBox(QString::fromUtf8(titulo));
        caixa->setObjectName(QString::fromLatin1(nome));
        auto* grade = new QGridLayout(caixa);
        auto* g = new QButtonGroup(caixa);
        int id = 0;
        for (const char* item : itens)
            radio(g, grade, item, id++, colunas);
        g->button(0)->setChecked(true);
        connect(g, &QButtonGroup::idClicked, this, [this] { BuscarDocumentos(); });
        filtros->addWidget(caixa);
        return g;
    };
    rgTipo_ =
        grupo("RgTipo", "Tipo", {"Todos", "Venda", "Pedido", "Orçamento", "Bonificação", "Nota Fiscal"}, 3);
    rgStatus_ = grupo("RgStatusImpressao", "Status impressão", {"Todos", "Pendente", "Impresso", "Erro"}, 2);
    layout->addLayout(filtros);

    grid_ = new QTableView;
    grid_->setObjectName(QStringLiteral("DbGridDocumentos"));
    // The model reads `lista_` and is owned by the grid.
    model_ = new DocumentosModel(lista_, grid_);
    grid_->setModel(model_);
    grid_->setItemDelegate(new PinturaDocumentos(grid_));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected for Imprimir, while Visualizar uses only the current row.
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    for (int c = 0; c < model_->columnCount(); ++c)
        grid_->setColumnWidth(c, kColunas[c].largura);
    // The right-click menu shows the grid's own actions, Imprimir and Visualizar.
    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* imprimir = new QAction(QStringLiteral("Imprimir"), grid_);
    connect(imprimir, &QAction::triggered, this, &TFrmImpressaoAutomaticaDocumentos::pnBtnImprimirClick);
    auto* visualizar = new QAction(QStringLiteral("Visualizar"), grid_);
    connect(visualizar, &QAction::triggered, this, &TFrmImpressaoAutomaticaDocumentos::pnBtnVisualizarClick);
    grid_->addActions({imprimir, visualizar});
    // A change of current row drives the paging in `linhaMudou`.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& atual) { linhaMudou(atual.row()); });
    layout->addWidget(grid_, 1);

    // Every 50 ms it checks the pending print futures. `executar` starts it and `acompanhar` stops
    // it once all are ready.
    espera_ = new QTimer(this);
    espera_->setInterval(50);
    connect(espera_, &QTimer::timeout, this, &TFrmImpressaoAutomaticaDocumentos::acompanhar);
}

// Only the first entry runs the search. Later entries keep the list, filters and scroll as they
// were, and every entry switches the document search back on.
void TFrmImpressaoAutomaticaDocumentos::OnEnter()
{
    TFrmPai::OnEnter();
    if (ctx_.marcarMenu)
        ctx_.marcarMenu();
    if (!inicializado_) {
        inicializado_ = true;
        BuscarDocumentos();
    }
    if (ctx_.buscaDocumentos)
        ctx_.buscaDocumentos->AtivarDesativarBuscaDocumentos(true);
}

void TFrmImpressaoAutomaticaDocumentos::mostrar()
{
    // With its signals blocked, the reset and restoring the current row do not reach `linhaMudou`,
    // which could load another page.
    const QSignalBlocker bloqueio(grid_->selectionModel());
    model_->recarregar();
    // A current row of -1 means none, and the grid is left without one.
    if (lista_.linhaAtual() >= 0)
        grid_->setCurrentIndex(model_->index(lista_.linhaAtual(), 0));
}

void TFrmImpressaoAutomaticaDocumentos::BuscarDocumentos()
{
    FiltrosLista f{edtBuscar_->text(), rgTipo_->checkedId(), rgStatus_->checkedId()};
    lerLista([&] { lista_.BuscarDocumentos(f); });
    mostrar();
    // A new search starts at its first row, wherever the last one was scrolled.
    grid_->scrollToTop();
}

// Exceptions derived from `std::exception` become an error box and the screen goes on; any other
// kind propagates to the caller.
void TFrmImpressaoAutomaticaDocumentos::lerLista(const std::function<void()>& ler)
{
    // The rows read so far stay listed; the reason goes to the error box.
    try {
        ler();
    } catch (const std::exception& e) {
        screenServices().MostrarErro(QStringLiteral("Não foi possível ler a fila de impressão.\n\n") +
                                     QString::fromUtf8(e.what()));
    }
}

// Records the current row. When `deveCarregarMais` says so, it reads the next page and announces
// only the appended rows: 50 rows plus a page of 50 gives `inserirLinhas(50, 99)`.
void TFrmImpressaoAutomaticaDocumentos::linhaMudou(int linha)
{
    lista_.setLinhaAtual(linha);
    if (lista_.deveCarregarMais(linha)) {
        const int antes = static_cast<int>(lista_.linhas().size());
        lerLista([this] { lista_.CarregarPaginaDocumentos(); });
        const int depois = static_cast<int>(lista_.linhas().size());
        if (depois > antes) {
            model_->inserirLinhas(antes, depois - 1);
        }
    }
}

// While a load or update is running, the notice is dropped. `AtualizarDocumento` returns the row
// it changed, or -1 when the document is not listed.
void TFrmImpressaoAutomaticaDocumentos::documentoGravado(qint64 idpk)
{
    if (lista_.carregando() || lista_.atualizando())
        return;
    int linha = -1;
    lerLista([&] { linha = lista_.AtualizarDocumento(idpk); });
    if (linha >= 0)
        model_->linhaAlterada(linha);
}

// An empty list is simply reset by `mostrar`, since there is no selection or scroll to keep.
void TFrmImpressaoAutomaticaDocumentos::AtualizarTela()
{
    TFrmPai::AtualizarTela();
    if (lista_.carregando() || lista_.atualizando())
        return;
    const bool vazia = lista_.linhas().empty();
    lerLista([this] { lista_.CarregarNovosDocumentos(); });
    // Rows put in the list are inserted where they went, not reset: the rows
    // the user selected, the current one and the scrolling stay as they
    // were. The rows given rise, so each run of them is inserted among the
    // rows as they are after the runs above it.
    const std::vector<int>& inseridas = lista_.ultimasInseridas();
    if (vazia)
        mostrar();
    // Groups consecutive indices into runs. For example, {0,1,2,7} calls `inserirLinhas(0,2)` and
    // then `inserirLinhas(7,7)`.
    for (std::size_t i = 0; !vazia && i < inseridas.size();) {
        std::size_t fim = i + 1;
        while (fim < inseridas.size() && inseridas[fim] == inseridas[fim - 1] + 1)
            ++fim;
        model_->inserirLinhas(inseridas[i], inseridas[fim - 1]);
        i = fim;
    }
    const int n = static_cast<int>(inseridas.size());
    // The toast counts every new row, including when the list was empty before.
    if (n > 0)
        screenServices().ExibirMensagemAviso(QString::number(n) +
                                                 QStringLiteral(" novo(s) documento(s) chegaram."),
                                             QStringLiteral("info"), QStringLiteral("TopCentro"), 4);
}

void TFrmImpressaoAutomaticaDocumentos::pnBtnConfiguracaoClick()
{
    // Opens the configuration screen's route with no argument.
    screenServices().AbrirRota(QString::fromLatin1(routes::IMPRESSAOAUTOMATICACONFIGURACAO), std::nullopt);
}

// The id is passed as text. The documents folder is empty when the context gives no provider.
PedidoImpressao TFrmImpressaoAutomaticaDocumentos::pedido(const DocumentoListado& d, TModeloImpressao modelo,
                                                          bool fatura, bool visualizacao) const
{
    PedidoImpressao p;
    p.idpk = QString::number(d.idpk);
    p.modelo = modelo;
    p.imprimirFatura = fatura;
    p.visualizacao = visualizacao;
    p.empresa = ctx_.empresa();
    p.pastaDocumentos = ctx_.pastaDocumentos ? ctx_.pastaDocumentos() : QString();
    return p;
}

TModeloImpressao TFrmImpressaoAutomaticaDocumentos::perguntarModeloNota(const QString& pergunta)
{
    // 1 is the first option and 2 the second; closing the question gives anything else, which
    // means `miNenhum`.
    switch (ctx_.opcoes(QStringLiteral("DANFE A4"), QStringLiteral("ETIQUETA POR VOLUME"), pergunta)) {
    case 1:
        return TModeloImpressao::miNfeRetrato;
    case 2:
        return TModeloImpressao::miNfeEtiquetaVolume;
    default:
        return TModeloImpressao::miNenhum;
    }
}

bool TFrmImpressaoAutomaticaDocumentos::perguntarFatura(const DocumentoListado& d, bool atual)
{
    // Asks only when the invoice has a bill; without one, or when the question is closed, the
    // value passed in is kept.
    if (!ConsultaExisteFatura(*ctx_.db, d.origemId, QString::number(d.origem)))
        return atual;
    switch (ctx_.opcoes(QStringLiteral("SIM"), QStringLiteral("NÃO"),
                        QStringLiteral("Deseja imprimir os boletos/pix cobrança das notas fiscais?"))) {
    case 1:
        return true;
    case 2:
        return false;
    default:
        return atual;
    }
}

namespace {

// Any other type gives `miNenhum`, and the callers then skip that row.
TModeloImpressao modeloVenda(const QString& tipo)
{
    if (tipo == QLatin1String("VENDA"))
        return TModeloImpressao::miVenda;
    if (tipo == QLatin1String("PEDIDO"))
        return TModeloImpressao::miPedido;
    if (tipo == QLatin1String("ORCAMENTO"))
        return TModeloImpressao::miOrcamento;
    if (tipo == QLatin1String("BONIFICACAO"))
        return TModeloImpressao::miBonificacao;
    return TModeloImpressao::miNenhum;
}

} // namespace

void TFrmImpressaoAutomaticaDocumentos::pnBtnImprimirClick()
{
    if (imprimindo())
        return;
    // A set sorts the rows and keeps one entry per row, so documents go in grid order.
    std::set<int> linhas;
    for (const QModelIndex& i : grid_->selectionModel()->selectedRows())
        linhas.insert(i.row());
    if (linhas.empty())
        return;
    TModeloImpressao modeloNota = TModeloImpressao::miNenhum;
    bool fatura = false, perguntouFatura = false;
    std::vector<PedidoImpressao> pedidos;
    for (int linha : linhas) {
        const DocumentoListado& d = lista_.linhas()[linha];
        // Rows with id 0 are never printed.
        if (d.idpk == 0)
            continue;
        if (d.tipo == QLatin1String("NOTA FISCAL")) {
            // The model is asked once for the whole selection and reused for every later invoice.
            if (modeloNota == TModeloImpressao::miNenhum)
                modeloNota = perguntarModeloNota(
                    QStringLiteral("Qual modelo de impressão deseja imprimir para a nota fiscal?"));
            // Closed without a choice: this invoice is not printed.
            if (modeloNota == TModeloImpressao::miNenhum)
                continue;
            // The bill question is asked at most once, at the first invoice that has a bill. Its
            // answer applies to that invoice and every later one.
            if (!perguntouFatura && ConsultaExisteFatura(*ctx_.db, d.origemId, QString::number(d.origem))) {
                perguntouFatura = true;
                fatura = perguntarFatura(d, fatura);
            }
            pedidos.push_back(pedido(d, modeloNota, fatura, false));
        } else if (const auto m = modeloVenda(d.tipo); m != TModeloImpressao::miNenhum) {
            pedidos.push_back(pedido(d, m, false, false));
        }
    }
    // After printing, the list is reloaded so print statuses change.
    executar(std::move(pedidos), true);
}

void TFrmImpressaoAutomaticaDocumentos::pnBtnVisualizarClick()
{
    if (imprimindo())
        return;
    // Preview uses only the current row, whatever else is selected.
    const int linha = grid_->currentIndex().row();
    if (linha < 0 || linha >= static_cast<int>(lista_.linhas().size()))
        return;
    const DocumentoListado& d = lista_.linhas()[linha];
    if (d.idpk == 0)
        return;
    std::vector<PedidoImpressao> pedidos;
    if (d.tipo == QLatin1String("NOTA FISCAL")) {
        const auto modelo = perguntarModeloNota(
            QStringLiteral("Qual modelo de impressão deseja visualizar para a nota fiscal ") + d.numero +
            QStringLiteral("?"));
        if (modelo == TModeloImpressao::miNenhum)
            return;
        pedidos.push_back(pedido(d, modelo, perguntarFatura(d, false), true));
    } else if (const auto m = modeloVenda(d.tipo); m != TModeloImpressao::miNenhum) {
        pedidos.push_back(pedido(d, m, false, true));
    }
    // A preview leaves the list as it is.
    executar(std::move(pedidos), false);
}

// `recarregarAoFim_` is set per run. With no requests there is no overlay, only the reload when
// one was asked for.
void TFrmImpressaoAutomaticaDocumentos::executar(std::vector<PedidoImpressao> pedidos, bool recarregar)
{
    recarregarAoFim_ = recarregar;
    for (auto& p : pedidos)
        pendentes_.push_back(ctx_.enviar(std::move(p)));
    if (pendentes_.empty()) {
        if (recarregar) {
            lerLista([this] { lista_.RecarregarDocumentos(); });
            mostrar();
        }
        return;
    }
    screenServices().ExibirAguardando(QStringLiteral("Imprimindo documentos..."), this);
    espera_->start();
    // Checking at once lets jobs that have already finished close the overlay without waiting one
    // timer tick.
    acompanhar();
}

void TFrmImpressaoAutomaticaDocumentos::acompanhar()
{
    // Returns at the first future that is not ready; the timer calls again 50 ms later.
    for (auto& f : pendentes_)
        if (f.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
    espera_->stop();
    // Moving the futures out leaves `pendentes_` empty before any result is shown, and `clear`
    // makes that state certain.
    auto prontos = std::move(pendentes_);
    pendentes_.clear();
    screenServices().FecharAguardando();
    for (auto& f : prontos) {
        try {
            // `get` rethrows a job's exception, which becomes an error toast while the other
            // results are still handled.
            const ResultadoImpressao r = f.get();
            // Only previews go on to `ctx_.visualizar`, and only when the context provides it.
            if (r.desfecho == ResultadoImpressao::Desfecho::Visualizado && ctx_.visualizar)
                ctx_.visualizar(r);
        } catch (const std::exception& e) {
            screenServices().ExibirMensagemAviso(QString::fromUtf8(e.what()), QStringLiteral("erro"),
                                                 QStringLiteral("TopCentro"), 4);
        }
    }
    if (recarregarAoFim_) {
        lerLista([this] { lista_.RecarregarDocumentos(); });
        mostrar();
    }
}

} // namespace zk::autoprint

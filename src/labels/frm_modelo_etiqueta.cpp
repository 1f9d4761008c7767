/*
 * Runs the label-model step: it shows the paper type stored in the session parameters, lists the
 * open company's label models for that paper as cards in a scroll area, and lets one card be
 * chosen. SetParams fixes the paper type and, only for "escolher_modelo_etiqueta", CarregarModelos
 * rebuilds the cards and preselects the stored default. Choosing a card sets cardSelecionado_ and
 * FModeloEtiquetaIdpk. Continuar can save that id as the default, then opens the item-insertion
 * route with "escolha_etiqueta". A custom model is deleted through the sync layer, and then the
 * cards are rebuilt.
 */
#include "labels/frm_modelo_etiqueta.h"

#include "core/base/screenservices.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "labels/controlesetiqueta.h"
#include "labels/frm_card_modelo_etiqueta.h"
#include "labels/modeloslistados.h"
#include "shell/clickable_panel.h"
#include "shell/routes.h"
#include "shell/screen_helpers.h"
#include "sync/personalizaretiqueta.h"
#include "sync/sincronizador.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QSvgWidget>
#include <QVBoxLayout>

namespace zk::labels {
namespace {

// Session parameter keys. A paper-type value of "1" means a label roll, and anything else means an
// A4/A5 sheet. The default-model key holds a model id.
const QString kTipoImpressao = QStringLiteral("impressao_etiquetas.tipo_impressao");
const QString kModeloPadrao = QStringLiteral("impressao_etiquetas.modelo_etiqueta_padrao");

// The paper pictures of the paper-type box: a label roll, a sheet of labels.
const char kSvgBobina[] =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 48 48'><ellipse cx='14' cy='24' rx='10' ry='16' "
    "fill='none' stroke='#3d8bfd' stroke-width='3'/><ellipse cx='14' cy='24' rx='3' ry='5' fill='#3d8bfd'/>"
    "<path d='M14 8 H40 V40 H14' fill='none' stroke='#3d8bfd' stroke-width='3'/></svg>";
const char kSvgFolha[] =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 48 48'><rect x='8' y='4' width='32' height='40' "
    "rx='2' "
    "fill='none' stroke='#3d8bfd' stroke-width='3'/><rect x='13' y='10' width='9' height='6' fill='#3d8bfd'/>"
    "<rect x='26' y='10' width='9' height='6' fill='#3d8bfd'/><rect x='13' y='20' width='9' height='6' "
    "fill='#3d8bfd'/><rect x='26' y='20' width='9' height='6' fill='#3d8bfd'/></svg>";

// A fixed 40×40 picture drawn from inline SVG markup.
QSvgWidget* figuraPapel(QWidget* parent, const QString& nome, const char* svg)
{
    auto* figura = new QSvgWidget(parent);
    figura->setObjectName(nome);
    figura->load(QByteArray(svg));
    figura->setFixedSize(40, 40);
    return figura;
}

// A bordered frame. The name is both its object name and its style-sheet id selector, so only the
// frame gets the border, not its children.
QFrame* caixa(QWidget* parent, const QString& nome)
{
    auto* painel = new QFrame(parent);
    painel->setObjectName(nome);
    painel->setStyleSheet(QStringLiteral("#%1 { border: 1px solid #d9dde3; border-radius: 8px; }").arg(nome));
    return painel;
}

} // namespace

TFrmModeloEtiqueta::TFrmModeloEtiqueta(ContextoEtiquetas contexto, QWidget* owner)
    : TFrmPai(owner), ctx_(std::move(contexto))
{
    setObjectName(QStringLiteral("TFrmModeloEtiqueta"));
    construirTela();
}

void TFrmModeloEtiqueta::construirTela()
{
    auto* layout = new QVBoxLayout(PnFundo());
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    lblTitulo_ = rotulo(PnFundo(), QStringLiteral("Escolha um modelo de etiqueta bobina"), 20, true);
    lblTitulo_->setObjectName(QStringLiteral("lblTitulo"));
    layout->addWidget(lblTitulo_);

    auto* escolhas = new QHBoxLayout;
    // Both paper pictures share one grid cell and SetParams shows only one of them. The roll
    // picture is the one shown until SetParams runs.
    QFrame* pnTipo = caixa(PnFundo(), QStringLiteral("PnTipoImpressao"));
    auto* tipo = new QGridLayout(pnTipo);
    svgBobina_ = figuraPapel(pnTipo, QStringLiteral("svgBobina"), kSvgBobina);
    svgFolha_ = figuraPapel(pnTipo, QStringLiteral("svgFolha"), kSvgFolha);
    svgFolha_->hide();
    tipo->addWidget(svgBobina_, 0, 0, 2, 1);
    tipo->addWidget(svgFolha_, 0, 0, 2, 1);
    tipo->addWidget(rotulo(pnTipo, QStringLiteral("Tipo de Impressão"), 12), 0, 1);
    lbTipo_ = rotulo(pnTipo, QStringLiteral("Bobina"), 16, true);
    lbTipo_->setObjectName(QStringLiteral("lbTipoImpressao"));
    tipo->addWidget(lbTipo_, 1, 1);
    auto* trocar =
        botaoPainel(pnTipo, QStringLiteral("LbTrocarTipoImpressao"), QStringLiteral("Trocar"), "#3d8bfd");
    connect(trocar, &ClickablePanel::clicked, this, &TFrmModeloEtiqueta::LbTrocarTipoImpressaoClick);
    tipo->addWidget(trocar, 2, 0, 1, 2);
    escolhas->addWidget(pnTipo);

    QFrame* pnSelecionada = caixa(PnFundo(), QStringLiteral("PnModeloEtiquetaSelecionada"));
    pnSelecionada_ = pnSelecionada;
    auto* selecionada = new QGridLayout(pnSelecionada);
    selecionada->addWidget(rotulo(pnSelecionada, QStringLiteral("Modelo de etiqueta"), 12), 0, 0);
    lbSelecionado_ = rotulo(pnSelecionada, QString(), 16, true);
    lbSelecionado_->setObjectName(QStringLiteral("LbModeloEtiquetaSelecionado"));
    // Width limits plus word wrap let long model names wrap instead of stretching the box.
    lbSelecionado_->setMinimumWidth(240);
    lbSelecionado_->setMaximumWidth(420);
    lbSelecionado_->setWordWrap(true);
    selecionada->addWidget(lbSelecionado_, 1, 0);
    svgSelecionada_ = new QSvgWidget(pnSelecionada);
    svgSelecionada_->setObjectName(QStringLiteral("SvgEtiquetaSelecionada"));
    svgSelecionada_->setFixedSize(120, 72);
    selecionada->addWidget(svgSelecionada_, 0, 1, 2, 1);
    // Hidden until a model is selected.
    pnSelecionada_->hide();
    escolhas->addWidget(pnSelecionada_);
    escolhas->addStretch(1);
    layout->addLayout(escolhas);

    sbModelos_ = new QScrollArea(PnFundo());
    sbModelos_->setObjectName(QStringLiteral("sbModelosEtiqueta"));
    sbModelos_->setWidgetResizable(true);
    sbModelos_->setFrameShape(QFrame::NoFrame);
    auto* conteudo = new QWidget(sbModelos_);
    listaModelos_ = new QVBoxLayout(conteudo);
    listaModelos_->setContentsMargins(0, 0, 8, 0);
    listaModelos_->setSpacing(5);
    // The trailing stretch keeps the cards packed at the top. CarregarModelos inserts each card
    // just before it.
    listaModelos_->addStretch(1);
    sbModelos_->setWidget(conteudo);
    layout->addWidget(sbModelos_, 1);

    auto* rodape = new QHBoxLayout;
    cbPadrao_ = new QCheckBox(QStringLiteral("Definir etiqueta selecionada como padrão."), PnFundo());
    cbPadrao_->setObjectName(QStringLiteral("CbDefinirEtiquetaPadrao"));
    // Checked from the start, so Continuar saves the choice as the default unless the user
    // unchecks it.
    cbPadrao_->setChecked(true);
    rodape->addWidget(cbPadrao_);
    rodape->addStretch(1);
    auto* voltar = botaoPainel(PnFundo(), QStringLiteral("PnBtnVoltar"), QStringLiteral("Voltar"), "#6c7a89");
    connect(voltar, &ClickablePanel::clicked, this, &TFrmModeloEtiqueta::PnBtnVoltarClick);
    rodape->addWidget(voltar);
    auto* continuar =
        botaoPainel(PnFundo(), QStringLiteral("PnContinuar"), QStringLiteral("Continuar"), "#198754");
    connect(continuar, &ClickablePanel::clicked, this, &TFrmModeloEtiqueta::PnContinuarClick);
    rodape->addWidget(continuar);
    layout->addLayout(rodape);
}

void TFrmModeloEtiqueta::SetParams(const Json& params)
{
    if (!params.is_object())
        return;
    FAcao = textoParam(params, "acao");
    // The value "1" gives bobina_ true. "2" or an empty value gives the A4/A5 sheet.
    bobina_ = ctx_.sessao->Parametros().GetValueByProperty(kTipoImpressao) == QLatin1String("1");
    lbTipo_->setText(bobina_ ? QStringLiteral("Bobina") : QStringLiteral("Folha A4/A5"));
    svgBobina_->setVisible(bobina_);
    svgFolha_->setVisible(!bobina_);
    lblTitulo_->setText(bobina_ ? QStringLiteral("Escolha um modelo de etiqueta bobina")
                                : QStringLiteral("Escolha um modelo de etiqueta A4/A5"));
    // Other actions refresh only the paper-type display and leave the cards as they are.
    if (FAcao == QLatin1String("escolher_modelo_etiqueta"))
        CarregarModelos();
}

void TFrmModeloEtiqueta::AtualizarTela()
{
    TFrmPai::AtualizarTela();
    escolherModeloNovamente();
}

void TFrmModeloEtiqueta::OnEnter()
{
    entrarNoAssistente(ctx_);
}

// The model cards are the direct card children of the scroll area's content widget.
QList<TFrmCardModeloEtiqueta*> TFrmModeloEtiqueta::cards() const
{
    return sbModelos_->widget()->findChildren<TFrmCardModeloEtiqueta*>(Qt::FindDirectChildrenOnly);
}

// The selection is reset before the scroll box is cleared, so cardSelecionado_ never points at a
// card from the old list.
void TFrmModeloEtiqueta::CarregarModelos()
{
    pnSelecionada_->hide();
    FModeloEtiquetaIdpk.clear();
    cardSelecionado_ = nullptr;
    LimparScrollBox(sbModelos_);

    const QString padrao = ctx_.sessao->Parametros().GetValueByProperty(kModeloPadrao);
    // A stored default re-checks the box. Without one, the box keeps its current state.
    if (!padrao.isEmpty())
        cbPadrao_->setChecked(true);

    // The list is filtered by bobina_, so it depends on SetParams having set the paper type first.
    const auto modelos = ListarModelosEtiqueta(ctx_.dm->Conexao(), ctx_.empresaAberta(), bobina_);
    QWidget* conteudo = sbModelos_->widget();
    for (const ModeloListado& modelo : modelos) {
        auto* card = new TFrmCardModeloEtiqueta(modelo, papelDoModelo(modelo, bobina_), conteudo);
        listaModelos_->insertWidget(listaModelos_->count() - 1, card);
        LoadSvgToSkSvg(ctx_.sessao->Cache(), card->svgEtiqueta(), modelo.imagemUrl);
        connect(card, &TFrmCardModeloEtiqueta::selecionar, this, [this, card] { SelecionarModelo(card); });
        // Queued: the deletion rebuilds the list, which deletes the card
        // whose button is still handling its click.
        connect(
            card, &TFrmCardModeloEtiqueta::excluir, this, [this, card] { ExcluirModeloPersonalizado(card); },
            Qt::QueuedConnection);
        // Preselects the card whose id equals the stored default. If that model is no longer
        // listed, nothing is selected and Continuar asks for a choice.
        if (!padrao.isEmpty() && modelo.idpk == padrao) {
            card->rbNomeEtiqueta()->setChecked(true);
            cardSelecionado_ = card;
            FModeloEtiquetaIdpk = padrao;
            mostrarSelecionado(card);
        }
    }
}

void TFrmModeloEtiqueta::mostrarSelecionado(TFrmCardModeloEtiqueta* card)
{
    lbSelecionado_->setText(card->descricao());
    // Cleared first, so a card whose image can't be loaded doesn't show the previous card's
    // picture.
    svgSelecionada_->load(QByteArray());
    LoadSvgToSkSvg(ctx_.sessao->Cache(), svgSelecionada_, card->imagemUrl());
    pnSelecionada_->show();
}

// Cards without an id are ignored. The radios sit in different cards, which are different parents,
// so Qt's auto-exclusivity won't clear the previous card's radio; it is cleared here.
void TFrmModeloEtiqueta::SelecionarModelo(TFrmCardModeloEtiqueta* card)
{
    if (!card || card->ModeloEtiquetaIdpk.isEmpty())
        return;
    if (card != cardSelecionado_) {
        if (cardSelecionado_)
            cardSelecionado_->rbNomeEtiqueta()->setChecked(false);
        cardSelecionado_ = card;
    }
    card->rbNomeEtiqueta()->setChecked(true);
    mostrarSelecionado(card);
    FModeloEtiquetaIdpk = card->ModeloEtiquetaIdpk;
}

// The id is copied before the confirmation. After the delete, the sync layer is asked to check
// pending uploads when a synchroniser exists, and the rebuild clears any selection.
void TFrmModeloEtiqueta::ExcluirModeloPersonalizado(TFrmCardModeloEtiqueta* card)
{
    if (!card || card->ModeloEtiquetaIdpk.isEmpty())
        return;
    const QString idpk = card->ModeloEtiquetaIdpk;
    if (!perguntar(QStringLiteral("Deseja realmente excluir o modelo personalizado?")))
        return;
    sync::ExcluirModeloPersonalizado(*ctx_.dm, *ctx_.sessao, idpk);
    if (ctx_.sincronizador)
        ctx_.sincronizador->VerificarPendenciasEnvio();
    CarregarModelos();
}

// Without a selected model, this only warns. The default is written to the session parameters and
// then to the database before the insertion step opens with the chosen id.
void TFrmModeloEtiqueta::PnContinuarClick()
{
    if (FModeloEtiquetaIdpk.isEmpty()) {
        avisoTopo(QStringLiteral("Selecione um modelo de etiqueta!"), QStringLiteral("aviso"), 5);
        return;
    }
    if (cbPadrao_->isChecked()) {
        ctx_.sessao->Parametros().UpdateJsonValue(kModeloPadrao, FModeloEtiquetaIdpk);
        ctx_.sessao->AtualizarParametrosBd();
    }
    screenServices().AbrirRota(
        QLatin1String(routes::INSERCAOITENSIMPRESSAO),
        Json{{"acao", "escolha_etiqueta"}, {"etiqueta_selecionada", FModeloEtiquetaIdpk.toStdString()}});
}

// Back and the paper-type "Trocar" button both open the paper-type step with no parameters.
void TFrmModeloEtiqueta::PnBtnVoltarClick()
{
    screenServices().AbrirRota(QLatin1String(routes::TIPOIMPRESSAO), std::nullopt);
}

void TFrmModeloEtiqueta::LbTrocarTipoImpressaoClick()
{
    screenServices().AbrirRota(QLatin1String(routes::TIPOIMPRESSAO), std::nullopt);
}

} // namespace zk::labels

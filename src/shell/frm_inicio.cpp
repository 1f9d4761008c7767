/*
 * Shows a first-run screen that asks whether to start with labels or with document printing, then
 * opens the route that matches the choice. The side menu and the top bar are hidden while this
 * screen is shown and are restored when it is left. The choice panel has a fixed size and is not
 * placed by a layout. An event filter on its parent re-centres it on every resize. Confirming
 * writes two parameters into the context and only then opens the route.
 */
#include "shell/frm_inicio.h"

#include "core/base/json.h"
#include "core/base/screenservices.h"
#include "shell/clickable_panel.h"
#include "shell/controles_formulario.h"
#include "shell/painted_icon.h"
#include "shell/routes.h"
#include "shell/screen_helpers.h"
#include "shell/shell_fonts.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <optional>

namespace zk {
namespace {

// Creates a centred, word-wrapped plain-text label. When azul is set, it repaints WindowText in
// the button blue. When negrito is set, it uses the semibold cut and passes true as the font's
// third argument.
QLabel* texto(QWidget* parent, const QString& conteudo, int tamanho, bool azul, bool negrito = false)
{
    auto* label = new QLabel(conteudo, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(fonts::fonte(tamanho, negrito ? fonts::Corte::Semibold : fonts::Corte::Normal, negrito));
    if (azul) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, kAzulBotao);
        label->setPalette(pal);
    }
    return label;
}

// One option: the radio button over its line of text, beside its picture.
QRadioButton* opcao(QVBoxLayout* layout, QWidget* parent, const QString& nome, const QString& titulo,
                    const QString& descricao, PaintedIcon::Shape figura)
{
    // The object names come from nome. For example, nome "Etiquetas" gives the panel "PnEtiquetas"
    // and the radio "RbEtiquetas".
    auto* painel = new QFrame(parent);
    painel->setObjectName(QStringLiteral("Pn") + nome);
    auto* linha = new QHBoxLayout(painel);
    auto* icone = new PaintedIcon(figura, kAzulBotao, painel);
    icone->setFixedSize(40, 40);
    linha->addWidget(icone);
    auto* coluna = new QVBoxLayout;
    auto* radio = new QRadioButton(titulo, painel);
    radio->setObjectName(QStringLiteral("Rb") + nome);
    radio->setFont(fonts::fonte(15, fonts::Corte::Semibold, true));
    coluna->addWidget(radio);
    auto* linhaTexto = new QLabel(descricao, painel);
    linhaTexto->setTextFormat(Qt::PlainText);
    linhaTexto->setWordWrap(true);
    linhaTexto->setFont(fonts::fonte(12));
    coluna->addWidget(linhaTexto);
    // A stretch factor of 1 gives the title and description column all the width beside the fixed
    // 40-pixel icon.
    linha->addLayout(coluna, 1);
    layout->addWidget(painel);
    return radio;
}

} // namespace

// Everything is built on PnFundo: a header row, then an area that takes the rest of the height.
// The context is moved into the member and is written to later, when the user confirms.
TFrmInicio::TFrmInicio(QWidget* owner, ContextoInicio contexto)
    : TFrmPai(owner), contexto_(std::move(contexto))
{
    setObjectName(QStringLiteral("TFrmInicio"));
    auto* fundo = new QVBoxLayout(PnFundo());
    fundo->setContentsMargins(0, 0, 0, 0);

    auto* cabecalho = new QFrame(PnFundo());
    cabecalho->setObjectName(QStringLiteral("PnCabecalho"));
    auto* linhasCabecalho = new QHBoxLayout(cabecalho);
    auto* textosCabecalho = new QVBoxLayout;
    textosCabecalho->addWidget(
        texto(cabecalho, QStringLiteral("Bem-vindo ao Zelkória Impressão!"), 22, true, true));
    textosCabecalho->addWidget(texto(
        cabecalho, QStringLiteral("Central de impressões automáticas e gerador de etiquetas"), 14, true));
    linhasCabecalho->addLayout(textosCabecalho, 1);
    auto* figura = new PaintedIcon(PaintedIcon::Shape::Printer, kAzulBotao, cabecalho);
    figura->setFixedSize(48, 48);
    linhasCabecalho->addWidget(figura);
    fundo->addWidget(cabecalho);

    auto* area = new QWidget(PnFundo());
    area->setObjectName(QStringLiteral("PnArea"));
    fundo->addWidget(area, 1);
    // The filter is installed on the area because the choice panel is its child but is placed by
    // hand. Each resize of the area has to re-centre the panel.
    area->installEventFilter(this);

    pnSelecaoUso_ = new QFrame(area);
    pnSelecaoUso_->setObjectName(QStringLiteral("PnSelecaoUso"));
    pnSelecaoUso_->setFixedSize(560, 400);
    // Without autoFillBackground, the white Window colour in the palette would not be painted
    // behind the panel.
    pnSelecaoUso_->setAutoFillBackground(true);
    QPalette branco = pnSelecaoUso_->palette();
    branco.setColor(QPalette::Window, Qt::white);
    pnSelecaoUso_->setPalette(branco);
    auto* painel = new QVBoxLayout(pnSelecaoUso_);
    painel->addWidget(texto(pnSelecaoUso_,
                            QStringLiteral("Este assistente vai ajudá-lo a iniciar sua configuração."), 16,
                            true, true));
    painel->addWidget(
        texto(pnSelecaoUso_,
              QStringLiteral("Você poderá utilizar tanto etiquetas quanto impressões de documentos.\r\n"
                             "Aqui você só escolhe por onde deseja começar:"),
              13, true));
    rbEtiquetas_ = opcao(painel, pnSelecaoUso_, QStringLiteral("Etiquetas"), QStringLiteral("Etiquetas"),
                         QStringLiteral("Escolha ou personalize modelos de etiquetas padrões."),
                         PaintedIcon::Shape::Label);
    rbImpressaoAutomatica_ =
        opcao(painel, pnSelecaoUso_, QStringLiteral("ImpressaoAutomatica"),
              QStringLiteral("Impressão de documentos"),
              QStringLiteral("Configure impressão automática ou manual de documentos do ZelkóriaWeb."),
              PaintedIcon::Shape::Printer);
    // The two options sit in different panels; the group keeps them exclusive.
    auto* grupo = new QButtonGroup(this);
    grupo->addButton(rbEtiquetas_);
    grupo->addButton(rbImpressaoAutomatica_);
    // The labels option starts checked, so Continue works without the user making a choice.
    rbEtiquetas_->setChecked(true);
    painel->addWidget(
        texto(pnSelecaoUso_,
              QStringLiteral("Essa escolha não limita o uso.\r\n"
                             "Você poderá configurar e utilizar os dois recursos a qualquer momento."),
              12, true));
    auto* confirmar = criarBotaoPainel(pnSelecaoUso_, QStringLiteral("PnBtnConfirmar"),
                                       QStringLiteral("Continuar"), kAzulBotao);
    confirmar->setFixedWidth(200);
    painel->addWidget(confirmar, 0, Qt::AlignHCenter);
    connect(confirmar, &ClickablePanel::clicked, this, &TFrmInicio::PnBtnConfirmarClick);
}

// OnEnter and OnExit form a pair, so the menu and bar hidden on entry are shown again when the
// screen is left.
void TFrmInicio::OnEnter()
{
    exibirMenuEBarra(false);
}

void TFrmInicio::OnExit()
{
    exibirMenuEBarra(true);
}

// One flag drives both the side menu and the bar, so the two are always hidden or shown together.
void TFrmInicio::exibirMenuEBarra(bool exibir)
{
    if (exibir)
        screenServices().ExibirMenuLateral();
    else
        screenServices().OcultarMenuLateral();
    screenServices().ControleBarra(exibir);
}

// Picks the screen name and route from the checked option. Labels give "etiqueta" and the
// TIPOIMPRESSAO route, with no parameters. Printing gives "impressao" and the configuration route,
// with primeira_config set to "S". When neither option is checked, a warning is shown and the
// method returns before the context is touched.
void TFrmInicio::PnBtnConfirmarClick()
{
    QString tela;
    QString rota;
    std::optional<Json> params;
    if (rbEtiquetas_->isChecked()) {
        tela = QStringLiteral("etiqueta");
        rota = QString::fromLatin1(routes::TIPOIMPRESSAO);
    } else if (rbImpressaoAutomatica_->isChecked()) {
        tela = QStringLiteral("impressao");
        rota = QString::fromLatin1(routes::IMPRESSAOAUTOMATICACONFIGURACAO);
        params = Json{{"primeira_config", "S"}};
    } else {
        screenServices().ExibirMensagemAviso(QStringLiteral("Informe por onde deseja começar!"),
                                             QStringLiteral("aviso"), QStringLiteral("TopCentro"), 5);
        return;
    }
    // Both context values are written before AbrirRota, so they are already set when the new route
    // opens.
    contexto_.definirParametro(QStringLiteral("primeira_abertura"), QStringLiteral("N"));
    contexto_.definirParametro(QStringLiteral("tela_abertura"), tela);
    screenServices().AbrirRota(rota, params);
}

bool TFrmInicio::eventFilter(QObject* watched, QEvent* event)
{
    // pnSelecaoUso_ is assigned after the filter is installed, so the null check covers any event
    // that arrives before the panel exists. The event is still passed on to the base class and is
    // not consumed.
    if (pnSelecaoUso_ && watched == pnSelecaoUso_->parentWidget() && event->type() == QEvent::Resize)
        CentralizarPainel(pnSelecaoUso_, pnSelecaoUso_->parentWidget());
    return TFrmPai::eventFilter(watched, event);
}

} // namespace zk

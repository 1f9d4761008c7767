/*
 * Builds the label wizard's first step: a fixed-width panel with a greeting, two bordered option
 * panels each holding a radio and its description, and a "Continuar" button. An event filter on
 * the background recenters the panel whenever the background is resized. Confirming writes the
 * paper type ("1" for roll, "2" for sheet) and an empty default model into the session settings,
 * saves them to the database and opens the model step with "acao" = "escolher_modelo_etiqueta",
 * the value that makes that step reload its cards.
 */
#include "labels/frm_tipo_impressao.h"

#include "core/base/screenservices.h"
#include "core/session/sessao.h"
#include "labels/controlesetiqueta.h"
#include "shell/clickable_panel.h"
#include "shell/routes.h"
#include "shell/screen_helpers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zk::labels {
namespace {

// Creates a bordered frame named nome + "Painel" holding a bold 16-pixel radio named nome and a
// wrapped 13-pixel description, adds the frame to layout and returns the radio. The stylesheet
// selects the frame by its object name, so the border is drawn on the frame alone and not on the
// radio or label inside it.
QRadioButton* opcao(QWidget* parent, QVBoxLayout* layout, const QString& nome, const QString& titulo,
                    const QString& descricao)
{
    auto* painel = new QFrame(parent);
    painel->setObjectName(nome + QStringLiteral("Painel"));
    painel->setStyleSheet(
        QStringLiteral("#%1Painel { border: 1px solid #d9dde3; border-radius: 8px; }").arg(nome));
    auto* l = new QVBoxLayout(painel);
    auto* radio = new QRadioButton(titulo, painel);
    radio->setObjectName(nome);
    QFont f = radio->font();
    f.setPixelSize(16);
    f.setBold(true);
    radio->setFont(f);
    l->addWidget(radio);
    auto* texto = rotulo(painel, descricao, 13);
    texto->setWordWrap(true);
    l->addWidget(texto);
    layout->addWidget(painel);
    return radio;
}

} // namespace

TFrmTipoImpressao::TFrmTipoImpressao(ContextoEtiquetas contexto, QWidget* owner)
    : TFrmPai(owner), ctx_(std::move(contexto))
{
    setObjectName(QStringLiteral("TFrmTipoImpressao"));
    pnSelecao_ = new QWidget(PnFundo());
    pnSelecao_->setObjectName(QStringLiteral("pnSelecaoTipoImpressao"));
    // The fixed width leaves adjustSize only the height to settle, and the wrapped labels break
    // their lines at this width.
    pnSelecao_->setFixedWidth(620);
    auto* layout = new QVBoxLayout(pnSelecao_);
    layout->setSpacing(12);
    auto* ola = rotulo(pnSelecao_, QStringLiteral("Olá! Bem vindo(a) ao gerador de etiquetas do ZelkóriaWeb"),
                       22, true);
    ola->setWordWrap(true);
    layout->addWidget(ola);
    auto* antes = rotulo(
        pnSelecao_,
        QStringLiteral("Antes de iniciar, vamos efetuar uma configuração inicial, é rapidinho..."), 14);
    antes->setWordWrap(true);
    layout->addWidget(antes);
    layout->addWidget(
        rotulo(pnSelecao_, QStringLiteral("Escolha o Tipo de Impressão que deseja utilizar"), 16, true));

    rbBobina_ =
        opcao(pnSelecao_, layout, QStringLiteral("RbBobina"), QStringLiteral("Bobina"),
              QStringLiteral("Imprimir em papel bobina (impressoras de etiquetas e outros).\r\nNesse tipo de "
                             "impressão geralmente são usadas impressoras próprias para impressão de "
                             "etiquetas, como por exemplo: Argox, Zebra, Elgin, etc."));
    rbA4_ =
        opcao(pnSelecao_, layout, QStringLiteral("rbA4"), QStringLiteral("A4 / A5"),
              QStringLiteral("Imprimir em papel A4 (papel de etiquetas ou papel A4 comum), usando impressora "
                             "de tinta ou laser."));
    // The radios sit in different panels, so each unticks the other.
    rbBobina_->setChecked(true);
    // clicked is emitted by user clicks only, not by setChecked, so these handlers never trigger
    // each other.
    connect(rbBobina_, &QRadioButton::clicked, this, [this] {
        rbBobina_->setChecked(true);
        rbA4_->setChecked(false);
    });
    connect(rbA4_, &QRadioButton::clicked, this, [this] {
        rbA4_->setChecked(true);
        rbBobina_->setChecked(false);
    });

    auto* rodape = new QHBoxLayout;
    rodape->addStretch(1);
    auto* continuar =
        botaoPainel(pnSelecao_, QStringLiteral("pnBtnConfirmar"), QStringLiteral("Continuar"), "#198754");
    connect(continuar, &ClickablePanel::clicked, this, &TFrmTipoImpressao::pnBtnConfirmarClick);
    rodape->addWidget(continuar);
    layout->addLayout(rodape);
    // The panel is sized once here and then on every background resize, where it is also centered.
    pnSelecao_->adjustSize();
    PnFundo()->installEventFilter(this);
}

void TFrmTipoImpressao::OnEnter()
{
    entrarNoAssistente(ctx_);
}

bool TFrmTipoImpressao::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PnFundo() && event->type() == QEvent::Resize)
        FrameResize();
    // The event is always passed on to the base filter and its result returned, so resizes are not
    // swallowed here.
    return TFrmPai::eventFilter(watched, event);
}

void TFrmTipoImpressao::FrameResize()
{
    // The panel is resized first so the centering uses its current size.
    pnSelecao_->adjustSize();
    CentralizarPainel(pnSelecao_, PnFundo());
}

void TFrmTipoImpressao::pnBtnConfirmarClick()
{
    if (!rbBobina_->isChecked() && !rbA4_->isChecked()) {
        avisoTopo(QStringLiteral("Informe um tipo de impressão!"), QStringLiteral("aviso"), 5);
        return;
    }
    TParametros& parametros = ctx_.sessao->Parametros();
    parametros.UpdateJsonValue(QStringLiteral("impressao_etiquetas.tipo_impressao"),
                               rbBobina_->isChecked() ? QStringLiteral("1") : QStringLiteral("2"));
    // The default model is emptied so that a model chosen for the previous paper type is not kept.
    parametros.UpdateJsonValue(QStringLiteral("impressao_etiquetas.modelo_etiqueta_padrao"), QString());
    // The save comes after both updates, so one write carries both values, and before the route
    // change.
    ctx_.sessao->AtualizarParametrosBd();
    screenServices().AbrirRota(QLatin1String(routes::MODELOETIQUETA),
                               Json{{"acao", "escolher_modelo_etiqueta"}});
}

} // namespace zk::labels

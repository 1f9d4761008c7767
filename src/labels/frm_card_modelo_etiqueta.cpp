/*
 * Builds the clickable cards used to choose a label model. TFrmCardPai places one panel, named
 * PnFundo, over the whole card. On enter and leave it re-applies one stylesheet template to swap
 * that panel between white and grey, and destacado_ records which colour is showing.
 * TFrmCardModeloEtiqueta fills that panel from one ModeloListado and routes clicks. The radio's
 * clicked signal and an event filter on the panel, picture and captions feed selecionar(), and the
 * delete panel feeds excluir().
 */
#include "labels/frm_card_modelo_etiqueta.h"

#include "labels/controlesetiqueta.h"
#include "labels/modeloslistados.h"
#include "shell/clickable_panel.h"

#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSvgWidget>
#include <QVBoxLayout>

namespace zk::labels {
namespace {

// The "#PnFundo" selector matches only the widget with that object name, so children keep their
// own look. %1 takes the background colour, while the border and radius stay the same in both
// states.
const QString kFundo =
    QStringLiteral("#PnFundo { background: %1; border: 1px solid #d9dde3; border-radius: 8px; }");

} // namespace

// Works on a copy because QString::replace changes the string in place. For example, "P&B" becomes
// "P&&B", which a button shows as "P&B".
QString textoLegenda(const QString& texto)
{
    QString t = texto;
    return t.replace(QLatin1Char('&'), QLatin1String("&&"));
}

TFrmCardPai::TFrmCardPai(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("TFrmCardPai"));
    auto* layout = new QVBoxLayout(this);
    // Zero margins let the panel cover the whole card, so the tint shows edge to edge.
    layout->setContentsMargins(0, 0, 0, 0);
    pnFundo_ = new QFrame(this);
    // The selector in kFundo matches this name, so the stylesheet below only takes effect once it
    // is set.
    pnFundo_->setObjectName(QStringLiteral("PnFundo"));
    pnFundo_->setStyleSheet(kFundo.arg(QStringLiteral("white")));
    layout->addWidget(pnFundo_);
}

// Entering a child keeps the card entered, so the tint covers every part.
void TFrmCardPai::enterEvent(QEnterEvent* event)
{
    PnFundoMouseEnter();
    QFrame::enterEvent(event);
}

void TFrmCardPai::leaveEvent(QEvent* event)
{
    PnFundoMouseLeave();
    QFrame::leaveEvent(event);
}

void TFrmCardPai::PnFundoMouseEnter()
{
    destacado_ = true;
    pnFundo_->setStyleSheet(kFundo.arg(QStringLiteral("rgb(241, 242, 245)")));
}

void TFrmCardPai::PnFundoMouseLeave()
{
    destacado_ = false;
    pnFundo_->setStyleSheet(kFundo.arg(QStringLiteral("white")));
}

TFrmCardModeloEtiqueta::TFrmCardModeloEtiqueta(const ModeloListado& modelo, const QString& papel,
                                               QWidget* owner)
    : TFrmCardPai(owner), ModeloEtiquetaIdpk(modelo.idpk), descricao_(modelo.descricao),
      imagemUrl_(modelo.imagemUrl)
{
    setObjectName(QStringLiteral("TFrmCardModeloEtiqueta"));
    auto* grade = new QGridLayout(PnFundo());
    grade->setContentsMargins(12, 10, 12, 10);

    svg_ = new QSvgWidget(PnFundo());
    svg_->setObjectName(QStringLiteral("svgEtiqueta"));
    svg_->setFixedSize(150, 90);
    // The picture spans rows 0 to 2 of column 0. The radio spans columns 1 and 2 of row 0,
    // captions sit in row 1 and values in row 2, and the delete panel spans all three rows in
    // column 3.
    grade->addWidget(svg_, 0, 0, 3, 1);

    rb_ = new QRadioButton(textoLegenda(modelo.descricao), PnFundo());
    rb_->setObjectName(QStringLiteral("rbNomeEtiqueta"));
    // With auto-exclusivity off, code can uncheck this radio with setChecked(false); a checked
    // auto-exclusive button refuses to be unchecked that way.
    rb_->setAutoExclusive(false);
    // Tooltips may render rich text, so escaping keeps a "<" in the description literal.
    rb_->setToolTip(modelo.descricao.toHtmlEscaped());
    // The Ignored horizontal policy keeps a long description from widening the card; the text is
    // cut to the column instead.
    rb_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont f = rb_->font();
    f.setPixelSize(15);
    f.setBold(true);
    rb_->setFont(f);
    grade->addWidget(rb_, 0, 1, 1, 2);

    grade->addWidget(rotulo(PnFundo(), QStringLiteral("Tipo de Impressão (Papel)"), 12), 1, 1);
    grade->addWidget(rotulo(PnFundo(), QStringLiteral("Tamanho da Etiqueta"), 12), 1, 2);
    lbTipo_ = rotulo(PnFundo(), papel, 13, true);
    lbTipo_->setObjectName(QStringLiteral("lbTipoImpressao"));
    grade->addWidget(lbTipo_, 2, 1);
    lbDimensoes_ = rotulo(PnFundo(), modelo.observacao, 13, true);
    lbDimensoes_->setObjectName(QStringLiteral("lbDimensoesEtiqueta"));
    grade->addWidget(lbDimensoes_, 2, 2);
    grade->setColumnStretch(1, 1);
    grade->setColumnStretch(2, 1);

    pnExcluir_ = new QFrame(PnFundo());
    pnExcluir_->setObjectName(QStringLiteral("pnExcluirModelo"));
    auto* excluir = new QHBoxLayout(pnExcluir_);
    excluir->setContentsMargins(0, 0, 0, 0);
    auto* botao = botaoPainel(pnExcluir_, QStringLiteral("pnBtnExcluir"),
                              QStringLiteral("Excluir personalizado"), "#dc3545");
    pnBtnExcluir_ = botao;
    excluir->addWidget(botao);
    grade->addWidget(pnExcluir_, 0, 3, 3, 1, Qt::AlignVCenter);
    // Only editable models show the delete button.
    pnExcluir_->setVisible(modelo.editavel);
    // The caption and icon sit inside the panel: a click on them is the
    // panel's click.
    connect(botao, &ClickablePanel::clicked, this, &TFrmCardModeloEtiqueta::excluir);

    connect(rb_, &QRadioButton::clicked, this, &TFrmCardModeloEtiqueta::selecionar);
    // The radio is not filtered, since its clicked signal already selects. The delete panel is not
    // filtered either, so a click there only deletes.
    PnFundo()->installEventFilter(this);
    svg_->installEventFilter(this);
    // Only direct children are taken, so the captions inside the delete button stay out and
    // clicking them does not also select. Labels added after the constructor are not filtered.
    for (QLabel* l : PnFundo()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        l->installEventFilter(this);
}

bool TFrmCardModeloEtiqueta::eventFilter(QObject* watched, QEvent* event)
{
    // Any left-button release on a watched widget selects. The event is still passed on, not
    // consumed.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        emit selecionar();
    return TFrmCardPai::eventFilter(watched, event);
}

} // namespace zk::labels

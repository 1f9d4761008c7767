/*
 * Builds the toast card once and refills it for each message. The constructor stacks four hidden
 * kind icons on one spot and adds the title, the close cross, the word-wrapped message label and a
 * single-shot timer; both the cross and the timer end in fechar. ExibirMensagemAviso stops the
 * timer, places the card against the parent's width, grows the card when the text needs more than
 * the default label height, shows one icon chosen from a table of kinds and restarts the timer.
 * Titulo, Mensagem and IconeVisivel read back what is shown.
 */
#include "shell/frm_mensagem_aviso.h"

#include "shell/painted_icon.h"
#include "shell/screen_helpers.h"
#include "shell/shell_fonts.h"

#include <QLabel>
#include <algorithm>
#include <limits>

namespace zk {
namespace {

// This is the top of the message label; the band above it holds the icon and the title.
constexpr int kCabecalho = 57;
constexpr int kMargemEsquerda = 68;
constexpr int kMargemDireita = 25;
constexpr int kMargemInferior = 15;

// One row of the kind table. icone is a pointer to member naming which icon field to show, and it
// is resolved against this when a row matches.
struct Tipo
{
    const char* tipo;
    const char* titulo;
    PaintedIcon* TFrmMensagemAviso::*icone;
};

} // namespace

TFrmMensagemAviso::TFrmMensagemAviso(QWidget* owner) : TFrmPai(owner)
{
    setObjectName(QStringLiteral("FrmMensagemAviso"));
    // The card paints itself through the style sheet, so the base's white panel stays hidden.
    PnFundo()->hide();
    setFixedWidth(kLargura);
    resize(kLargura, kAltura);
    // A bordered white card.
    setStyleSheet(QStringLiteral("#FrmMensagemAviso { background: white; border: 1px solid #c9d1dc; "
                                 "border-radius: 6px; }"));
    setAttribute(Qt::WA_StyledBackground, true);

    // All four icons share this spot; only one is shown at a time.
    const QPoint iconPos(24, 15);
    auto makeIcon = [&](const char* name, PaintedIcon::Shape shape, QColor color) {
        auto* icon = new PaintedIcon(shape, color, this);
        icon->setObjectName(QString::fromLatin1(name));
        icon->setGeometry(QRect(iconPos, QSize(30, 30)));
        icon->hide();
        return icon;
    };
    svgSucesso_ = makeIcon("svgSucesso", PaintedIcon::Shape::CheckCircle, QColor(0x41, 0xB8, 0x83));
    svgErro_ = makeIcon("svgErro", PaintedIcon::Shape::CrossCircle, QColor(0xE0, 0x3E, 0x3E));
    svgAviso_ = makeIcon("svgAviso", PaintedIcon::Shape::Triangle, QColor(0xFF, 0x98, 0x00));
    svgInformacao_ = makeIcon("svgInformacao", PaintedIcon::Shape::InfoCircle, QColor(0x1E, 0x90, 0xFF));

    lbTitulo_ = new QLabel(this);
    lbTitulo_->setObjectName(QStringLiteral("LbTitulo"));
    lbTitulo_->setTextFormat(Qt::PlainText);
    lbTitulo_->setFont(fonts::fonte(17, fonts::Corte::Semibold, true));
    // The width leaves 50 pixels on the right for the close cross at kLargura - 40.
    lbTitulo_->setGeometry(kMargemEsquerda, 19, kLargura - kMargemEsquerda - 50, 26);

    svgFechar_ = new PaintedIcon(PaintedIcon::Shape::Close, QColor(150, 150, 150), this);
    svgFechar_->setObjectName(QStringLiteral("svgFechar"));
    svgFechar_->setGeometry(kLargura - 40, 15, 24, 24);
    svgFechar_->setCursor(Qt::PointingHandCursor);
    connect(svgFechar_, &PaintedIcon::clicked, this, &TFrmMensagemAviso::fechar);

    lbMensagemAviso_ = new QLabel(this);
    lbMensagemAviso_->setObjectName(QStringLiteral("LbMensagemAviso"));
    lbMensagemAviso_->setTextFormat(Qt::PlainText);
    lbMensagemAviso_->setWordWrap(true);
    lbMensagemAviso_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbMensagemAviso_->setFont(fonts::fonte(16, fonts::Corte::Semilight));
    lbMensagemAviso_->setGeometry(kMargemEsquerda, kCabecalho, kLargura - kMargemEsquerda - kMargemDireita,
                                  kAltura - kCabecalho - kMargemInferior);

    tm_.setObjectName(QStringLiteral("tm"));
    tm_.setSingleShot(true);
    connect(&tm_, &QTimer::timeout, this, &TFrmMensagemAviso::fechar);
    // The card stays hidden until the first message.
    hide();
}

void TFrmMensagemAviso::fechar()
{
    tm_.stop();
    hide();
}

void TFrmMensagemAviso::ExibirMensagemAviso(const QString& msg, const QString& tipo, const QString& posicao,
                                            int duracao)
{
    // Stopping the timer cancels a pending hide from the previous message, so the new one gets its
    // full time.
    tm_.stop();
    // The card goes back to the default height before measuring, so an earlier long message does
    // not leave it tall.
    setFixedHeight(kAltura);

    const int w = parentWidget() ? parentWidget()->width() : width();
    // With a parent 1000 pixels wide, TopCentro gives x = 300 and TopDireita gives x = 590.
    // Without a parent the card's own width is used, so TopCentro gives x = 0.
    if (posicao == QLatin1String("TopCentro"))
        move((w - kLargura) / 2, 10);
    else if (posicao == QLatin1String("TopDireita"))
        move(w - kLargura - 10, 10);
    else if (posicao == QLatin1String("TopEsquerda"))
        move(10, 10);

    for (PaintedIcon* icon : {svgSucesso_, svgErro_, svgAviso_, svgInformacao_})
        icon->hide();
    lbMensagemAviso_->setText(msg);
    const int labelHeight = kAltura - kCabecalho - kMargemInferior;
    lbMensagemAviso_->setGeometry(kMargemEsquerda, kCabecalho, kLargura - kMargemEsquerda - kMargemDireita,
                                  labelHeight);

    // The default label height is 110 - 57 - 15 = 38. If the text needs 60, the card becomes 132
    // pixels high and the label 60.
    const int needed = AlturaTexto(msg, lbMensagemAviso_->font(), lbMensagemAviso_->width());
    if (needed > labelHeight) {
        setFixedHeight(kAltura + (needed - labelHeight));
        lbMensagemAviso_->resize(lbMensagemAviso_->width(), needed);
    }

    static const Tipo kTipos[] = {
        {"sucesso", "Sucesso!", &TFrmMensagemAviso::svgSucesso_},
        {"aplicado", "Feito!", &TFrmMensagemAviso::svgSucesso_},
        {"erro", "Erro", &TFrmMensagemAviso::svgErro_},
        {"info", "Informação", &TFrmMensagemAviso::svgInformacao_},
    };
    // Any other kind is a warning.
    QString titulo = QStringLiteral("Aviso!");
    PaintedIcon* icone = svgAviso_;
    for (const Tipo& t : kTipos) {
        if (tipo == QLatin1String(t.tipo)) {
            titulo = QString::fromUtf8(t.titulo);
            // Reads the icon field named by the row from this object.
            icone = this->*t.icone;
            break;
        }
    }
    lbTitulo_->setText(titulo);
    // All icons were hidden above, so this one is the only one visible.
    icone->show();

    show();
    raise();

    // A duracao of 0 starts no timer; the card then stays until the cross is clicked.
    if (duracao != 0) {
        // Kept within the timer's range: a negative count hides at the next
        // turn of the event loop, a huge one waits about 24 days.
        const qint64 ms = std::clamp<qint64>(qint64(duracao) * 1000, 0, std::numeric_limits<int>::max());
        tm_.start(static_cast<int>(ms));
    }
}

QString TFrmMensagemAviso::Titulo() const
{
    return lbTitulo_->text();
}

QString TFrmMensagemAviso::Mensagem() const
{
    return lbMensagemAviso_->text();
}

QString TFrmMensagemAviso::IconeVisivel() const
{
    // Returns the first icon whose own hidden flag is clear. That flag is unaffected by hiding the
    // card, so the last icon is still reported after fechar; an empty string means no message has
    // been shown yet.
    for (PaintedIcon* icon : {svgSucesso_, svgErro_, svgAviso_, svgInformacao_})
        if (!icon->isHidden())
            return icon->objectName();
    return {};
}

} // namespace zk

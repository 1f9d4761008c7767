/*
 * Builds a white card with a spinner, the message and a grey warning line, and lays it over a
 * chosen parent as a full-size translucent veil. ExibirAguardando reparents and sizes the overlay,
 * follows the parent's resizes through an event filter and may take the keyboard focus,
 * remembering where it was. FecharAguardando hides it and gives that focus back. The card is
 * placed again on every resize and show, and key events are swallowed so the covered screen
 * receives none.
 */
#include "shell/frm_aguardando.h"

#include "shell/busy_spinner.h"
#include "shell/screen_helpers.h"
#include "shell/shell_fonts.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zk {

TFrmAguardando::TFrmAguardando(QWidget* owner) : TFrmPai(owner)
{
    setObjectName(QStringLiteral("FrmAguardando"));
    // The overlay draws its own veil; the base frame's panel stays unused.
    PnFundo()->hide();
    // paintEvent draws a translucent veil; an auto-filled opaque background under it would hide
    // the screen below.
    setAutoFillBackground(false);
    // StrongFocus lets the overlay hold the focus, which is how it keeps keys away from the screen
    // below.
    setFocusPolicy(Qt::StrongFocus);

    pnAguardando_ = new QFrame(this);
    pnAguardando_->setObjectName(QStringLiteral("PnAguardando"));
    pnAguardando_->setFixedSize(265, 210);
    pnAguardando_->setAutoFillBackground(true);
    QPalette white = pnAguardando_->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnAguardando_->setPalette(white);
    pnAguardando_->setFrameShape(QFrame::Box);
    pnAguardando_->setStyleSheet(
        QStringLiteral("#PnAguardando { background: white; border: 1px solid #d5dbe5; "
                       "border-radius: 6px; }"));

    aiLoading_ = new BusySpinner(pnAguardando_);
    aiLoading_->setObjectName(QStringLiteral("AiLoading"));
    aiLoading_->setFixedSize(56, 56);

    lbDescricao_ = new QLabel(QStringLiteral("Aguarde..."), pnAguardando_);
    lbDescricao_->setObjectName(QStringLiteral("LbDescricao"));
    lbDescricao_->setTextFormat(Qt::PlainText);
    lbDescricao_->setWordWrap(true);
    lbDescricao_->setAlignment(Qt::AlignCenter);
    lbDescricao_->setFont(fonts::fonte(16, fonts::Corte::Semibold, true));

    auto* naoFeche = new QLabel(QStringLiteral("(Não feche o Zelkória)"), pnAguardando_);
    naoFeche->setObjectName(QStringLiteral("LbNaoFeche"));
    naoFeche->setTextFormat(Qt::PlainText);
    naoFeche->setAlignment(Qt::AlignCenter);
    naoFeche->setFont(fonts::fonte(12, fonts::Corte::Normal, true));
    QPalette grey = naoFeche->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    naoFeche->setPalette(grey);

    auto* layout = new QVBoxLayout(pnAguardando_);
    layout->setContentsMargins(12, 16, 12, 14);
    layout->setSpacing(6);
    layout->addWidget(aiLoading_, 0, Qt::AlignHCenter);
    layout->addWidget(lbDescricao_, 1);
    layout->addWidget(naoFeche);

    hide();
}

QString TFrmAguardando::Descricao() const
{
    return lbDescricao_->text();
}

void TFrmAguardando::ExibirAguardando(const QString& msg, QWidget* parent, bool takeKeyboard)
{
    // On a change of parent, the old parent's filter is removed first, or that parent's resizes
    // would keep resizing an overlay that now lives elsewhere.
    if (parent && parentWidget() != parent) {
        if (watchedParent_)
            watchedParent_->removeEventFilter(this);
        setParent(parent);
    }
    // This also runs when no new parent is given, so an overlay made with an owner starts watching
    // it the first time it is shown.
    if (parentWidget() && watchedParent_ != parentWidget()) {
        watchedParent_ = parentWidget();
        watchedParent_->installEventFilter(this);
    }
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    // A hidden overlay holds nothing: a flag left from an earlier showing is dropped, so the focus
    // is taken afresh.
    if (isHidden())
        holdsKeyboard_ = false;
    // Only the first taking records previousFocus_. A second message while shown keeps the
    // original target, and the overlay itself is never recorded.
    if (takeKeyboard && !holdsKeyboard_) {
        QWidget* focus = QApplication::focusWidget();
        previousFocus_ = focus != this ? focus : nullptr;
        holdsKeyboard_ = true;
    }
    lbDescricao_->setText(msg);
    show();
    raise();
    if (holdsKeyboard_)
        setFocus(Qt::OtherFocusReason);
}

void TFrmAguardando::FecharAguardando()
{
    const bool hadFocus = hasFocus();
    hide();
    // Focus goes back only if the overlay still had it and the earlier widget is visible.
    // previousFocus_ is a QPointer, so a deleted widget reads as null.
    if (hadFocus && previousFocus_ && previousFocus_->isVisible())
        previousFocus_->setFocus(Qt::OtherFocusReason);
    previousFocus_ = nullptr;
    holdsKeyboard_ = false;
}

bool TFrmAguardando::eventFilter(QObject* watched, QEvent* event)
{
    // Keeps filling the parent when it is resized.
    if (watched == watchedParent_ && event->type() == QEvent::Resize)
        setGeometry(watchedParent_->rect());
    return TFrmPai::eventFilter(watched, event);
}

void TFrmAguardando::resizeEvent(QResizeEvent* event)
{
    TFrmPai::resizeEvent(event);
    CentralizarPainel(pnAguardando_, this);
}

void TFrmAguardando::showEvent(QShowEvent* event)
{
    TFrmPai::showEvent(event);
    CentralizarPainel(pnAguardando_, this);
}

void TFrmAguardando::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Alpha 215 of 255 leaves the covered screen faintly visible.
    p.fillRect(rect(), QColor(240, 244, 250, 215));
}

void TFrmAguardando::keyPressEvent(QKeyEvent* event)
{
    // Accepted and dropped, so no key reaches the parent screen.
    event->accept();
}

void TFrmAguardando::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
}

} // namespace zk

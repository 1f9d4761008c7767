/*
 * Builds the base frame of every screen: a light blue-grey background with an 8-pixel margin
 * around the white PnFundo panel that fills it. Every hook gets an empty body here, so a screen
 * overrides only the ones it needs.
 */
#include "shell/frm_pai.h"

#include <QVBoxLayout>

namespace zk {

TFrmPai::TFrmPai(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("TFrmPai"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(240, 244, 250));
    setPalette(pal);

    pnFundo_ = new QFrame(this);
    pnFundo_->setObjectName(QStringLiteral("PnFundo"));
    pnFundo_->setFrameShape(QFrame::NoFrame);
    pnFundo_->setAutoFillBackground(true);
    QPalette white = pnFundo_->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnFundo_->setPalette(white);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    layout->addWidget(pnFundo_);
}

TFrmPai::~TFrmPai() = default;

// These empty defaults make a call to a screen that does not override the hook do nothing.
void TFrmPai::SetParams(const Json&) {}
void TFrmPai::SetOnReturn(const Json&) {}
void TFrmPai::LoadLayout() {}
void TFrmPai::AtualizarTela() {}
void TFrmPai::OnEnter() {}
void TFrmPai::OnExit() {}

} // namespace zk

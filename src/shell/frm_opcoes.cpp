/*
 * A modal dialog with a message over up to three blue button panels, also reachable through F1, F2
 * and F3. Every click and shortcut ends in escolher, which stores the option number in
 * OpcaoEscolhida and accepts the dialog. showEvent resets it to 0, so a dialog closed without a
 * choice reads 0. PreencherOpcoes sets the texts and, depending on whether the third option is
 * empty, shows or hides the third button and picks one of two fixed heights.
 */
#include "shell/frm_opcoes.h"

#include "shell/clickable_panel.h"
#include "shell/shell_fonts.h"

#include <QAction>
#include <QLabel>
#include <QVBoxLayout>

namespace zk {
namespace {

constexpr int kLargura = 374;
// The fixed dialog heights for three buttons and for two.
constexpr int kAlturaTres = 330;
constexpr int kAlturaDuas = 270;

} // namespace

TFrmOpcoes::TFrmOpcoes(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FrmOpcoes"));
    setWindowTitle(QStringLiteral("Opções"));
    setModal(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFont(fonts::fonte(12));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    lbMensagem_ = new QLabel(this);
    lbMensagem_->setObjectName(QStringLiteral("LbMensagem"));
    lbMensagem_->setTextFormat(Qt::PlainText);
    lbMensagem_->setWordWrap(true);
    lbMensagem_->setAlignment(Qt::AlignCenter);
    lbMensagem_->setFont(fonts::fonte(16, fonts::Corte::Semibold, true));
    lbMensagem_->setFixedHeight(93);
    lbMensagem_->setContentsMargins(15, 0, 15, 0);
    root->addWidget(lbMensagem_);

    auto* pnBotoes = new QWidget(this);
    pnBotoes->setObjectName(QStringLiteral("PnBotoes"));
    auto* botoes = new QVBoxLayout(pnBotoes);
    botoes->setContentsMargins(80, 0, 80, 0);
    botoes->setSpacing(0);

    // Builds one blue panel with a centred white label and appends it to the button column. The
    // label pointer is written through the reference into the caller's field.
    auto botao = [&](const char* panelName, const char* labelName, QLabel*& label) {
        auto* panel = new ClickablePanel(pnBotoes);
        panel->setObjectName(QString::fromLatin1(panelName));
        panel->setFixedHeight(40);
        panel->setAutoFillBackground(true);
        QPalette blue = panel->palette();
        blue.setColor(QPalette::Window, QColor(0, 172, 250));
        panel->setPalette(blue);
        auto* inner = new QVBoxLayout(panel);
        inner->setContentsMargins(4, 0, 4, 0);
        label = new QLabel(panel);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(fonts::fonte(14, fonts::Corte::Normal, true));
        QPalette white = label->palette();
        white.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(white);
        inner->addWidget(label);
        // The spacing is added before each panel, so there is also a 10-pixel gap above the first
        // one.
        botoes->addSpacing(10);
        botoes->addWidget(panel);
        return panel;
    };
    pnBtnUm_ = botao("PnBtnUm", "LbUm", lbUm_);
    pnBtnDois_ = botao("PnBtnDois", "LbDois", lbDois_);
    pnBtnTres_ = botao("PnBtnTres", "LbTres", lbTres_);
    // The stretch keeps the panels packed at the top when there is spare height.
    botoes->addStretch(1);
    root->addWidget(pnBotoes, 1);

    connect(pnBtnUm_, &ClickablePanel::clicked, this, [this] { escolher(1); });
    connect(pnBtnDois_, &ClickablePanel::clicked, this, [this] { escolher(2); });
    connect(pnBtnTres_, &ClickablePanel::clicked, this, [this] { escolher(3); });

    auto acao = [&](const char* name, Qt::Key key) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(QKeySequence(key));
        // The keys act only while this dialog's window is active.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        return action;
    };
    connect(acao("ActUm", Qt::Key_F1), &QAction::triggered, this, [this] { escolher(1); });
    connect(acao("ActDois", Qt::Key_F2), &QAction::triggered, this, [this] { escolher(2); });
    // F3 goes through ActTresExecute, which checks that the third button is shown; F1 and F2
    // choose directly.
    connect(acao("ActTres", Qt::Key_F3), &QAction::triggered, this, [this] { ActTresExecute(); });

    // The three-button size applies until PreencherOpcoes decides otherwise.
    setFixedSize(kLargura, kAlturaTres);
}

void TFrmOpcoes::PreencherOpcoes(const QString& opcao1, const QString& opcao2, const QString& opcao3,
                                 const QString& texto)
{
    lbUm_->setText(opcao1 + QStringLiteral(" (F1)"));
    lbDois_->setText(opcao2 + QStringLiteral(" (F2)"));
    lbTres_->setText(opcao3 + QStringLiteral(" (F3)"));
    lbMensagem_->setText(texto);
    // Only a zero-length text hides the button; an option made of spaces still shows it.
    if (!opcao3.isEmpty()) {
        pnBtnTres_->show();
        setFixedSize(kLargura, kAlturaTres);
    } else {
        pnBtnTres_->hide();
        setFixedSize(kLargura, kAlturaDuas);
    }
}

void TFrmOpcoes::showEvent(QShowEvent* event)
{
    // The reset happens on every show, so a reused dialog does not keep the previous choice.
    OpcaoEscolhida = 0;
    QDialog::showEvent(event);
}

void TFrmOpcoes::escolher(int opcao)
{
    OpcaoEscolhida = opcao;
    // The number is stored before accept, so a caller reading OpcaoEscolhida after the dialog
    // returns sees it.
    accept();
}

void TFrmOpcoes::ActTresExecute()
{
    // isHidden reads the button's own flag, so the check is right even before the dialog is shown.
    if (!pnBtnTres_->isHidden())
        escolher(3);
}

} // namespace zk

/*
 * Builds the pieces the form screens share: a plain-text caption above a 30-pixel line edit, and a
 * coloured 40-pixel panel button with a white bold centred caption. mascararSenha switches a field
 * between masked and plain, and a proxy style installed on the field makes the mask character "*".
 */
#include "shell/controles_formulario.h"

#include "shell/clickable_panel.h"
#include "shell/shell_fonts.h"

#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QVBoxLayout>

namespace zk {
namespace {

// The house masks passwords with "*", whatever the platform style draws.
class EstiloSenha : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // Only the mask character is replaced; every other hint comes from the wrapped platform
        // style.
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

QLineEdit* adicionarCampo(QVBoxLayout* layout, QWidget* parent, const QString& rotulo, const QString& nome,
                          const QString& dica)
{
    auto* label = new QLabel(rotulo, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(fonts::fonte(13));
    layout->addWidget(label);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(nome);
    edit->setPlaceholderText(dica);
    edit->setFont(fonts::fonte(13));
    edit->setFixedHeight(30);
    layout->addWidget(edit);
    return edit;
}

ClickablePanel* criarBotaoPainel(QWidget* parent, const QString& nome, const QString& texto,
                                 const QColor& cor)
{
    auto* panel = new ClickablePanel(parent);
    panel->setObjectName(nome);
    panel->setFixedHeight(40);
    panel->setAutoFillBackground(true);
    panel->setCursor(Qt::PointingHandCursor);
    QPalette fundo = panel->palette();
    fundo.setColor(QPalette::Window, cor);
    panel->setPalette(fundo);
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(4, 0, 4, 0);
    auto* label = new QLabel(texto, panel);
    // The caption takes the panel's name plus "Label", so it can be found by name alongside its
    // panel.
    label->setObjectName(nome + QStringLiteral("Label"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(fonts::fonte(14, fonts::Corte::Normal, true));
    QPalette branco = label->palette();
    branco.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(branco);
    inner->addWidget(label);
    return panel;
}

void mascararSenha(QLineEdit* campo, bool mascarar)
{
    // A field whose style is already a proxy style is left as it is, so repeated calls stack no
    // further styles. The new style is parented to the field, which frees it.
    if (!campo->style()->inherits("QProxyStyle")) {
        auto* estilo = new EstiloSenha;
        estilo->setParent(campo);
        campo->setStyle(estilo);
    }
    // Unmasking only changes the echo mode; the installed style stays on the field.
    campo->setEchoMode(mascarar ? QLineEdit::Password : QLineEdit::Normal);
}

} // namespace zk

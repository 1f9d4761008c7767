#pragma once
// Builders of the controls the sign-in and re-authentication screens share:
// a caption over a line edit and a coloured panel with a white bold caption
// that acts as a button. Texts are plain (never markup).
#include <QColor>
#include <QString>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace zk {

class ClickablePanel;

inline const QColor kAzulBotao{0, 172, 250};
inline const QColor kCinzaBotao{160, 160, 160};

// Adds to layout the caption (plain text) and a line edit with the hint;
// returns the line edit, named nome.
QLineEdit* adicionarCampo(QVBoxLayout* layout, QWidget* parent, const QString& rotulo, const QString& nome,
                          const QString& dica);

// A 40-pixel-high panel named nome, in cor, with the caption centred.
ClickablePanel* criarBotaoPainel(QWidget* parent, const QString& nome, const QString& texto,
                                 const QColor& cor);

// Masks a password field with "*" or shows it as typed.
void mascararSenha(QLineEdit* campo, bool mascarar);

} // namespace zk

#pragma once
// The toast: a 400-pixel card near the top of the main window with an icon,
// a title by the message's kind, the message and a close cross. It hides
// itself after the given number of seconds; a new message replaces the one
// shown and restarts the time.
#include "shell/frm_pai.h"

#include <QTimer>

class QLabel;

namespace zk {

class PaintedIcon;

class TFrmMensagemAviso : public TFrmPai
{
    Q_OBJECT
public:
    static constexpr int kLargura = 400;
    static constexpr int kAltura = 110;

    explicit TFrmMensagemAviso(QWidget* owner = nullptr);

    // tipo: "sucesso", "aplicado", "erro", "info", anything else a warning.
    // posicao: "TopCentro", "TopDireita", "TopEsquerda"; anything else keeps
    // the current place. duracao: seconds, 0 until closed. Main thread.
    void ExibirMensagemAviso(const QString& msg, const QString& tipo, const QString& posicao, int duracao);

    QString Titulo() const;
    QString Mensagem() const;
    // The object name of the icon shown ("svgSucesso"...).
    QString IconeVisivel() const;
    const QTimer& Timer() const { return tm_; }

private:
    void fechar();

    QFrame* header_ = nullptr;
    PaintedIcon* svgSucesso_ = nullptr;
    PaintedIcon* svgErro_ = nullptr;
    PaintedIcon* svgAviso_ = nullptr;
    PaintedIcon* svgInformacao_ = nullptr;
    PaintedIcon* svgFechar_ = nullptr;
    QLabel* lbTitulo_ = nullptr;
    QLabel* lbMensagemAviso_ = nullptr;
    QTimer tm_;
};

} // namespace zk

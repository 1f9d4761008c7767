#pragma once
// The label model cards of the model choice. TFrmCardPai is the plain card:
// one white panel (PnFundo) filling it, tinted light grey while the mouse
// is over any part of the card. TFrmCardModeloEtiqueta shows one model: its
// description on a radio button, paper type, label size, preview picture
// and, for a custom model, the "Excluir personalizado" button.
//
// A click on the panel, the picture or the radio emits selecionar(); a
// click on the delete button, its caption or icon emits excluir(). Texts
// from the service are shown as plain text ("&" shows as itself).
#include <QFrame>
#include <QString>

class QLabel;
class QRadioButton;
class QSvgWidget;

namespace zk::labels {

class TFrmCardPai : public QFrame
{
    Q_OBJECT
public:
    explicit TFrmCardPai(QWidget* owner = nullptr);

    QFrame* PnFundo() const { return pnFundo_; }
    bool destacado() const { return destacado_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void PnFundoMouseEnter();
    void PnFundoMouseLeave();

    QFrame* pnFundo_ = nullptr;
    bool destacado_ = false;
};

struct ModeloListado;

class TFrmCardModeloEtiqueta : public TFrmCardPai
{
    Q_OBJECT
public:
    TFrmCardModeloEtiqueta(const ModeloListado& modelo, const QString& papel, QWidget* owner = nullptr);

    QString ModeloEtiquetaIdpk;
    QString descricao() const { return descricao_; }
    QString imagemUrl() const { return imagemUrl_; }

    QRadioButton* rbNomeEtiqueta() const { return rb_; }
    QLabel* lbTipoImpressao() const { return lbTipo_; }
    QLabel* lbDimensoesEtiqueta() const { return lbDimensoes_; }
    QSvgWidget* svgEtiqueta() const { return svg_; }
    QFrame* pnExcluirModelo() const { return pnExcluir_; }
    QFrame* pnBtnExcluir() const { return pnBtnExcluir_; }

signals:
    void selecionar();
    void excluir();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString descricao_;
    QString imagemUrl_;
    QRadioButton* rb_ = nullptr;
    QLabel* lbTipo_ = nullptr;
    QLabel* lbDimensoes_ = nullptr;
    QSvgWidget* svg_ = nullptr;
    QFrame* pnExcluir_ = nullptr;
    QFrame* pnBtnExcluir_ = nullptr;
};

// A caption for a button or radio: "&" doubled so that it shows as itself
// instead of marking a shortcut.
QString textoLegenda(const QString& texto);

} // namespace zk::labels

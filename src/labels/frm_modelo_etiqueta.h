#pragma once
// The label wizard's second step ("ROUTE/MODELOETIQUETA"): the label models
// of the chosen paper type as cards, one of them picked, optionally stored
// as the default model, and on to the label list with its key.
//
// Route parameters: "acao" = "escolher_modelo_etiqueta" reloads the cards;
// any other value only shows the paper type. The stored default model is
// preselected when it is among the cards; one that is not listed (deleted,
// another company's) is not kept selected. A custom model's card offers
// "Excluir personalizado": after a Yes the model is deleted (a local copy
// with its file, a known one marked for the upload to delete), the pending
// uploads are counted again and the cards reloaded. Entering highlights
// "Etiquetas" and switches the document search off.
#include "labels/contextoetiquetas.h"
#include "labels/frm_card_modelo_etiqueta.h"
#include "shell/frm_pai.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class QScrollArea;
class QSvgWidget;
class QVBoxLayout;

namespace zk::labels {

class TFrmModeloEtiqueta : public TFrmPai
{
    Q_OBJECT
public:
    explicit TFrmModeloEtiqueta(ContextoEtiquetas contexto, QWidget* owner = nullptr);

    void SetParams(const Json& params) override;
    void AtualizarTela() override;
    void OnEnter() override;

    const QString& modeloEtiquetaIdpk() const { return FModeloEtiquetaIdpk; }
    TFrmCardModeloEtiqueta* CardModeloSelecionado() const { return cardSelecionado_; }
    QList<TFrmCardModeloEtiqueta*> cards() const;

    QLabel* lblTitulo() const { return lblTitulo_; }
    QLabel* lbTipoImpressao() const { return lbTipo_; }
    QSvgWidget* svgBobina() const { return svgBobina_; }
    QSvgWidget* svgFolha() const { return svgFolha_; }
    QWidget* PnModeloEtiquetaSelecionada() const { return pnSelecionada_; }
    QLabel* LbModeloEtiquetaSelecionado() const { return lbSelecionado_; }
    QSvgWidget* SvgEtiquetaSelecionada() const { return svgSelecionada_; }
    QCheckBox* CbDefinirEtiquetaPadrao() const { return cbPadrao_; }
    QScrollArea* sbModelosEtiqueta() const { return sbModelos_; }

    void CarregarModelos();
    void SelecionarModelo(TFrmCardModeloEtiqueta* card);
    void ExcluirModeloPersonalizado(TFrmCardModeloEtiqueta* card);
    void PnContinuarClick();
    void PnBtnVoltarClick();
    void LbTrocarTipoImpressaoClick();

private:
    void construirTela();
    void mostrarSelecionado(TFrmCardModeloEtiqueta* card);

    ContextoEtiquetas ctx_;
    QString FAcao;
    QString FModeloEtiquetaIdpk;
    bool bobina_ = true;
    QPointer<TFrmCardModeloEtiqueta> cardSelecionado_;

    QLabel* lblTitulo_ = nullptr;
    QLabel* lbTipo_ = nullptr;
    QSvgWidget* svgBobina_ = nullptr;
    QSvgWidget* svgFolha_ = nullptr;
    QWidget* pnSelecionada_ = nullptr;
    QLabel* lbSelecionado_ = nullptr;
    QSvgWidget* svgSelecionada_ = nullptr;
    QCheckBox* cbPadrao_ = nullptr;
    QScrollArea* sbModelos_ = nullptr;
    QVBoxLayout* listaModelos_ = nullptr;
};

} // namespace zk::labels

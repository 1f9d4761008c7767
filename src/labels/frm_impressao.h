#pragma once
// The label wizard's last step ("ROUTE/IMPRESSAO"): payment conditions,
// counters, the printer choice, and "Personalizar etiqueta", "Visualizar
// Impressão" and "Imprimir" for the open company's list on the chosen model.
//
// The report holds the built-in default label until a model's template is
// loaded: its custom copy, else its cached file, else its download, which
// runs in the background; a print or preview asked for meanwhile waits for
// it under "Baixando etiqueta... Aguarde!", so the previous template is never
// printed by mistake. "Imprimir" saves a changed printer choice first, then
// prints in a background run under the busy overlay, one print at a time.
#include "labels/contextoetiquetas.h"
#include "shell/frm_pai.h"

#include <memory>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QSvgWidget;

namespace zk::report {
class Report;
}

namespace zk::labels {

class ImpressaoEtiquetas;

class TFrmImpressao : public TFrmPai
{
    Q_OBJECT
public:
    TFrmImpressao(ContextoEtiquetas contexto, QWidget* owner = nullptr);
    ~TFrmImpressao() override;

    void SetParams(const Json& params) override;
    void AtualizarTela() override;
    void OnEnter() override;

    report::Report& relatorio() { return *report_; }
    const QString& modeloEtiquetaIdpk() const { return FModeloEtiquetaIdpk; }
    bool imprimindo() const { return imprimindo_; }
    bool baixandoModelo() const { return baixando_; }

    QComboBox* cbImpressoras() const { return cbImpressoras_; }
    QLineEdit* edtValorDescAcresc() const { return edtValor_; }
    QLineEdit* edtQtdeParcelasPrazo() const { return edtParcelas_; }
    QButtonGroup* rgTipoDescAcresc() const { return rgTipo_; }
    QLabel* LbQtdeProdutos() const { return lbProdutos_; }
    QLabel* LbQtdeEtiquetas() const { return lbEtiquetas_; }
    QLabel* LbTipoImpressao() const { return lbTipo_; }
    QLabel* LbModeloEtiquetaSelecionado() const { return lbModelo_; }

    // The buttons' actions.
    void PnBtnVisualizarClick();
    void PnBtnImprimirClick();
    void PnBtnPersonalizarClick();
    void PnBtnVoltarClick();

    // The printers offered (tests set their own before SetParams).
    void setFonteImpressoras(std::function<QStringList()> lista, std::function<QString()> padrao);

signals:
    // The model's template download ended (loaded or not).
    void modeloPronto();
    // A background print ended.
    void impressaoConcluida();

private:
    void construirTela();
    void CarregarImpressoras();
    void carregarModelo();
    bool PrepararImpressao();
    void prepararRegistrosEditor();
    void aguardarModelo();
    void mostrarContagem();

    ContextoEtiquetas ctx_;
    QString FModeloEtiquetaIdpk;
    std::shared_ptr<report::Report> report_;
    std::unique_ptr<ImpressaoEtiquetas> impressao_;
    std::function<QStringList()> listaImpressoras_;
    std::function<QString()> impressoraPadrao_;
    bool imprimindo_ = false;
    bool baixando_ = false;
    int geracaoModelo_ = 0; // tells a late download of an older model apart

    QLabel* lbTipo_ = nullptr;
    QLabel* lbModelo_ = nullptr;
    QSvgWidget* svgModelo_ = nullptr;
    QButtonGroup* rgTipo_ = nullptr;
    QLineEdit* edtValor_ = nullptr;
    QLineEdit* edtParcelas_ = nullptr;
    QLabel* lbProdutos_ = nullptr;
    QLabel* lbEtiquetas_ = nullptr;
    QComboBox* cbImpressoras_ = nullptr;
};

} // namespace zk::labels

#pragma once
// The label wizard's first step ("ROUTE/TIPOIMPRESSAO"): label roll or A4/A5
// sheet. "Continuar" stores the paper type, clears the default model (a new
// paper type has none), saves the settings and opens the model choice.
// The radios keep their state between visits ("Bobina" at first) and are
// never preset from the settings. Entering highlights "Etiquetas" in the
// side menu and switches the document search off.
#include "labels/contextoetiquetas.h"
#include "shell/frm_pai.h"

class QRadioButton;

namespace zk::labels {

class TFrmTipoImpressao : public TFrmPai
{
    Q_OBJECT
public:
    explicit TFrmTipoImpressao(ContextoEtiquetas contexto, QWidget* owner = nullptr);

    void OnEnter() override;

    QRadioButton* RbBobina() const { return rbBobina_; }
    QRadioButton* rbA4() const { return rbA4_; }
    QWidget* pnSelecaoTipoImpressao() const { return pnSelecao_; }

    void pnBtnConfirmarClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FrameResize();

    ContextoEtiquetas ctx_;
    QWidget* pnSelecao_ = nullptr;
    QRadioButton* rbBobina_ = nullptr;
    QRadioButton* rbA4_ = nullptr;
};

} // namespace zk::labels

#pragma once
// The first-use screen ("ROUTE/INICIO"): the user chooses whether to start
// with labels or with document printing, and "Continuar" records the choice
// in the settings document held in memory (saved by the screen opened next)
// and opens that screen.
#include "shell/frm_pai.h"

#include <QString>
#include <functional>

class QRadioButton;

namespace zk {

struct ContextoInicio
{
    // Sets a value of the settings document in memory (UpdateJsonValue).
    std::function<void(const QString& caminho, const QString& valor)> definirParametro;
};

class TFrmInicio : public TFrmPai
{
    Q_OBJECT
public:
    TFrmInicio(QWidget* owner, ContextoInicio contexto);

    void OnEnter() override;
    void OnExit() override;

    // "Continuar".
    void PnBtnConfirmarClick();

protected:
    // Keeps PnSelecaoUso centred in the area under the header.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void exibirMenuEBarra(bool exibir);

    ContextoInicio contexto_;
    QFrame* pnSelecaoUso_ = nullptr;
    QRadioButton* rbEtiquetas_ = nullptr;
    QRadioButton* rbImpressaoAutomatica_ = nullptr;
};

} // namespace zk

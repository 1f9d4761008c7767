#pragma once
// The purchase search ("ROUTE/COMPRASBUSCA"), opened from the label list:
// the open company's purchase invoices by date range and by number or
// supplier name (comprasbusca.h); the chosen invoice's items are added to
// the label list in the background, under the busy overlay, and the screen
// goes back to the list (with an empty parameter object, so it re-reads the
// list) once at least one item went in; otherwise it stays.
// Each time it is shown both dates become today and the search runs again.
// Nothing here touches a widget from the background work: the invoice's key
// and number are taken before it starts and the outcome is read after it
// has ended.
#include "core/store/memtable.h"
#include "labels/contextoetiquetas.h"
#include "shell/frm_pai.h"

class QDateEdit;
class QLineEdit;

namespace zk::labels {

class GradeBusca;

class TFrmCompraBusca : public TFrmPai
{
    Q_OBJECT
public:
    explicit TFrmCompraBusca(ContextoEtiquetas contexto, QWidget* owner = nullptr);

    void AtualizarTela() override;
    void OnEnter() override;

    QLineEdit* EdtBuscar() const { return edtBuscar_; }
    QDateEdit* DtInicio() const { return dtInicio_; }
    QDateEdit* DtFim() const { return dtFim_; }
    GradeBusca* DbGrid() const { return grid_; }
    MemTable& MtCompras() { return mtCompras_; }
    bool adicionando() const { return adicionando_; }

    // The pause before the items are read, which lets the overlay show.
    void setPausaAntesDeAdicionar(int ms) { pausaMs_ = ms; }

    void BuscarCompras(const QString& texto);
    void AdicionarItensCompra();
    void pnBtnVoltarClick();

private:
    ContextoEtiquetas ctx_;
    MemTable mtCompras_;
    QLineEdit* edtBuscar_ = nullptr;
    QDateEdit* dtInicio_ = nullptr;
    QDateEdit* dtFim_ = nullptr;
    GradeBusca* grid_ = nullptr;
    bool adicionando_ = false;
    int pausaMs_ = 500;
};

} // namespace zk::labels

#pragma once
// The automatic-printing configuration screen
// ("ROUTE/IMPRESSAOAUTOMATICACONFIGURACAO"): which sales documents and
// invoices the synchronization fetches, how often the document search runs,
// whether and where fetched documents print, and the custom templates of the
// six document kinds.
//
// Contract:
// - Every entry switches the document search off and fills the controls
//   from the stored settings (configuracaoimpressao.h), so changes not saved
//   do not survive leaving the screen (the romaneio toggle excepted when no
//   invoice type is stored).
// - "Salvar" runs the checks in order; the first failure shows its toast,
//   focuses its control and writes nothing. Otherwise the 45 keys are set,
//   the document saved and flagged for upload, the search switched on, the
//   manual synchronization started and the documents screen opened.
// - A kind's create/edit button opens the template editor on the kind's
//   template (a custom copy first when needed); the delete button asks and
//   deletes the open company's custom template of the kind.
// - Printer names, markers and other stored texts are shown as plain text.
#include "autoprint/configuracaoimpressao.h"
#include "shell/frm_pai.h"

#include <QStringList>
#include <array>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace zk {
class IDocumentSearch;
class TDm;
class TSessao;
} // namespace zk

namespace zk::sync {
class TSincronizador;
}

namespace zk::report {
class Report;
struct EditorOptions;
} // namespace zk::report

namespace zk::autoprint {

// What the screen uses of the rest of the program; tests fill their own.
struct ContextoConfiguracao
{
    TDm* dm = nullptr;
    TSessao* sessao = nullptr;
    sync::TSincronizador* sincronizador = nullptr; // may be null
    IDocumentSearch* buscaDocumentos = nullptr;    // may be null
    // Highlights the side menu's "Impressões" entry.
    std::function<void()> marcarMenu;
    // The main window's manual synchronization ("Sincronizar (F5)").
    std::function<void()> sincronizar;
    // The system's printers and its current one (the platform's by default).
    std::function<QStringList()> impressoras;
    std::function<QString()> impressoraPadrao;
    // The modal template editor on a report holding a kind's template (with
    // the model's name and what its "Salvar" does).
    std::function<void(report::Report&, const QString& tipo, const report::EditorOptions&)> editarModelo;
};

class TFrmImpressaoAutomaticaConfiguracao : public TFrmPai
{
    Q_OBJECT
public:
    // The six template kinds, in the screen's order.
    static const std::array<const char*, 6> kTiposPersonalizaveis;

    explicit TFrmImpressaoAutomaticaConfiguracao(ContextoConfiguracao contexto, QWidget* owner = nullptr);
    ~TFrmImpressaoAutomaticaConfiguracao() override;

    void OnEnter() override;

    void pnBtnConfirmarClick();
    void edtTempoBuscaDocumentoExit();
    void CarregarImpressoras();
    void LimparSelecoes();
    void PersonalizarImpressao(const QString& tipo);
    void ExcluirPersonalizado(const QString& tipo);

    // What the controls hold now, and filling them.
    ConfiguracaoImpressao estado() const;
    void mostrar(const ConfiguracaoImpressao& c);

    QCheckBox* CbUsaImpressaoAutomatica() const { return cbUsa_; }
    QButtonGroup* RgModeloImpressaoNfe() const { return rgModelo_; }
    QLineEdit* EdtTempoBuscaDocumento() const { return edtTempo_; }
    QComboBox* CbImpressorasBobina() const { return cbBobina_; }
    QComboBox* CbImpressoraEtiqueta() const { return cbEtiqueta_; }
    QComboBox* CbImpressorasA4() const { return cbA4_; }
    QCheckBox* origem(TipoDocumentoVenda tipo, OrigemDocumento o) const { return origens_[tipo][o]; }
    QLineEdit* marcadores(TipoDocumentoVenda tipo) const { return marcadores_[tipo]; }
    QCheckBox* tipoNotaFiscal(TipoNotaFiscal t) const { return notas_[t]; }
    QAbstractButton* TsBuscarNfeRomaneio() const { return tsRomaneio_; }
    // A kind's create/edit and delete buttons (index in kTiposPersonalizaveis).
    QPushButton* botaoPersonalizar(int kind) const { return personalizar_[kind]; }
    QPushButton* botaoExcluir(int kind) const { return excluir_[kind]; }

private:
    void construir();
    QWidget* construirImpressao();
    QWidget* construirDocumentos();
    QWidget* construirPersonalizacao();
    void atualizarPersonalizado(int kind);
    void selecionarModelo(int item);
    void focar(ControleConfiguracao controle);
    qint64 empresa() const;

    ContextoConfiguracao ctx_;
    QCheckBox* cbUsa_ = nullptr;
    QButtonGroup* rgModelo_ = nullptr;
    QCheckBox* cbFatura_ = nullptr;
    QCheckBox* cbCanceladosExcluidos_ = nullptr;
    QLineEdit* edtTempo_ = nullptr;
    QComboBox* cbBobina_ = nullptr;
    QComboBox* cbEtiqueta_ = nullptr;
    QComboBox* cbA4_ = nullptr;
    std::array<std::array<QCheckBox*, kOrigens>, kTiposDocumentoVenda> origens_{};
    std::array<QLineEdit*, kTiposDocumentoVenda> marcadores_{};
    std::array<QCheckBox*, kTiposNotaFiscal> notas_{};
    QAbstractButton* tsRomaneio_ = nullptr;
    std::array<QPushButton*, 6> personalizar_{};
    std::array<QPushButton*, 6> excluir_{};
};

} // namespace zk::autoprint

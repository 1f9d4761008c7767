#pragma once
// Customising a label or report template of the open company, and deleting
// a custom one: the store side of "Personalizar etiqueta" (label print
// screen) and of the automatic-printing configuration screen. The editor
// itself opens above this layer, on the file returned.
//
// Which template is edited: an editable model of the open company is edited
// itself; for a standard (non-editable) model, and for any model of no
// company (the service's global rows, which no upload can change), the open
// company's own row of the same kind is edited when there is one; otherwise
// a custom copy is made:
// - the model's template file (cached, or downloaded now) is copied beside
//   itself under a fresh random name "<0..99999>.fr3", created exclusively,
//   so an existing file of that name is never overwritten (another name is
//   drawn instead);
// - a row with the next negative local key (-1, or one below the smallest)
//   describes it: the model's fields, description + " - Personalizado",
//   editable, pointing at the copy, flagged for upload;
// - the pending-upload check runs so the main window shows the new upload.
// The row edited is flagged for upload (its refusal text cleared) only when
// its file changed while the editor was open (MarcarSeAlterado, after the
// editor closes): opening and closing the editor sends nothing. A new copy
// is flagged at once, being a new row the service does not know.
//
// Only the open company's rows and the global ones, never a row marked
// deleted, are models here; another company's template is never edited.
#include <QString>
#include <functional>

namespace zk {
class TDm;
class TSessao;
} // namespace zk

namespace zk::sync {

class TSincronizador;

struct ModeloEmEdicao
{
    bool pronto = false;   // false: the template file could not be had (nothing to show)
    bool copia = false;    // a custom copy was made
    QString reeIdpk;       // the row being edited
    QString descricao;     // its description
    QString imagemUrl;     // its preview picture address
    QString caminho;       // the template file the editor opens
    QByteArray assinatura; // digest of that file as the editor found it
};

class PersonalizarEtiqueta
{
public:
    // sincronizador may be null (no pending-upload check).
    PersonalizarEtiqueta(TDm& dm, TSessao& sessao, TSincronizador* sincronizador);

    // Draws the number of a custom copy's file name (tests fix it).
    void setSorteio(std::function<int()> sorteio) { sorteio_ = std::move(sorteio); }

    // Throws std::invalid_argument for a key that is not a whole number and
    // std::runtime_error when no usable model has that key.
    ModeloEmEdicao Executar(const QString& modeloIdpk);

private:
    struct Linha;
    Linha lerModelo(qint64 idpk);
    bool acharDaEmpresa(const Linha& modelo, Linha& achada);
    ModeloEmEdicao criarCopia(const Linha& modelo);
    ModeloEmEdicao editar(const Linha& linha);
    QString copiarExclusivo(const QString& origem);

    TDm& dm_;
    TSessao& sessao_;
    TSincronizador* sincronizador_;
    std::function<int()> sorteio_;
};

// After the editor closed: flags the row edited for upload (refusal text
// cleared) and refreshes the pending-upload status when its file is no
// longer what the editor opened; true when it flagged. sincronizador may be
// null.
bool MarcarSeAlterado(TDm& dm, TSincronizador* sincronizador, const ModeloEmEdicao& modelo);

// Deletes a custom template of the open company: a row made here (negative
// key) goes with its file when that file is inside the templates folder;
// a row the service knows is marked deleted and flagged for upload. False
// when the open company has no such row.
bool ExcluirModeloPersonalizado(TDm& dm, TSessao& sessao, const QString& reeIdpk);

} // namespace zk::sync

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
// the editor shows the model's own template (cached, or downloaded now), and
// only its first save makes the company's custom copy (Salvar):
// - the edited template is written beside the model's file under a fresh
//   random name "<0..99999>.fr3", created exclusively, so an existing file
//   of that name is never overwritten (another name is drawn instead);
// - a row with the next negative local key (-1, or one below the smallest)
//   describes it: the model's fields, description + " - Personalizado",
//   editable, pointing at the copy, flagged for upload;
// - the pending-upload check runs so the main window shows the new upload.
// Opening and closing the editor without a save therefore leaves the rows,
// the files and the service as they were, and a shop-wide row or its cached
// file is never written.
// The company's own row edited is flagged for upload (its refusal text
// cleared) only when its file changed while the editor was open
// (MarcarSeAlterado, after the editor closes). A new copy is flagged at
// once, being a new row the service does not know.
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
    bool pronto = false;        // false: the template file could not be had (nothing to show)
    bool copia = false;         // a custom copy was made (by a save)
    bool copiaAoSalvar = false; // no row of the company yet: the first save makes the copy
    QString reeIdpk;            // the row being edited; with copiaAoSalvar, the model copied
    QString descricao;          // its description
    QString imagemUrl;          // its preview picture address
    QString caminho;            // the template file the editor opens (never written with copiaAoSalvar)
    QByteArray assinatura;      // digest of that file as the editor found it (or the copy as saved)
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

    // What the editor's "Salvar" does: gravar(caminho) writes the edited
    // template to a file. For a model with copiaAoSalvar, the company's
    // copy is made (file and row) and modelo then describes it; otherwise
    // the model's file is written. Gives the model's description from then
    // on. Throws with the reason when the copy cannot be made or gravar
    // throws; no row and no new file are left behind then.
    QString Salvar(ModeloEmEdicao& modelo, const std::function<void(const QString& caminho)>& gravar);

private:
    struct Linha;
    Linha lerModelo(qint64 idpk);
    bool acharDaEmpresa(const Linha& modelo, Linha& achada);
    ModeloEmEdicao copiaAoSalvar(const Linha& modelo);
    void criarCopia(ModeloEmEdicao& modelo, const std::function<void(const QString& caminho)>& gravar);
    ModeloEmEdicao editar(const Linha& linha);
    QString reservarArquivo(const QString& pasta);

    TDm& dm_;
    TSessao& sessao_;
    TSincronizador* sincronizador_;
    std::function<int()> sorteio_;
};

// After the editor closed: flags the row edited for upload (refusal text
// cleared) and refreshes the pending-upload status when its file is no
// longer what the editor opened (or the copy as its save made it); true
// when it flagged. A model still waiting for its copy is never flagged.
// sincronizador may be null.
bool MarcarSeAlterado(TDm& dm, TSincronizador* sincronizador, const ModeloEmEdicao& modelo);

// Deletes a custom template of the open company: a row made here (negative
// key) goes with its file when that file is inside the templates folder;
// a row the service knows is marked deleted and flagged for upload. False
// when the open company has no such row.
bool ExcluirModeloPersonalizado(TDm& dm, TSessao& sessao, const QString& reeIdpk);

} // namespace zk::sync

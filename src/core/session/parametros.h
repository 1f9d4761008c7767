#pragma once
// The device's settings for the open company: one JSON document, stored per
// company and device in sistema_integrado_parametro, and a flattened copy
// from which every setting is read by a dotted path.
//
// The object is shared by the screens (main thread) and background work
// (feeders, the printing timer): readers take a snapshot of the flattened copy
// under a lock and a reload swaps in a new one, so a reader never sees a
// half-loaded state.
#include "core/base/json.h"
#include "core/store/params.h"

#include <QString>
#include <memory>
#include <mutex>
#include <optional>

namespace zk {

class Database;

// The flattening: elements whose "type" is not "group" are copied, a "group"
// is replaced by the flattening of its "configuracoes". Nothing for a value
// that is not an array or an empty array.
std::optional<Json> MontarPropriedades(const Json& list);

// A settings document read from stored or downloaded text: nothing when the
// text is empty, larger than a settings document can be, not JSON, or not an
// array of objects (why says which, when given). What is read this way is
// the only thing saved back or uploaded.
std::optional<Json> lerDocumentoParametros(const QString& text, QString* why = nullptr);
// The same rule for a document already parsed (a downloaded "sip_dados").
bool ehDocumentoParametros(const Json& document, QString* why = nullptr);
// A document or its flattened copy as stored: JSON text, UTF-8, unescaped.
QString textoParametros(const Json& value);

class TParametros
{
public:
    TParametros();

    // The built-in default document.
    static const Json& documentoPadrao();

    // Merges the defaults into document (arrays by position, objects by
    // member name; containers of the same kind recurse; nothing is removed or
    // overwritten). True when something was appended.
    static bool mesclarPadroes(Json& documento, const Json& padrao);

    // The stored document (sip_dados). Text that is empty, does not parse,
    // is larger than a settings document can be, or is not an array of
    // objects leaves no document, and is remembered as unreadable.
    void LoadJsonArr(const QString& value);
    // The flattened copy (dados_calculados); unparseable text leaves none.
    void LoadParams(const QString& value);
    // The document as JSON text (UTF-8, unescaped); empty without one.
    QString GetJsonArr() const;
    // Number of elements of the flattened copy.
    int Count() const;
    // The setting at a dotted path ("impressao_automatica.tempo_busca_documentos")
    // as text; empty for anything missing.
    QString GetValueByProperty(const QString& propName) const;
    // Changes one value of the first settings object of the document, in
    // memory only: the flattened copy (and so every reader) keeps the old
    // value until the document is saved. A member that is set moves to the
    // end of its object; an array element is replaced where it stands.
    void UpdateJsonValue(const QString& path, const QString& newValue);

    // Forgets the document and the flattened copy: every setting reads empty.
    // Used when a company without settings opens, so nothing of the previous
    // company's settings is used for it.
    void Limpar();

    // True when the last LoadJsonArr got text it could not use.
    bool documentoIlegivel() const;

    // Saves the document in the device's row of the company, flags it for
    // upload (sincronizacao 1) and reloads the flattened copy from the row.
    // False (with the reason in the error log) when there is no document, the
    // ids are not whole numbers or the row does not exist; nothing is written
    // then. Database errors propagate.
    bool AtualizarParametrosBd(Database& db, const QString& empresaIdpk, const QString& dispositivoIdpk);

    // After LoadJsonArr: merges the defaults into the document, flags the row
    // when keys were added, rewrites both columns of the row sipIdpk and
    // reloads the flattened copy from it. An unreadable stored document is
    // neither saved back nor flagged: the defaults are used in memory and the
    // row keeps what it holds. Database errors propagate.
    void VerificarAtualizarParametros(Database& db, const QString& sipIdpk);

private:
    void loadParamsLocked(const QString& value);
    // Loads the flattened copy from the row (the document's own flattening
    // when the row gives none).
    void reloadFromRow(Database& db, const QString& sql, const Params& params);

    mutable std::mutex mutex_;
    std::optional<Json> document_;       // FJsonArray
    std::shared_ptr<const Json> params_; // FParams (an array), swapped whole
    bool unreadable_ = false;
};

} // namespace zk

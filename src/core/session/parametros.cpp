/*
 * Keeps the device's settings document and its flattened copy, reads and checks them from stored
 * text, merges in the built-in defaults and writes both back to sistema_integrado_parametro.
 * LoadJsonArr sets the document; VerificarAtualizarParametros fills in defaults and rewrites the
 * row; AtualizarParametrosBd saves edits made by UpdateJsonValue. Both writers end by reloading
 * the flattened copy from the row, which GetValueByProperty and Count read. One mutex guards
 * document_, params_ and unreadable_. Database work runs outside it on a copy of the document, and
 * params_ is swapped as a whole shared_ptr so readers keep their snapshot.
 */
#include "core/session/parametros.h"

#include "core/base/errorsink.h"
#include "core/session/idpk.h"
#include "core/store/database.h"
#include "core/store/statement.h"
#include "core/store/transaction.h"

#include <QStringList>

namespace zk {
namespace {

// A settings document is a few kilobytes; text far beyond that is not one.
constexpr qsizetype kMaxDocumentSize = 1024 * 1024;

// Prefix of the error-log labels; each method appends a slash and its own name.
const char* const kLabelParametros = "TParametros";

// A one-element array holding a hidden group whose configuracoes has a single settings object.
// Flattening it yields just that object, so a path such as "impressao_automatica.venda.origem_web"
// resolves from the first flattened element.
Json buildDefaults()
{
    // The same origin flags serve venda, pedido, orcamento and bonificacao: every origin off and
    // no markers.
    auto origem = []() {
        Json o = Json::object();
        o["origem_todas"] = "N";
        o["origem_web"] = "N";
        o["origem_catalogo"] = "N";
        o["origem_pdv"] = "N";
        o["origem_pos"] = "N";
        o["origem_zelkoriaapp"] = "N";
        o["marcadores"] = "";
        return o;
    };
    Json etiquetas = Json::object();
    etiquetas["impressora_etiqueta_padrao"] = "";
    etiquetas["modelo_etiqueta_padrao"] = "";
    etiquetas["tipo_impressao"] = "";

    Json notaFiscal = Json::object();
    for (const char* key : {"tipo_todas", "tipo_compra", "tipo_venda", "tipo_remessa", "tipo_retorno",
                            "tipo_devolucao", "tipo_ajuste", "tipo_complementar", "pertence_romaneio"})
        notaFiscal[key] = "N";
    notaFiscal["modelo_impressao_padrao"] = 0;
    notaFiscal["imprimir_fatura"] = "N";

    Json automatica = Json::object();
    automatica["usa_impressao_automatica"] = "N";
    automatica["impressora_documentos_padrao"] = "";
    automatica["impressora_documentos_etiqueta"] = "";
    automatica["impressora_documentos_A4"] = "";
    automatica["tempo_busca_documentos"] = "30";
    automatica["imprimir_documentos_cancelados_excluidos"] = "S";
    automatica["venda"] = origem();
    automatica["pedido"] = origem();
    automatica["orcamento"] = origem();
    automatica["bonificacao"] = origem();
    automatica["nota_fiscal"] = notaFiscal;

    Json settings = Json::object();
    settings["primeira_abertura"] = "S";
    settings["tela_abertura"] = "";
    settings["impressao_etiquetas"] = etiquetas;
    settings["impressao_automatica"] = automatica;

    Json group = Json::object();
    group["type"] = "group";
    group["hidden"] = true;
    group["configuracoes"] = Json::array({settings});
    group["components"] = Json::array();
    return Json::array({group});
}

// Recurses into groups at any depth and keeps element order. Non-objects, and objects whose type
// is missing or not a string, are copied as they are. Example: [{type:group, configuracoes:[A,
// {type:group, configuracoes:[B]}]}, C] becomes [A, B, C].
void flattenInto(const Json& list, Json& out)
{
    if (!list.is_array())
        return;
    for (const Json& element : list) {
        QString type;
        if (element.is_object()) {
            const auto it = element.find("type");
            if (it != element.end() && it->is_string())
                type = QString::fromStdString(it->get<std::string>());
        }
        if (type != QLatin1String("group")) {
            out.push_back(element);
            continue;
        }
        // A group without configuracoes adds nothing; a configuracoes that is not an array also
        // adds nothing, by the check at the top.
        const auto inner = element.find("configuracoes");
        if (inner != element.end())
            flattenInto(*inner, out);
    }
}

// Declared ahead because the two merges call each other.
bool mergeArrays(Json& stored, const Json& defaults);

// Adds each default member missing from stored and recurses where both sides hold objects or both
// hold arrays. A stored value of another kind than its default is kept. Example: stored {a:1},
// defaults {a:2, b:3} gives {a:1, b:3} and true.
bool mergeObjects(Json& stored, const Json& defaults)
{
    bool appended = false;
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        auto found = stored.find(it.key());
        if (found == stored.end()) {
            stored[it.key()] = it.value();
            appended = true;
        } else if (found->is_object() && it->is_object()) {
            appended |= mergeObjects(*found, *it);
        } else if (found->is_array() && it->is_array()) {
            appended |= mergeArrays(*found, *it);
        }
    }
    return appended;
}

// Matches elements by position: stored elements beyond the defaults stay, and positions past the
// end of stored take the default. Example: stored [x], defaults [d0, d1] keeps x (merged with d0
// when both are objects), appends d1 and returns true.
bool mergeArrays(Json& stored, const Json& defaults)
{
    bool appended = false;
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        if (i >= stored.size()) {
            stored.push_back(defaults[i]);
            appended = true;
        } else if (stored[i].is_object() && defaults[i].is_object()) {
            appended |= mergeObjects(stored[i], defaults[i]);
        } else if (stored[i].is_array() && defaults[i].is_array()) {
            appended |= mergeArrays(stored[i], defaults[i]);
        }
    }
    return appended;
}

QString toText(const Json& value)
{
    return textoParametros(value);
}

} // namespace

// Compact dump; ensure_ascii false keeps non-ASCII text as UTF-8, and the replace handler puts
// U+FFFD in place of invalid UTF-8 rather than throwing.
QString textoParametros(const Json& value)
{
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

bool ehDocumentoParametros(const Json& document, QString* why)
{
    // Stores the reason only when the caller asked for one, and returns false so each check can
    // return it directly.
    auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    // Readable: an array whose elements are components (objects).
    bool shape = document.is_array();
    // An empty array passes, since there is no element to fail.
    for (auto it = document.begin(); shape && it != document.end(); ++it)
        shape = it->is_object();
    if (!shape)
        return fail(QStringLiteral("Os parâmetros não têm a forma esperada (uma lista de componentes)"));
    // The limit is applied to the compact serialization, so a downloaded document is held to the
    // same size as stored text in lerDocumentoParametros.
    if (textoParametros(document).size() > kMaxDocumentSize)
        return fail(QStringLiteral("Os parâmetros são maiores do que um documento de parâmetros pode ser"));
    return true;
}

std::optional<Json> lerDocumentoParametros(const QString& text, QString* why)
{
    if (text.isEmpty()) {
        if (why)
            *why = QStringLiteral("Não há parâmetros gravados");
        return std::nullopt;
    }
    // Checked before parsing, so an oversized text is never parsed.
    if (text.size() > kMaxDocumentSize) {
        if (why)
            *why = QStringLiteral("Os parâmetros gravados têm %1 caracteres, mais do que um documento de "
                                  "parâmetros pode ter")
                       .arg(text.size());
        return std::nullopt;
    }
    std::optional<Json> parsed = tryParseJson(text);
    if (!parsed) {
        if (why)
            *why = QStringLiteral("Os parâmetros gravados não são um JSON válido");
        return std::nullopt;
    }
    if (!ehDocumentoParametros(*parsed, why))
        return std::nullopt;
    return parsed;
}

// An empty array gives nothing rather than an empty array. A non-empty array made only of empty
// groups still gives an empty array.
std::optional<Json> MontarPropriedades(const Json& list)
{
    if (!list.is_array() || list.empty())
        return std::nullopt;
    Json out = Json::array();
    flattenInto(list, out);
    return out;
}

TParametros::TParametros() = default;

const Json& TParametros::documentoPadrao()
{
    // Function-local static: built once on first use and shared by every instance.
    static const Json defaults = buildDefaults();
    return defaults;
}

// The top-level kinds must match; an array document with object defaults, or a null document, gets
// nothing and false.
bool TParametros::mesclarPadroes(Json& documento, const Json& padrao)
{
    if (documento.is_array() && padrao.is_array())
        return mergeArrays(documento, padrao);
    if (documento.is_object() && padrao.is_object())
        return mergeObjects(documento, padrao);
    return false;
}

// Empty text leaves no document but is not marked unreadable, so VerificarAtualizarParametros
// later fills the row with the defaults. Any other rejected text sets unreadable_ and is logged.
// The flattened copy is left untouched.
void TParametros::LoadJsonArr(const QString& value)
{
    std::lock_guard lock(mutex_);
    // Reset first, so the early return on empty text leaves no earlier document behind.
    document_.reset();
    unreadable_ = false;
    if (value.isEmpty())
        return;
    QString why;
    document_ = lerDocumentoParametros(value, &why);
    if (!document_) {
        unreadable_ = true;
        RegistrarExcecao(why + QStringLiteral("; foram ignorados."), QStringLiteral("TParametros"),
                         QLatin1String(kLabelParametros) + QStringLiteral("/LoadJsonArr"));
    }
}

// Caller holds mutex_. The flattened copy only has to be a JSON array: its elements are not
// checked and failures are not logged. Text that is oversized, not JSON or not an array just
// leaves params_ empty.
void TParametros::loadParamsLocked(const QString& value)
{
    params_.reset();
    if (value.isEmpty() || value.size() > kMaxDocumentSize)
        return;
    auto parsed = tryParseJson(value);
    // A new shared object on each load, so a reader holding the old pointer keeps a whole
    // snapshot.
    if (parsed && parsed->is_array())
        params_ = std::make_shared<const Json>(std::move(*parsed));
}

void TParametros::LoadParams(const QString& value)
{
    std::lock_guard lock(mutex_);
    loadParamsLocked(value);
}

QString TParametros::GetJsonArr() const
{
    std::lock_guard lock(mutex_);
    return document_ ? toText(*document_) : QString();
}

int TParametros::Count() const
{
    std::lock_guard lock(mutex_);
    // Counts flattened elements, not settings: the defaults flatten to one element.
    return params_ ? static_cast<int>(params_->size()) : 0;
}

QString TParametros::GetValueByProperty(const QString& propName) const
{
    // The pointer is copied under the lock and read after the lock is released, so the lookup
    // never blocks a reload and a reload cannot free the copy being read.
    std::shared_ptr<const Json> snapshot;
    {
        std::lock_guard lock(mutex_);
        snapshot = params_;
    }
    if (!snapshot || snapshot->empty() || propName.isEmpty())
        return {};
    // Only the first flattened element is searched; settings in later elements are never read
    // here.
    const Json& first = snapshot->front();
    if (!first.is_object())
        return {};
    return ObterValorJsonTexto(first, JsonPath(propName));
}

// Walks the dotted path from the first object of the first element's configuracoes. Every part but
// the last must already exist: objects are followed by member name, arrays by decimal index, and
// any missing step returns silently. In an object the last part is created when absent. The value
// is always stored as a JSON string. Example: "impressao_automatica.venda.origem_web" with "S"
// sets that flag; "impressao_automatica.x.y" does nothing because x is absent.
void TParametros::UpdateJsonValue(const QString& path, const QString& newValue)
{
    std::lock_guard lock(mutex_);
    if (!document_ || document_->empty() || path.isEmpty() || !document_->front().is_object())
        return;
    Json& first = document_->front();
    const auto conf = first.find("configuracoes");
    if (conf == first.end() || !conf->is_array()) {
        RegistrarExcecao(
            QStringLiteral("O documento de parâmetros não tem a lista \"configuracoes\"; a alteração "
                           "de %1 foi ignorada.")
                .arg(path),
            QStringLiteral("TParametros"),
            QLatin1String(kLabelParametros) + QStringLiteral("/UpdateJsonValue"));
        return;
    }
    // An empty configuracoes has no settings object to change; nothing is logged.
    if (conf->empty())
        return;
    Json* node = &conf->front();
    const QStringList parts = path.split(QLatin1Char('.'));
    // A leading digit is required, so "-1", "+1" and "-0" are rejected even though toLongLong
    // accepts them. On a three-element array, "2" gives 2 and "3" gives nothing.
    auto arrayIndex = [](const Json& array, const QString& part) -> std::optional<std::size_t> {
        bool ok = false;
        const qlonglong i = part.toLongLong(&ok);
        if (!ok || part.isEmpty() || !part.front().isDigit() || i < 0 ||
            static_cast<std::size_t>(i) >= array.size())
            return std::nullopt;
        return static_cast<std::size_t>(i);
    };
    // Each step must land on a container; a scalar on the way stops the walk.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const std::string part = parts[i].toStdString();
        if (node->is_object()) {
            const auto it = node->find(part);
            if (it == node->end())
                return;
            node = &*it;
        } else if (node->is_array()) {
            const auto index = arrayIndex(*node, parts[i]);
            if (!index)
                return;
            node = &(*node)[*index];
        } else {
            return;
        }
    }
    const QString& last = parts.back();
    if (node->is_object()) {
        node->erase(last.toStdString());
        (*node)[last.toStdString()] = newValue.toStdString();
    } else if (node->is_array()) {
        // Replaced where it stands: moving it to the end would change what
        // every later index names.
        if (const auto index = arrayIndex(*node, last))
            (*node)[*index] = newValue.toStdString();
    }
}

void TParametros::Limpar()
{
    std::lock_guard lock(mutex_);
    document_.reset();
    params_.reset();
    // unreadable_ is cleared too, so a following VerificarAtualizarParametros treats the missing
    // document as new and writes the defaults.
    unreadable_ = false;
}

bool TParametros::documentoIlegivel() const
{
    std::lock_guard lock(mutex_);
    return unreadable_;
}

// The caller must not hold mutex_: the query runs first, and the lock is taken only for the swap.
void TParametros::reloadFromRow(Database& db, const QString& sql, const Params& params)
{
    // Read back what was stored: the row is what the other readers and the
    // upload see. scalar() gives null both for a missing row and a null column.
    const QVariant value = db.scalar(sql, params);
    std::lock_guard lock(mutex_);
    loadParamsLocked(value.isNull() ? QString() : value.toString());
    // When the row's text gives no usable flattened copy, the document's own flattening is used,
    // so readers still see the settings.
    if (!params_ && document_) {
        if (const auto flattened = MontarPropriedades(*document_))
            params_ = std::make_shared<const Json>(*flattened);
    }
}

// The document is copied and written without holding mutex_. An UpdateJsonValue that runs during
// the write changes only the in-memory document, not what is saved.
bool TParametros::AtualizarParametrosBd(Database& db, const QString& empresaIdpk,
                                        const QString& dispositivoIdpk)
{
    const QString label = QLatin1String(kLabelParametros) + QStringLiteral("/AtualizarParametrosBd");
    std::optional<Json> document;
    {
        std::lock_guard lock(mutex_);
        document = document_;
    }
    if (!document) {
        RegistrarExcecao(QStringLiteral("Não há parâmetros carregados para gravar."),
                         QStringLiteral("TParametros"), label);
        return false;
    }
    // Checked before the toLongLong calls below, so the bound ids are the numbers written and
    // never toLongLong's 0 for bad text.
    if (!ehIdpk(empresaIdpk) || !ehIdpk(dispositivoIdpk)) {
        RegistrarExcecao(
            QStringLiteral("Parâmetros não gravados: empresa \"%1\" ou dispositivo \"%2\" inválido.")
                .arg(empresaIdpk, dispositivoIdpk),
            QStringLiteral("TParametros"), label);
        return false;
    }
    const QString dados = toText(*document);
    // An empty document stores empty calculated text; the reload then falls back to the document,
    // which also gives nothing, so no flattened copy is left.
    const auto flattened = MontarPropriedades(*document);
    const QString calculados = flattened ? toText(*flattened) : QString();
    const Params ids = {{QStringLiteral(":empresa"), empresaIdpk.toLongLong()},
                        {QStringLiteral(":dispositivo"), dispositivoIdpk.toLongLong()}};
    int changed = 0;
    {
        Transaction tx(db);
        Params params = ids;
        params.emplace_back(QStringLiteral(":sip_dados"), dados);
        params.emplace_back(QStringLiteral(":dados_calculados"), calculados);
        changed = db.execute(QStringLiteral("update sistema_integrado_parametro set sip_dados = :sip_dados, "
                                            "dados_calculados = :dados_calculados, sincronizacao = 1 "
                                            "where (sip_empresa_idpk = :empresa) and "
                                            "(sip_dispositivo_idpk = :dispositivo)"),
                             params);
        tx.commit();
    }
    // No updated row means no row for this company and device; the commit wrote nothing.
    if (changed == 0) {
        RegistrarExcecao(
            QStringLiteral("Parâmetros não gravados: não há registro de parâmetros da empresa %1 "
                           "para o dispositivo %2.")
                .arg(empresaIdpk, dispositivoIdpk),
            QStringLiteral("TParametros"), label);
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        // A saved document is usable, so the unreadable mark from the last load is dropped.
        unreadable_ = false;
    }
    reloadFromRow(
        db,
        QStringLiteral("select dados_calculados from sistema_integrado_parametro "
                       "where sip_dispositivo_idpk = :dispositivo and (sip_empresa_idpk = :empresa)"),
        ids);
    return true;
}

// Three outcomes. An unreadable load switches memory to the defaults and writes nothing. An
// invalid sipIdpk keeps the merged document and its flattening in memory but writes nothing.
// Otherwise both columns are rewritten and the flattened copy is reloaded from the row.
void TParametros::VerificarAtualizarParametros(Database& db, const QString& sipIdpk)
{
    const QString label = QLatin1String(kLabelParametros) + QStringLiteral("/VerificarAtualizarParametros");
    std::optional<Json> document;
    bool unreadable = false;
    {
        std::lock_guard lock(mutex_);
        document = document_;
        unreadable = unreadable_;
    }
    if (unreadable) {
        // The stored text stays as it is (it may be repaired on the service);
        // this run works with the defaults.
        std::lock_guard lock(mutex_);
        document_ = documentoPadrao();
        const auto flattened = MontarPropriedades(*document_);
        // The defaults flatten to one settings object, so flattened always has a value here.
        params_ = std::make_shared<const Json>(flattened ? *flattened : Json::array());
        return;
    }
    if (!document)
        document = Json::array(); // an empty row: the defaults fill it in
    // Example: a row holding [] gets every default appended, so appended is true and the row is
    // flagged. A document that already has every default key is not flagged, but it is still
    // rewritten below.
    const bool appended = mesclarPadroes(*document, documentoPadrao());
    const auto flattened = MontarPropriedades(*document);
    {
        std::lock_guard lock(mutex_);
        // Stored before the id check, so memory holds the merged document even when nothing is
        // written.
        document_ = document;
    }
    if (!ehIdpk(sipIdpk)) {
        RegistrarExcecao(QStringLiteral("Parâmetros não gravados: registro \"%1\" inválido.").arg(sipIdpk),
                         QStringLiteral("TParametros"), label);
        std::lock_guard lock(mutex_);
        params_ = std::make_shared<const Json>(flattened ? *flattened : Json::array());
        return;
    }
    const Params id = {{QStringLiteral(":sip_idpk"), sipIdpk.toLongLong()}};
    {
        Transaction tx(db);
        // The row is flagged only when the merge added something. The rewrite below leaves
        // sincronizacao alone, so an existing flag is kept.
        if (appended)
            db.execute(
                QStringLiteral(
                    "UPDATE sistema_integrado_parametro SET sincronizacao = 1 WHERE sip_idpk = :sip_idpk"),
                id);
        Params params = id;
        params.emplace_back(QStringLiteral(":dados_calculados"), flattened ? toText(*flattened) : QString());
        params.emplace_back(QStringLiteral(":sip_dados"), toText(*document));
        db.execute(
            QStringLiteral("update sistema_integrado_parametro set dados_calculados = :dados_calculados, "
                           "sip_dados = :sip_dados where sip_idpk = :sip_idpk"),
            params);
        tx.commit();
    }
    reloadFromRow(
        db,
        QStringLiteral("select dados_calculados from sistema_integrado_parametro where sip_idpk = :sip_idpk"),
        id);
}

} // namespace zk

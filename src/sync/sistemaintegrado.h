#pragma once
// The device settings, both ways (sistema_integrado_parametro), and the
// database update scripts of this program.
//
// GetParametro downloads, on the hub's connection, the company's settings
// rows for this device and the company's template row (the one without a
// device). Of a record it takes sip_idpk, sip_empresa_idpk,
// sip_dispositivo_idpk (only when present and not empty),
// sip_ultima_alteracao, sip_dispositivo_sistema_integrado_idpk (0 when
// missing) and sip_dados (only a settings document: an array of objects of
// sensible size; anything else leaves the stored document), and recomputes
// dados_calculados from the document the row holds afterwards. The upload
// flag is left as it is, so a row changed here meanwhile goes up again.
//
// PostParametro uploads, from the data module's connection, the company's
// flagged rows as {"sip_dados": document}. A confirmed row takes the
// service's id (when a row with that id is here already, the uploaded
// document moves into it and the row created here goes, in one transaction)
// and is in step, unless the document changed while it travelled. A
// confirmation without a usable id counts as a refusal; a document that
// cannot be read is never uploaded.
//
// GetSqlAtualizacao asks, without any login, for this program's record whose
// "registros"[0]."sii_json_apoio" lists the update scripts.
#include "sync/clientbase.h"

namespace zk::sync {

class TSistemaIntegrado : public TSincronizacaoPai
{
public:
    using TSincronizacaoPai::TSincronizacaoPai;

    RunResult GetParametro();
    RunResult PostParametro();
    // The parsed answer, or nothing when it did not come (no answer, a 401),
    // the service failed (a status outside 2xx) or it is not JSON. Never
    // logs in.
    std::optional<Json> GetSqlAtualizacao();

    static constexpr const char* kTabela = "sistema_integrado_parametro";

private:
    // This device's id at a company, from the hub's login; empty when unknown
    // or not a whole number.
    QString dispositivoIdpk(const QString& empresaIdpk) const;
};

} // namespace zk::sync

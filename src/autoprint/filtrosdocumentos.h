#pragma once
// Which documents the automatic printing wants, read from the settings of the
// open company ("impressao_automatica." keys): the routines the print-queue
// feeders ask and the check that any document is selected at all.
//
// Sales types ("venda", "pedido", "orcamento", "bonificacao") each have six
// origin switches: origem_todas, and origem_web, origem_catalogo, origem_pdv,
// origem_pos, origem_zelkoriaapp, which select sales by their integrated
// system (web: none; catalogue 753159; PDV 517341123; POS 7458751; the app
// 514871). Invoices have tipo_todas and one switch per invoice type. Example:
// "venda" with web and PDV selected gives the origin condition
// "ven_sistema_integrado_idpk is null or ven_sistema_integrado_idpk = 517341123";
// with origem_todas also selected, none (every origin).
#include <QString>
#include <QStringList>
#include <functional>

namespace zk::autoprint {

// A setting's text by its dotted path; empty when missing.
using LerParametro = std::function<QString(const QString& path)>;

// The sales type words with at least one origin selected, in the order above.
QStringList ParametrosTipoDocumentosVenda(const LerParametro& ler);
// The origin condition of a type word; empty for every origin or none selected.
QString ParametrosSistemaIntegradoIdpk(const LerParametro& ler, const QString& tipoDocumento);
// The type's markers trimmed and in square brackets ("[12,15]"); empty when unset.
QString ParametrosMarcadoresIdpk(const LerParametro& ler, const QString& tipoDocumento);
// The selected invoice types joined with ","; empty for every type or none.
QString ParametrosTipoNotaFiscal(const LerParametro& ler);
// tipo_todas or any invoice type selected.
bool NotaFiscalSelecionada(const LerParametro& ler);
// pertence_romaneio selected.
bool NotaFiscalPertenceRomaneio(const LerParametro& ler);
// Any origin of any sales type, or any invoice type, selected (markers and
// the packing-list switch do not count).
bool VerificarSeBuscaDocumentos(const LerParametro& ler);

} // namespace zk::autoprint

#pragma once
// Which documents the print-queue feeders fetch, as the automatic-printing
// settings of the open company say. The automatic-printing module implements
// it; the hub hands it to the feeders. Without one installed the feeders fetch
// nothing.
//
// Every routine only reads the settings and may be called from the
// synchronization's worker thread.
#include <QString>
#include <QStringList>

namespace zk::sync {

class IDocumentFilters
{
public:
    virtual ~IDocumentFilters() = default;

    // The sales type words to fetch, in the order "venda", "pedido",
    // "orcamento", "bonificacao": each one that has a document origin selected.
    virtual QStringList ParametrosTipoDocumentosVenda() const = 0;
    // The condition on the sale's origin for a type word, such as
    // "ven_sistema_integrado_idpk is null or ven_sistema_integrado_idpk = 517341123";
    // empty for every origin.
    virtual QString ParametrosSistemaIntegradoIdpk(const QString& tipoDocumento) const = 0;
    // The type's marker list in square brackets ("[12,15]"), or empty.
    virtual QString ParametrosMarcadoresIdpk(const QString& tipoDocumento) const = 0;
    // The invoice types to fetch, comma-separated ("venda,devolucao"); empty
    // for every type.
    virtual QString ParametrosTipoNotaFiscal() const = 0;

    // Whether invoices are wanted at all: every type, or at least one.
    virtual bool NotaFiscalSelecionada() const = 0;
    // Whether only invoices that belong to a packing list are wanted.
    virtual bool NotaFiscalPertenceRomaneio() const = 0;
};

} // namespace zk::sync

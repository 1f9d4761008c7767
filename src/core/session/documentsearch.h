#pragma once
// The automatic document search, as the open company sees it. The
// automatic-printing module implements it.
namespace zk {

class IDocumentSearch
{
public:
    virtual ~IDocumentSearch() = default;
    // Deletes print-queue rows older than one month.
    virtual void ExcluirDocumentosAntigos() = 0;
    // Switches the periodic document search on or off.
    virtual void AtivarDesativarBuscaDocumentos(bool ativar) = 0;
};

} // namespace zk

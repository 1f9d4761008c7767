#pragma once
// A document search that only records what it was told, in order: true for
// switched on, false for switched off.
#include "core/session/documentsearch.h"

#include <vector>

namespace zk::test {

class RecordingDocumentSearch final : public IDocumentSearch
{
public:
    void ExcluirDocumentosAntigos() override {}
    void AtivarDesativarBuscaDocumentos(bool ativar) override { calls.push_back(ativar); }
    std::vector<bool> calls;
};

} // namespace zk::test

#pragma once
// The product add-on downloads: groups from "ProdutoAdicional/Consultar" into
// produto_adicional and items from "ProdutoAdicional/Item" into
// produto_adicional_item, each unpaged, only a "sucesso" answer stored, and a
// re-login restarting its own download. Their keys are texts of up to 32
// characters, bound as they come (a quote in a key is just a character).
#include "sync/downloadclient.h"

namespace zk::sync {

class TProdutoAdicionais : public DownloadClient
{
public:
    using DownloadClient::DownloadClient;

    static const DownloadRoute& routeGrupos();
    static const DownloadRoute& routeItens();

    RunResult GetGrupoAdicionais();
    RunResult GetItensAdicionais();
};

} // namespace zk::sync

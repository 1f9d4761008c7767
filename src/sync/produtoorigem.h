#pragma once
// The product origin download: "ProdutoOrigem/ProdutoOrigem" (unpaged, only a
// "sucesso" answer stored, re-login restarts it) into produto_origem, by code.
#include "sync/downloadclient.h"

namespace zk::sync {

class TProdutoOrigem : public DownloadClient
{
public:
    using DownloadClient::DownloadClient;

    static const DownloadRoute& route();

    RunResult get();
};

} // namespace zk::sync

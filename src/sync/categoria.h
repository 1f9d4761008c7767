#pragma once
// The product category download: "ProdutoCategoria/Consultar" (pages of 2000,
// only "sucesso" answers stored, re-login restarts it) into produto_categoria.
#include "sync/downloadclient.h"

namespace zk::sync {

class TCategoria : public DownloadClient
{
public:
    using DownloadClient::DownloadClient;

    static const DownloadRoute& route();

    RunResult Get();
};

} // namespace zk::sync

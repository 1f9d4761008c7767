#pragma once
// The unit download: "ProdutoUnidade/ProdutoUnidade" (unpaged, only a "sucesso"
// answer stored, re-login restarts it) into produto_unidade.
#include "sync/downloadclient.h"

namespace zk::sync {

class TProdutoUnidade : public DownloadClient
{
public:
    using DownloadClient::DownloadClient;

    static const DownloadRoute& route();

    RunResult get();
};

} // namespace zk::sync

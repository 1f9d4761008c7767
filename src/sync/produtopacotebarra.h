#pragma once
// The package barcode download: "ProdutoPacoteBarra/ProdutoPacoteBarra" by a
// hand-built address (pages of 1000; any "registros" stored; re-login repeats
// the same page) into produto_pacote_barra. Written with foreign keys off like
// every other download: a barcode of a product the type filter removed must
// not fail the page.
#include "sync/downloadclient.h"

namespace zk::sync {

class TProdutoPacoteBarra : public DownloadClient
{
public:
    using DownloadClient::DownloadClient;

    static const DownloadRoute& route();

    RunResult get();
};

} // namespace zk::sync

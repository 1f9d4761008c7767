#pragma once
// The purchase download: "Compra/Compra" (released purchases only, newest
// first, pages of 250; any "registros" stored; re-login repeats the same
// page) into compra. A purchase that comes with items has its stored items
// replaced by them; one with an empty or missing "itens" array keeps its
// stored items.
#include "sync/downloadclient.h"

namespace zk::sync {

class TCompra : public DownloadClient
{
public:
    using DownloadClient::DownloadClient;

    static const DownloadRoute& route();

    // idpk is accepted and not used.
    RunResult Get(const QString& idpk = QString());
};

} // namespace zk::sync

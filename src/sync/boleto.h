#pragma once
// The boleto download: "Boleto/Consultar" (pages of 2000; any "registros"
// stored; only a 401 re-logs in, then the same page is asked again) into
// financeiro_movimento_boleto. A record whose id is missing, null or 0 is
// skipped.
#include "sync/downloadclient.h"

namespace zk::sync {

class TFinanceiroMovimentoBoleto : public DownloadClient
{
public:
    using DownloadClient::DownloadClient;

    static const DownloadRoute& route();

    // origemId is accepted and not used.
    RunResult Get(const QString& origemId = QString());
};

} // namespace zk::sync

#pragma once
// The PIX charge download: "Pix/Cobranca" by a hand-built address, asking the
// service only for charges the program generated ("fmp_cobranca_gerada_por =
// 1"); pages of 2000; any "registros" stored; only a 401 re-logs in, then the
// same page is asked again. A record whose id is missing, null or 0 is
// skipped.
#include "sync/downloadclient.h"

namespace zk::sync {

class TFinanceiroMovimentoPixCobranca : public DownloadClient
{
public:
    using DownloadClient::DownloadClient;

    static const DownloadRoute& route();

    // origemId is accepted and not used.
    RunResult Get(const QString& origemId = QString());
};

} // namespace zk::sync

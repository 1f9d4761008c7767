#pragma once
// The company download: the companies of "Empresa/Empresa" (unpaged; whatever
// "registros" the answer holds is stored; re-login restarts it) into empresa.
#include "sync/downloadclient.h"

namespace zk::sync {

class TEmpresa : public DownloadClient
{
public:
    using DownloadClient::DownloadClient;

    static const DownloadRoute& route();

    RunResult Get();
};

} // namespace zk::sync

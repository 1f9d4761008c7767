#pragma once
// The city download: "Cidade/Cidade", asked for by this device (its token,
// no bearer, no company); pages of 5000; any "registros" stored; only a 401
// re-logs in, then the same page is asked again. The country row 1058
// "BRASIL" that every city refers to is made when missing; a city whose id
// is missing, null or 0 is skipped.
#include "sync/downloadclient.h"

namespace zk::sync {

class TCidade : public DownloadClient
{
public:
    using DownloadClient::DownloadClient;

    static const DownloadRoute& route();

    RunResult get();
};

} // namespace zk::sync

#pragma once
// Upload of the local error log.
#include "sync/clientbase.h"

namespace zk::sync {

class TErro : public TSincronizacaoPai
{
public:
    using TSincronizacaoPai::TSincronizacaoPai;

    // Drops rows already sent and rows of days before the clock's today, then
    // sends every
    // unsent row of today to "Interno/Erro?origem=3" and marks the ones the
    // service confirms. Incomplete when a row was refused or the service could
    // not be reached; the rows stay for the next upload of the day. A login
    // that cannot be made during the re-login throws LoginUnavailable.
    RunResult Post();
};

} // namespace zk::sync

#pragma once
// The login request.
#include "sync/clientbase.h"

namespace zk::sync {

class TAuth : public TSincronizacaoPai
{
public:
    using TSincronizacaoPai::TSincronizacaoPai;

    // POSTs payload to "Login/Logar" (no bearer token) and returns the parsed
    // answer, whatever its status; nothing when payload is null or the answer
    // is not JSON. Throws LoginUnavailable when no answer arrives at all.
    std::optional<Json> Logar(const Json* payload);
};

} // namespace zk::sync

#pragma once
// The cloud service's base address (without "/api/v1").
//
// The production (or sandbox) host over https; ZELKORIA_API_URL overrides both
// for tests and local runs. Plain http is accepted only for loopback hosts.
#include <QString>

namespace zk {

// ambiente "S": the sandbox host; anything else: production. No trailing "/".
QString enderecoBaseServico(const QString& ambiente = QString());

// True for https addresses, and for http ones whose host is loopback
// (localhost, 127.0.0.0/8, ::1).
bool enderecoServicoAceito(const QString& url);

} // namespace zk

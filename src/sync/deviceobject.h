#pragma once
// The device object sent with every login, so that the service knows this
// installation and gives it an id per company.
#include "core/base/json.h"

namespace zk::sync {

// Pairs in the order the service expects: "dis_sistema_integrado_idpk",
// "dis_descricao", "dis_token", "dis_sistema_operacional",
// "dis_sistema_operacional_versao".
Json deviceObject(int sistemaIntegradoIdpk);

} // namespace zk::sync

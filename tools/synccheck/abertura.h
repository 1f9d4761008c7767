#pragma once
// What the command-line tools share before their work: the service address
// from ZELKORIA_API_URL checked, and the open user's open company opened as
// the company bar does. Both throw std::runtime_error with the reason.
#include <QtGlobal>

namespace zk::sync {
class Runtime;
}

namespace zk::synccheck {

void verificarEnderecoServico();
// The open company's id.
qint64 abrirEmpresaAberta(sync::Runtime& runtime);

} // namespace zk::synccheck

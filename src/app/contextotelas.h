#pragma once
// What the start-up, sign-in, first-use and re-authentication screens use
// of the program, made from the main window and the running program's
// objects.
#include "shell/frm_inicio.h"
#include "shell/frm_login.h"
#include "shell/frm_reautenticar.h"

namespace zk {
class TFrmBackGround;
}
namespace zk::sync {
class Runtime;
}

namespace zk {

struct ContextoTelasEntrada
{
    ContextoLogin login;
    ContextoInicio inicio;
    ContextoReautenticar reautenticar;
};

ContextoTelasEntrada contextoTelasEntrada(TFrmBackGround& janela, sync::Runtime& runtime);

} // namespace zk

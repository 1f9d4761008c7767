#pragma once
// What the start-up, sign-in, first-use and re-authentication screens use
// of the program, made from the main window and the running program's
// objects.
#include "shell/frm_inicio.h"
#include "shell/frm_login.h"
#include "shell/frm_reautenticar.h"
#include "shell/frm_splash.h"

namespace zk {
class IDocumentSearch;
class TFrmBackGround;
} // namespace zk
namespace zk::sync {
class Runtime;
}

namespace zk {

struct ContextoTelasEntrada
{
    ContextoSplash splash;
    ContextoLogin login;
    ContextoInicio inicio;
    ContextoReautenticar reautenticar;
};

// buscaDocumentos: the automatic document search, switched off on entering
// re-authentication and by the account's disconnection; may be null.
ContextoTelasEntrada contextoTelasEntrada(TFrmBackGround& janela, sync::Runtime& runtime,
                                          IDocumentSearch* buscaDocumentos);

} // namespace zk

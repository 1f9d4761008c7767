#pragma once
// The download of the users of a company: "Usuario/Usuario" (unpaged, no
// date; any "registros" stored; re-login restarts it) into usuario_empresa,
// each link's nested "usuario" object into usuario. A downloaded user's
// password is never stored.
//
// "padrao" is this device's own column (the company a user opens first): a
// new link gets 'N', and after an answer with its array the open user's
// link to this company is made 'S'.
#include "sync/downloadclient.h"

namespace zk::sync {

class TUsuarioEmpresa : public DownloadClient
{
public:
    using DownloadClient::DownloadClient;

    static const DownloadRoute& route();

    // The signed-in user's id (empty: no one, and no link is made 'S').
    void setUsuarioAberto(std::function<QString()> usuarioIdpk)
    {
        usuarioAberto_.set(std::move(usuarioIdpk));
    }

    RunResult get();

private:
    LockedValue<std::function<QString()>> usuarioAberto_;
};

} // namespace zk::sync

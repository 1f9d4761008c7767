/*
 * Downloads a company's user links. Each link's nested user object is stored through a second
 * upserter before the link itself. After the download, the signed-in user's link to this company
 * is marked as the default.
 */
#include "sync/usuarioempresa.h"

#include "core/session/idpk.h"
#include "core/store/database.h"
#include "core/store/recordpage.h"
#include "core/store/recordupserter.h"

namespace zk::sync {

const DownloadRoute& TUsuarioEmpresa::route()
{
    static const DownloadRoute r{"Usuario/Usuario",
                                 RequestStyle::Builder,
                                 false,
                                 true,
                                 {{"empresa_idpk", QueryValue::Empresa}},
                                 0,
                                 false,
                                 RetryWay::Restart,
                                 "usuario_empresa",
                                 "use_idpk",
                                 "UsuarioEmpresaGet"};
    return r;
}

RunResult TUsuarioEmpresa::get()
{
    Database& db = ConexaoWeb();
    std::unique_ptr<RecordUpserter> usuarios = upserterFor(db, "usuario", "usu_idpk");
    NestedRecords nested;
    RecordPageHooks usuario;
    logRefusalsUnder(usuario, QStringLiteral("UsuarioEmpresaGet\\usuario"), "usu_idpk");
    RecordPageHooks hooks;
    // Runs ahead of each link's own storage. A "usuario" that is absent, empty or not a JSON
    // object is skipped, and the hook still returns true for every link.
    hooks.before = [&](const RecordView& link, Params&) {
        const std::string_view raw = link.raw("usuario");
        if (!raw.empty() && raw.front() == '{')
            nested.store(raw, *usuarios, usuario);
        return true;
    };
    // The user and company ids are read once, before the download starts, so the final update uses
    // the values of that moment.
    const std::function<QString()> aberto = usuarioAberto_.get();
    const QString usuarioIdpk = aberto ? aberto().trimmed() : QString();
    const QString empresaIdpk = EmpresaIdpk().trimmed();
    return downloadTable(route(), hooks, [&] {
        // ids that are not whole numbers never reach the statement
        if (!ehIdpk(usuarioIdpk) || !ehIdpk(empresaIdpk))
            return;
        // The ids go in as bound parameters. exigirIdpk is reached only after ehIdpk has accepted
        // both ids.
        db.execute(
            QStringLiteral("update usuario_empresa set padrao = 'S' where use_usuario_idpk = :usuario and "
                           "use_empresa_idpk = :empresa"),
            {{QStringLiteral("usuario"), exigirIdpk(usuarioIdpk, "usuario")},
             {QStringLiteral("empresa"), exigirIdpk(empresaIdpk, "empresa")}});
    });
}

} // namespace zk::sync

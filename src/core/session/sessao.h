#pragma once
// The session state of the running program: the settings document, the
// signed-in user, the open company and the file caches, wired to the data
// module's main connection. The data module sits below this layer, so the
// operations the system reaches through it (Dm.Parametros,
// Dm.PegarCaminhoRelatorio, the open user's company link...) are reached here.
//
// One instance lives while the main window does; instance() finds it.
#include "core/session/cachearquivos.h"
#include "core/session/configuracaoempresa.h"
#include "core/session/parametros.h"
#include "core/session/usuario.h"
#include "core/store/errorlog.h"

#include <QString>
#include <mutex>
#include <optional>

namespace zk {

class IDeviceIdSource;
class ISecretStore;
class TDm;

class TSessao
{
public:
    // Installs the error-log context (company, user, device) on dm.
    // haveConnection: the hub's connectivity check, used by the caches.
    TSessao(TDm& dm, ISecretStore& secrets, IDeviceIdSource& devices,
            CacheArquivos::HaveConnection haveConnection);
    ~TSessao();
    TSessao(const TSessao&) = delete;
    TSessao& operator=(const TSessao&) = delete;

    static TSessao* instance();

    TParametros& Parametros() { return parametros_; }
    TUsuario& Usuario() { return usuario_; }
    TConfiguracaoEmpresa& ConfiguracaoEmpresa() { return empresa_; }
    CacheArquivos& Cache() { return cache_; }

    // Saves the settings document for the open company and this device.
    bool AtualizarParametrosBd();

    // The open user's default link to the open company, with its price
    // table's name, read now with a statement of its own (no query object is
    // shared between a worker and the main thread). Nothing without an open
    // user or company or such a link; failures are logged, never raised.
    struct UsuarioEmpresa
    {
        QString usuarioIdpk;
        QString empresaIdpk;
        QString tabelaPrecoIdpk;
        QString tabelaPrecoDescricao;
    };
    std::optional<UsuarioEmpresa> UsuarioEmpresaAberta();

    // What an error record says about where it happened.
    ErrorContext contextoErro();

private:
    bool ehCopiaPersonalizada(const QString& path);

    TDm& dm_;
    IDeviceIdSource& devices_;
    TParametros parametros_;
    TUsuario usuario_;
    TConfiguracaoEmpresa empresa_;
    CacheArquivos cache_;
    std::mutex tokenMutex_;
    QString deviceToken_;
};

} // namespace zk

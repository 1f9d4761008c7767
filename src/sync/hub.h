#pragma once
// The synchronization hub: the single owner of the cloud clients.
//
// It opens its own connection to the local database, makes each client the
// first time it is asked for, keeps the token and company of all of them in
// step, logs a user in (reusing a still valid token from the login cache) and
// gives every client the re-login procedure.
//
// The re-login uses the credentials of the last successful login of this hub,
// or, before any, those of the signed-in user. Stored credentials are cleared
// only when the service refuses them with a JSON "erro" answer; an answer that
// is not usable otherwise (no JSON, no token) empties the token and keeps them.
#include "core/base/json.h"
#include "core/store/database.h"
#include "sync/auth.h"
#include "sync/clientbase.h"

#include <QMutex>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace zk {
class ISecretStore;
}

namespace zk::sync {

class IDocumentFilters;
class TErro;
class TInterno;

class TSincronizacao
{
public:
    // The id of this program at the service.
    static constexpr int kSistemaIntegradoIdpk = 9817861;
    // A cached token is reused only while it stays valid this much longer.
    static constexpr int kMargemValidadeTokenSegundos = 900;

    // Opens the hub's connection to "DatabaseEtiquetas/database.db" of the
    // program folder (the folder is created). secrets keeps the cached tokens;
    // without one they live in memory for the life of the hub. Throws
    // std::runtime_error "Erro de conexão com o banco de dados: ..." when the
    // database cannot be opened.
    explicit TSincronizacao(const QString& ambiente, ISecretStore* secrets = nullptr);
    ~TSincronizacao();
    TSincronizacao(const TSincronizacao&) = delete;
    TSincronizacao& operator=(const TSincronizacao&) = delete;

    QString Ambiente() const { return ambiente_; }
    Database& ConexaoWeb() { return conexao_; }

    QString Token() const { return token_.get(); }
    // Stores the token and copies it into every client.
    void setToken(const QString& token);
    QString EmpresaIdpk() const { return empresaIdpk_.get(); }
    // Stores the company and copies it into every client.
    void setEmpresaIdpk(const QString& empresaIdpk);
    QString UsuarioIdpk() const { return usuarioIdpk_.get(); }
    void setUsuarioIdpk(const QString& usuarioIdpk) { usuarioIdpk_.set(usuarioIdpk); }
    // The login cache file of the last Autenticar.
    QString AuthFilePath() const { return authFilePath_.get(); }

    // The client of a resource, made on first use with the hub's connection,
    // token, company and re-login procedure. Lives as long as the hub.
    template <class Client> Client& client()
    {
        return static_cast<Client&>(clientOf(std::type_index(typeid(Client)), [this](const QString& token) {
            return std::unique_ptr<TSincronizacaoPai>(std::make_unique<Client>(conexao_, token, ambiente_));
        }));
    }
    TAuth& Auth() { return client<TAuth>(); }
    TErro& Erro();
    TInterno& Interno();

    // Logs in with payload's "email" and "senha", or reuses the cached answer
    // of that user while its token stays valid for more than 900 seconds
    // (never with forceAuth). Adds the device object when payload has none.
    // Returns the answer whatever its status; nothing when payload is null or
    // no JSON came back. Throws LoginUnavailable when the service cannot be
    // reached.
    std::optional<Json> Autenticar(const Json& payload, bool forceAuth);

    // Whether the service can be reached.
    bool HaveConnection() const;

    // The re-login procedure that the clients run (see the file comment).
    void reauthenticate();

    // --- seams to the session layer ----------------------------------------
    struct Credentials
    {
        QString email;
        QString senha;
        QString usuarioIdpk;
    };
    // The signed-in user's stored credentials, when there is one.
    void setSessionCredentials(std::function<std::optional<Credentials>()> provider);
    // Called on the main thread when the service refuses the stored
    // credentials: clears the user's password and token.
    void setCredentialsRefusedHandler(std::function<void(const QString& usuarioIdpk)> handler);
    // The filters of the print-queue feeders (the automatic-printing module);
    // null takes them away. They must outlive any run that may read them.
    void setDocumentFilters(const IDocumentFilters* filters);
    const IDocumentFilters* documentFilters() const;
    // Builds the device object sent with a login.
    void setDeviceObjectProvider(std::function<Json()> provider);
    // The device object as sent by default.
    static Json defaultDeviceObject();

    // --- data module helpers -------------------------------------------------
    // Logs the signed-in user in again, reusing a cached token.
    void ApiAutenticar();
    // This device's id for a company, from the login cache file of the last
    // Autenticar; empty when unknown.
    QString GetDispositivoIdpk(const QString& empresaIdpk) const;
    QString GetFrontUrl() const;

    // "token_exp" as a local date-time; the zero moment when it does not read.
    static QDateTime lerValidadeToken(const QString& text);

private:
    TSincronizacaoPai&
    clientOf(std::type_index type,
             const std::function<std::unique_ptr<TSincronizacaoPai>(const QString& token)>& make);
    std::optional<Credentials> reloginCredentials() const;
    // Stores value in field and copies it into every client with set, so that
    // a client made meanwhile gets the new value too.
    void broadcast(LockedValue<QString>& field, void (TSincronizacaoPai::*set)(const QString&),
                   const QString& value);

    const QString ambiente_;
    Database conexao_;
    std::unique_ptr<ISecretStore> ownSecrets_;
    ISecretStore* secrets_;

    LockedValue<QString> token_;
    LockedValue<QString> empresaIdpk_;
    LockedValue<QString> usuarioIdpk_;
    LockedValue<QString> authFilePath_;
    // Guards the clients and the seams below; taken before a LockedValue's own.
    mutable QMutex mutex_;
    std::optional<Credentials> lastLogin_;
    std::vector<std::unique_ptr<TSincronizacaoPai>> clients_;
    std::unordered_map<std::type_index, TSincronizacaoPai*> byType_;
    std::function<std::optional<Credentials>()> sessionCredentials_;
    std::function<void(const QString&)> credentialsRefused_;
    std::function<Json()> deviceObject_;
    const IDocumentFilters* documentFilters_ = nullptr;
};

} // namespace zk::sync

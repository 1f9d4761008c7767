/*
 * Implements the hub that owns one client per type, keeps the token and company of all clients in
 * step, and runs login and re-login. clientOf makes a client under mutex_ the first time its type
 * is asked for. It seeds the client with the current token, company, re-login callback, hub
 * pointer and, for queue feeders, the document filters. setToken and setEmpresaIdpk then push
 * later changes to every client under the same mutex. Autenticar reuses a cached answer while its
 * token keeps more than the margin, otherwise logs in through TAuth and writes the cache;
 * reauthenticate reruns it with the last or session credentials and judges the answer.
 */
#include "sync/hub.h"

#include "core/base/api.h"
#include "core/base/base64.h"
#include "core/base/clock.h"
#include "core/base/datefmt.h"
#include "core/base/errorsink.h"
#include "core/base/mythread.h"
#include "core/base/paths.h"
#include "core/base/screenservices.h"
#include "core/session/memorysecretstore.h"
#include "sync/apiaddress.h"
#include "sync/deviceobject.h"
#include "sync/erro.h"
#include "sync/interno.h"
#include "sync/logincache.h"
#include "sync/queuefeeder.h"

#include <QDir>
#include <QFileInfo>

namespace zk::sync {
namespace {

QString databasePath()
{
    // The folder text is concatenated with no separator added between it and "DatabaseEtiquetas".
    return ObterCaminhoSistema() + QStringLiteral("DatabaseEtiquetas/database.db");
}

Database::Hooks hubHooks()
{
    Database::Hooks hooks;
    // Makes sure the folder of the database path exists when the connection opens it.
    hooks.beforeConnect = [](Database& db) {
        Paths::ensureFolder(QFileInfo(db.path()).absolutePath());
    };
    return hooks;
}

QString cleanToken(QString token)
{
    // Removes CRLF pairs anywhere in the token, not only at its ends, then trims the ends; for
    // example "abc\r\ndef " becomes "abcdef".
    token.remove(QStringLiteral("\r\n"));
    return token.trimmed();
}

} // namespace

TSincronizacao::TSincronizacao(const QString& ambiente, ISecretStore* secrets)
    : ambiente_(ambiente), conexao_(databasePath(), hubHooks()), secrets_(secrets)
{
    // Without a given store the hub owns an in-memory one, so secrets_ is never null after this.
    if (!secrets_) {
        ownSecrets_ = std::make_unique<MemorySecretStore>();
        secrets_ = ownSecrets_.get();
    }
    try {
        // Any exception from open is rethrown as std::runtime_error with the Portuguese prefix,
        // and the hub is not constructed.
        conexao_.open();
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Erro de conexão com o banco de dados: ") + e.what());
    }
    deviceObject_ = &TSincronizacao::defaultDeviceObject;
}

TSincronizacao::~TSincronizacao()
{
    // Clients go before the connection they hold a reference to.
    {
        // Under mutex_ so no clientOf call adds a client during the teardown; byType_ only holds
        // raw pointers owned by clients_.
        QMutexLocker lock(&mutex_);
        byType_.clear();
        clients_.clear();
    }
    // Closed only after every client that references it is gone.
    conexao_.close();
}

TSincronizacaoPai&
TSincronizacao::clientOf(std::type_index type,
                         const std::function<std::unique_ptr<TSincronizacaoPai>(const QString& token)>& make)
{
    // The whole lookup-or-make runs under mutex_, including make, so two threads asking for one
    // type get a single client.
    QMutexLocker lock(&mutex_);
    if (auto it = byType_.find(type); it != byType_.end())
        return *it->second;
    // A new client starts with the current token and company; later changes reach it through
    // broadcast because it is in clients_ by then.
    std::unique_ptr<TSincronizacaoPai> made = make(token_.get());
    made->setEmpresaIdpk(empresaIdpk_.get());
    // Captures this, which stays valid because the destructor destroys every client before the
    // hub's members.
    made->setReauthentication([this] { reauthenticate(); });
    made->setHub(this);
    // Only clients that are QueueFeeders receive the filters.
    if (auto* feeder = dynamic_cast<QueueFeeder*>(made.get()))
        feeder->setDocumentFilters(documentFilters_);
    // The reference is taken before the unique_ptr moves into the vector; the object it points to
    // does not move.
    TSincronizacaoPai& ref = *made;
    byType_.emplace(type, made.get());
    clients_.push_back(std::move(made));
    return ref;
}

TErro& TSincronizacao::Erro()
{
    return client<TErro>();
}

TInterno& TSincronizacao::Interno()
{
    return client<TInterno>();
}

void TSincronizacao::broadcast(LockedValue<QString>& field, void (TSincronizacaoPai::*set)(const QString&),
                               const QString& value)
{
    // Holding mutex_ while setting the field means a concurrent clientOf either reads the old
    // value and then receives the new one in the loop, or reads the new one.
    QMutexLocker lock(&mutex_);
    field.set(value);
    for (auto& c : clients_)
        ((*c).*set)(value);
}

void TSincronizacao::setToken(const QString& token)
{
    broadcast(token_, &TSincronizacaoPai::setToken, token);
}

void TSincronizacao::setEmpresaIdpk(const QString& empresaIdpk)
{
    broadcast(empresaIdpk_, &TSincronizacaoPai::setEmpresaIdpk, empresaIdpk);
}

void TSincronizacao::setDocumentFilters(const IDocumentFilters* filters)
{
    QMutexLocker lock(&mutex_);
    documentFilters_ = filters;
    // Same pattern as broadcast: stored and pushed to the existing feeders under one lock, so a
    // feeder made meanwhile is not missed.
    for (auto& c : clients_)
        if (auto* feeder = dynamic_cast<QueueFeeder*>(c.get()))
            feeder->setDocumentFilters(filters);
}

const IDocumentFilters* TSincronizacao::documentFilters() const
{
    QMutexLocker lock(&mutex_);
    return documentFilters_;
}

void TSincronizacao::setSessionCredentials(std::function<std::optional<Credentials>()> provider)
{
    QMutexLocker lock(&mutex_);
    sessionCredentials_ = std::move(provider);
}

void TSincronizacao::setCredentialsRefusedHandler(std::function<void(const QString&)> handler)
{
    QMutexLocker lock(&mutex_);
    credentialsRefused_ = std::move(handler);
}

void TSincronizacao::setDeviceObjectProvider(std::function<Json()> provider)
{
    QMutexLocker lock(&mutex_);
    // A null provider restores the default instead of leaving deviceObject_ empty, so Autenticar
    // can always call it.
    deviceObject_ =
        provider ? std::move(provider) : std::function<Json()>(&TSincronizacao::defaultDeviceObject);
}

Json TSincronizacao::defaultDeviceObject()
{
    return deviceObject(kSistemaIntegradoIdpk);
}

bool TSincronizacao::HaveConnection() const
{
    return TApi::HaveInternet();
}

QDateTime TSincronizacao::lerValidadeToken(const QString& text)
{
    // Text that does not parse gives the zero date-time, which never passes the expiry check in
    // Autenticar.
    return DateFmt::parseLenient(text.trimmed()).value_or(DateFmt::zero());
}

std::optional<Json> TSincronizacao::Autenticar(const Json& payload, bool forceAuth)
{
    // A payload that is not an object yields nothing and leaves the cache and token untouched.
    if (!payload.is_object())
        return std::nullopt;
    const QString email = ObterValorJsonTexto(payload, "email");
    const QString senha = ObterValorJsonTexto(payload, "senha");
    const QString path = logincache::filePath(email, ambiente_);
    // Recorded before any login, so GetDispositivoIdpk reads this user's file even when the login
    // then fails.
    authFilePath_.set(path);
    if (forceAuth)
        logincache::remove(path, *secrets_);

    // read gives nothing when the file is missing, the password does not match its digest or no
    // token is stored.
    if (auto cached = logincache::read(path, senha, *secrets_)) {
        const QDateTime expiry = lerValidadeToken(ObterValorJsonTexto(*cached, "token_exp"));
        // Example with the 900-second margin: expiry 10:20 at now 10:00 gives 10:20 > 10:15,
        // reused; at 10:06 it gives 10:20 > 10:21, false, and the cache is removed.
        if (expiry > Clock::now().addSecs(kMargemValidadeTokenSegundos)) {
            setToken(cleanToken(ObterValorJsonTexto(*cached, "token")));
            QMutexLocker lock(&mutex_);
            // lastLogin_ takes these credentials for a later reauthenticate; usuarioIdpk is
            // whatever the hub holds at this moment.
            lastLogin_ = Credentials{email, senha, usuarioIdpk_.get()};
            return cached;
        }
        logincache::remove(path, *secrets_);
    }

    Json request = payload;
    // A dispositivo supplied by the caller is sent as it is.
    if (!ObterValorJsonObjeto(request, "dispositivo")) {
        std::function<Json()> device;
        {
            QMutexLocker lock(&mutex_);
            // The provider is copied under the lock and called outside it, so mutex_ is not held
            // while it runs.
            device = deviceObject_;
        }
        request["dispositivo"] = device();
    }

    std::optional<Json> answer = Auth().Logar(&request);
    // Failed, non-object or non-success answers go back as they came; nothing below runs for them.
    if (!answer || !answer->is_object() || ObterValorJsonTexto(*answer, "status") != QLatin1String("sucesso"))
        return answer;

    const QString token = cleanToken(ObterValorJsonTexto(*answer, "token"));
    if (token.isEmpty()) {
        // Nothing to sign requests with: the answer goes back to the caller,
        // but neither the cache nor the token changes.
        RegistrarExcecao(QStringLiteral("Resposta de login sem token."), QStringLiteral("EAutenticacao"),
                         QStringLiteral("Autenticar"));
        return answer;
    }
    // The answer carries the password as base64 under senha for the caller; write replaces it with
    // a salted digest in the file.
    SubstituirParJson(*answer, QStringLiteral("senha"), TextoParaBase64(senha));
    try {
        logincache::write(path, *answer, senha, *secrets_);
    } catch (const std::exception& e) {
        // The login stands; only the reuse of its token is lost.
        RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("EInOutError"),
                         QStringLiteral("Autenticar\\Cache"));
    }
    // The token is set after the cache write and even when that write failed.
    setToken(token);
    {
        QMutexLocker lock(&mutex_);
        lastLogin_ = Credentials{email, senha, usuarioIdpk_.get()};
    }
    return answer;
}

std::optional<TSincronizacao::Credentials> TSincronizacao::reloginCredentials() const
{
    std::function<std::optional<Credentials>()> provider;
    {
        QMutexLocker lock(&mutex_);
        // lastLogin_ takes precedence over the session provider, which is called outside the lock.
        if (lastLogin_)
            return lastLogin_;
        provider = sessionCredentials_;
    }
    return provider ? provider() : std::nullopt;
}

void TSincronizacao::reauthenticate()
{
    const std::optional<Credentials> credentials = reloginCredentials();
    // Without usable credentials the token is emptied, so clients stop sending the old one.
    if (!credentials || credentials->email.isEmpty()) {
        setToken(QString());
        RegistrarExcecao(QStringLiteral("Novo login sem usuário conectado."), QStringLiteral("EAutenticacao"),
                         QStringLiteral("Reautenticar"));
        return;
    }
    // Removing the cache first makes Autenticar perform a real login instead of returning the
    // cached answer.
    logincache::remove(logincache::filePath(credentials->email, ambiente_), *secrets_);

    Json payload = Json::object();
    payload["email"] = credentials->email.toStdString();
    payload["senha"] = credentials->senha.toStdString();
    const std::optional<Json> answer = Autenticar(payload, false);

    const bool isObject = answer && answer->is_object();
    // Success needs status sucesso and a non-empty cleaned token; Autenticar has already set that
    // token.
    if (isObject && ObterValorJsonTexto(*answer, "status") == QLatin1String("sucesso") &&
        !cleanToken(ObterValorJsonTexto(*answer, "token")).isEmpty())
        return;

    // Any other outcome drops the cache and empties the token, whatever status came back.
    logincache::remove(logincache::filePath(credentials->email, ambiente_), *secrets_);
    setToken(QString());

    if (isObject && ObterValorJsonTexto(*answer, "status") == QLatin1String("erro")) {
        // The service refused these credentials: they are of no further use.
        const QString mensagem = ObterValorJsonTexto(*answer, "mensagem");
        std::function<void(const QString&)> refused;
        {
            QMutexLocker lock(&mutex_);
            // Only an erro answer forgets lastLogin_, so the next reloginCredentials falls back to
            // the session provider.
            lastLogin_.reset();
            refused = credentialsRefused_;
        }
        // Credentials captured earlier may carry no usuarioIdpk; the hub's current one is used
        // then.
        const QString usuario = credentials->usuarioIdpk.isEmpty() ? UsuarioIdpk() : credentials->usuarioIdpk;
        // The handler and the error message run on the main thread while this thread waits for
        // them.
        runOnMainThreadAndWait([&] {
            if (refused)
                refused(usuario);
            screenServices().MostrarErro(QStringLiteral("Erro ao autenticar: ") + mensagem);
        });
        return;
    }
    // A proxy page, a cut answer or a login answer without a token says
    // nothing about the credentials: keep them for the next attempt.
    RegistrarExcecao(QStringLiteral("Novo login sem resposta utilizável do serviço; credenciais mantidas."),
                     QStringLiteral("EAutenticacao"), QStringLiteral("Reautenticar"));
}

void TSincronizacao::ApiAutenticar()
{
    // Unlike reauthenticate, only the session credentials are used and the cache is kept, so a
    // still valid cached token is reused; the answer is discarded.
    std::function<std::optional<Credentials>()> provider;
    {
        QMutexLocker lock(&mutex_);
        provider = sessionCredentials_;
    }
    const std::optional<Credentials> credentials = provider ? provider() : std::nullopt;
    if (!credentials)
        return;
    Json payload = Json::object();
    payload["email"] = credentials->email.toStdString();
    payload["senha"] = credentials->senha.toStdString();
    Autenticar(payload, false);
}

QString TSincronizacao::GetDispositivoIdpk(const QString& empresaIdpk) const
{
    // Reads the cache file without checking the password; a missing file or an empty path gives an
    // empty id.
    const std::optional<Json> cached = logincache::readRaw(AuthFilePath());
    if (!cached)
        return {};
    const Json* links = ObterValorJsonArray(*cached, "usuario_empresa");
    if (!links)
        return {};
    // The first link whose use_empresa_idpk text equals empresaIdpk decides the result.
    for (const Json& link : *links) {
        if (ObterValorJsonTexto(link, "use_empresa_idpk") == empresaIdpk)
            return ObterValorJsonTexto(link, "dispositivo.dis_idpk");
    }
    return {};
}

QString TSincronizacao::GetFrontUrl() const
{
    return FrontUrl(ambiente_);
}

} // namespace zk::sync

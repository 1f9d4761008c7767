#pragma once
// The running program's objects below the screens, made and freed in one
// place: the data module (TDm), the synchronization hub, the session
// (signed-in user, open company, settings, caches) and the synchronization
// orchestrator, plus the parts that join later (the automatic-printing
// module).
//
// Contract:
// - Made in the main window's order: data module, hub, session, orchestrator,
//   then the added parts in the order added; freed in the reverse order. Whatever
//   installs itself on an object goes before that object: the added parts
//   first, then the hub's seams to the session are taken back, then the
//   session (which took the data module's error context), the hub, and last
//   the data module.
// - Wiring: the session learns this device's id at a company from the hub's
//   login cache (GetDispositivoIdpk); the hub's re-login uses the open user's
//   e-mail and the password from the credential store, and a refusal clears
//   that user's stored credentials; the company-users download learns the
//   open user, whose link to the company it makes the default one.
// - A company is opened only after the open user has signed in (a valid
//   cached token is reused), since the device ids come from that login's
//   cache file.
// - The signed-in user's life runs here: sign-in, re-authentication, the
//   logoff, the account's disconnection and the reset an update asks for.
//   The last three leave through one sign-out: every stored user's password
//   and token are dropped first (nothing would take them out of the credential
//   store once the database forgets the users), then the store is cleared as
//   each asks, then the user and company are forgotten here and by the hub.
//   The screens keep the threads, the busy overlay and what is shown.
// - One Runtime at a time (the data module is the program's one instance).
//   Operations run on the calling thread; the screens call them from the main
//   thread or a worker as the Parts say.
#include "core/base/json.h"
#include "sync/syncgate.h"

#include <QString>
#include <memory>
#include <optional>
#include <typeindex>
#include <utility>
#include <vector>

namespace zk {
class IDocumentSearch;
class ISecretStore;
class TDm;
class TSessao;
} // namespace zk

namespace zk::sync {

class TSincronizacao;
class TSincronizador;

class Runtime
{
public:
    // secrets: where passwords and tokens live (the tools pass
    // createSystemSecretStore(), tests a memory store); not owned, must
    // outlive the runtime. ambiente: "P" production, "S" sandbox.
    explicit Runtime(ISecretStore& secrets, const QString& ambiente = QStringLiteral("P"));
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    TDm& Dm() { return *dm_; }
    TSincronizacao& Sincronizacao() { return *hub_; }
    TSessao& Sessao() { return *sessao_; }
    TSincronizador& Sincronizador() { return *sincronizador_; }
    ISecretStore& Secrets() { return secrets_; }

    // --- parts that join later ------------------------------------------------
    // Takes a part made after the session (it may hold references to
    // anything above); it is freed before the session, in reverse order of
    // adding. Returns the part.
    template <class T> T& adicionar(std::unique_ptr<T> part)
    {
        T& ref = *part;
        parts_.push_back(std::make_unique<Held<T>>(std::move(part)));
        return ref;
    }
    // The part of type T added earlier, or null.
    template <class T> T* encontrar()
    {
        for (auto& p : parts_)
            if (p->type() == std::type_index(typeid(T)))
                return static_cast<Held<T>*>(p.get())->part.get();
        return nullptr;
    }

    // --- sign-in, user and company ----------------------------------------------
    enum class Entrada
    {
        Ok,         // signed in, stored and open
        SemConexao, // no connection to the service, or the login request failed
        Recusada,   // the service refused the e-mail and password (or gave no answer)
    };
    struct ResultadoEntrada
    {
        Entrada kind = Entrada::Ok;
        QString mensagem; // the screen's text; for a refusal, the service's reason follows
        explicit operator bool() const { return kind == Entrada::Ok; }
    };
    // Signs in as the sign-in screen does: connectivity, the login request
    // (with "sistema_idpk" 1; a valid cached login is reused), then the answer
    // stored and the user opened (SalvarLogin). No synchronization. Storage
    // errors (a malformed answer, the database) raise.
    ResultadoEntrada Entrar(const QString& email, const QString& senha);

    // Stores a login answer (see core/session/salvarlogin.h).
    void SalvarLogin(const Json& answer, bool usuarioAberto, const QString& typedPassword);

    // Loads the user marked open into the session and the hub. False when
    // no user is open.
    bool CarregarUsuarioAberto();

    // Signs the open user in again, reusing a valid cached token, so that the
    // hub has a token and knows the device ids. A service that cannot be
    // reached is logged and not raised: the ids still come from the cache.
    void ApiAutenticar();

    // Opens a company of the open user as the company bar does: signs in,
    // makes it the user's open company, reopens the user's link to it, loads
    // the company with its settings, and hands it to the hub. Raises
    // std::invalid_argument when the id is not a whole number and
    // std::runtime_error when no user is open or the user has no link to it.
    void AbrirEmpresa(const QString& empresaIdpk);

    // Whether the open user has a link to the company.
    bool UsuarioTemEmpresa(const QString& empresaIdpk);

    // A stored user signed in again (the start-up after a rebuild): the
    // login with e-mail and password, a valid cached login reused. Nothing
    // when no answer came.
    std::optional<Json> AutenticarGuardado(const QString& email, const QString& senha);

    // The open user's re-authentication (a worker): a forced login (the
    // cached one is not reused) with the typed password. When the service
    // accepts it, the password and the answer's token are kept for the user
    // the answer names. Refused (or no answer) and no connection store
    // nothing; the message is left empty, the screen has its own texts.
    ResultadoEntrada Reautenticar(const QString& email, const QString& senha);

    // --- leaving -------------------------------------------------------------------
    // The logoff's start (main thread): the synchronization gate, so the
    // logoff never runs under a download (null when another synchronization
    // runs, and the user is told: nothing was touched); once held, the
    // document search is switched off (busca may be null), so the timer
    // neither signs the leaving user in again nor prints their documents.
    // Hold it until Sair has run.
    SyncGate::Hold IniciarSaida(IDocumentSearch* busca);
    // The logoff's upload (a worker, under the gate): the open company's
    // pending templates and settings, then its changes.
    void EnviarPendenciasDaSaida();
    // The logoff (main thread, under the gate): the sign-out, deleting the
    // users, their links to companies and the companies; every other table
    // (settings, templates, downloaded data, the print queue) stays.
    void Sair();

    // "Desconectar minha conta" (main thread): the gate taken without telling
    // anyone and the search switched off as IniciarSaida does, then the
    // sign-out deleting the database file. False when a synchronization runs:
    // nothing was touched.
    bool Desconectar(IDocumentSearch* busca);

    // The reset an update asks for (the start-up, before any synchronization
    // runs): the sign-out emptying every table and making the schema again.
    // A stored user's row that cannot be updated raises and leaves the
    // database as it was: the start-up stops and the next start tries again
    // (the logoff and the disconnection log it and go on with the others).
    void ResetarBanco();
    // The rebuild an update asks for: every table dropped and made again,
    // keeping the rows of config (without the last synchronization times),
    // usuario_logado and empresa_impressao (core/store/datamodule.h).
    void RefazerBanco();

private:
    // How a sign-out leaves the store.
    enum class Saida
    {
        Logoff,     // users, links and companies deleted (DatabaseClear)
        Desconexao, // the database file deleted (DeleteDB)
        Reset,      // every table emptied and made again (ClearDB, UpdateDB)
    };
    // The gate (avisar: a user is told when it is taken) and, once held, the
    // search switched off.
    SyncGate::Hold reservarSaida(bool avisar, IDocumentSearch* busca);
    void encerrarSessao(Saida saida);
    void descartarCredenciais(Saida saida);
    void esquecerUsuarioEEmpresa();

    struct Part
    {
        virtual ~Part() = default;
        virtual std::type_index type() const = 0;
    };
    template <class T> struct Held final : Part
    {
        explicit Held(std::unique_ptr<T> p) : part(std::move(p)) {}
        std::type_index type() const override { return std::type_index(typeid(T)); }
        std::unique_ptr<T> part;
    };
    class DeviceIds;

    void ligarSessaoAoHub();
    void desligarSessaoDoHub();

    ISecretStore& secrets_;
    // Declared in the order they are made.
    std::unique_ptr<TDm> dm_;
    std::unique_ptr<TSincronizacao> hub_;
    std::unique_ptr<DeviceIds> deviceIds_;
    std::unique_ptr<TSessao> sessao_;
    std::unique_ptr<TSincronizador> sincronizador_;
    std::vector<std::unique_ptr<Part>> parts_;
};

} // namespace zk::sync

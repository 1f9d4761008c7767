#pragma once
// One running instance per program path and user.
//
// The instance key is the lower-case hexadecimal MD5 of the UTF-8 bytes of
// the program's full path in which only the letters A to Z are lowered
// ("/opt/App/É" and "/opt/app/É" share a key; "/opt/app/é" has another).
//
// The first process to take an exclusive flock on
// "<runtime folder>/ZelkoriaImpressao_<key>.lock" is the instance; the kernel
// drops the lock when the process ends or crashes, so no stale lock survives.
// The instance listens on the local socket
// "<runtime folder>/ZelkoriaImpressao_<key>": a later start connects, sends
// the activation code "1124" and waits until the instance answers "1" (after
// the user closed its box), then ends. Anything else a peer sends is refused.
//
// The runtime folder is $XDG_RUNTIME_DIR, or else "/tmp/zelkoria-<uid>",
// created 0700. Either must be a real folder of this user that no one else
// may enter; another user's folder, a symbolic link or an open mode is not
// used at all (a shared folder would let another user block or fake the
// hand-over), and the start is then treated as "already running".
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

namespace zk::platform {

// The instance key of a program path.
QString HashInstancia(const QString& programPath);

// The per-user runtime folder (without a trailing "/"), created when it is
// the fallback and missing; empty with a reason when it is not safe to use.
struct PastaExecucao
{
    QString caminho;
    QString motivo; // why it cannot be used; empty when it can
};
PastaExecucao ResolverPastaExecucao();

class InstanciaUnica
{
public:
    static constexpr const char* kCodigoAtivacao = "1124";
    static constexpr const char* kResposta = "1";

    // pasta: the runtime folder (ResolverPastaExecucao() when empty).
    explicit InstanciaUnica(const QString& key, const QString& pasta = {});
    ~InstanciaUnica();
    InstanciaUnica(const InstanciaUnica&) = delete;
    InstanciaUnica& operator=(const InstanciaUnica&) = delete;

    // Takes the lock: true when this process is the instance. False when
    // another process holds it or the runtime folder cannot be used (the
    // reason is in motivo()).
    bool Adquirir();
    QString motivo() const { return motivo_; }
    // True when the lock is held by another process (not a folder problem).
    bool ocupada() const { return ocupada_; }

    // The hand-over of a later start: asks the running instance to come
    // forward and waits for its answer with no bound (it answers once its
    // box is closed). False when nobody listens (still starting, or gone).
    bool EntregarAoAberto(int connectTimeoutMs = 2000);

    // Starts answering hand-overs; ativar runs on the main thread for each
    // valid request, and the answer goes once it returns. False when the
    // socket cannot be made.
    bool Escutar(std::function<void()> ativar);

    // Stops listening and drops the lock (the end of the event loop).
    void Liberar();

    QString caminhoSocket() const;
    QString caminhoTrava() const;

private:
    QString key_;
    QString pasta_;
    QString motivo_;
    bool ocupada_ = false;
    int fd_ = -1;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace zk::platform

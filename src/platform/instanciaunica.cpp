/*
 * Enforces one running instance per key and user. The instance holds an exclusive flock on a lock
 * file and listens on a local socket beside it, both in a runtime folder that must be a private
 * folder owned by this user. Adquirir resolves or checks that folder and takes the lock. Escutar,
 * allowed only while the lock is held, answers hand-over requests. EntregarAoAberto is the client
 * side of the hand-over: it sends the activation code and waits for the reply. Liberar, also
 * called by the destructor, closes the server and drops the lock in that order.
 */
#include "platform/instanciaunica.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QVariant>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zk::platform {
namespace {

const QString kPrefixo = QStringLiteral("ZelkoriaImpressao_");
// A request longer than this is not ours.
constexpr qsizetype kMaxPedido = 16;

// Only A-Z are lowered: accented letters keep their case, as the key's
// definition asks (QString::toLower would lower them too).
QByteArray minusculasAscii(const QString& text)
{
    // Non-ASCII characters become UTF-8 bytes of 0x80 and above, which never fall in 'A'..'Z', so
    // only ASCII letters change.
    QByteArray bytes = text.toUtf8();
    for (char& c : bytes)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return bytes;
}

// Why folder may not hold the lock and the socket; empty when it may.
QString motivoPastaInsegura(const QString& folder)
{
    struct stat st
    {
    };
    const QByteArray name = QFile::encodeName(folder);
    // lstat does not follow links, so a symbolic link to a folder fails the S_ISDIR test below.
    if (::lstat(name.constData(), &st) != 0)
        return QStringLiteral("pasta %1 inacessível: %2")
            .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 não é uma pasta").arg(folder);
    if (st.st_uid != ::getuid())
        return QStringLiteral("a pasta %1 pertence a outro usuário").arg(folder);
    // Any group or other permission bit, such as mode 0755, rejects the folder; only 0700-like
    // modes pass.
    if ((st.st_mode & 077) != 0)
        return QStringLiteral("a pasta %1 é acessível a outros usuários").arg(folder);
    return {};
}

} // namespace

QString HashInstancia(const QString& programPath)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(minusculasAscii(programPath), QCryptographicHash::Md5).toHex());
}

PastaExecucao ResolverPastaExecucao()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty()) {
        folder = QStringLiteral("/tmp/zelkoria-%1").arg(::getuid());
        const QByteArray name = QFile::encodeName(folder);
        // An existing fallback folder is accepted here and then vetted like XDG_RUNTIME_DIR: one
        // made by another user fails the owner check.
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            return {QString(), QStringLiteral("não foi possível criar %1: %2")
                                   .arg(folder, QString::fromLocal8Bit(std::strerror(errno)))};
    }
    // Trailing slashes are cut but "/" is kept, so "/run/user/1000/" becomes "/run/user/1000" and
    // socket paths have no "//".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QString motivo = motivoPastaInsegura(folder);
    if (!motivo.isEmpty())
        return {QString(), motivo};
    return {folder, QString()};
}

InstanciaUnica::InstanciaUnica(const QString& key, const QString& pasta) : key_(key), pasta_(pasta) {}

InstanciaUnica::~InstanciaUnica()
{
    Liberar();
}

QString InstanciaUnica::caminhoSocket() const
{
    return pasta_ + QLatin1Char('/') + kPrefixo + key_;
}

QString InstanciaUnica::caminhoTrava() const
{
    return caminhoSocket() + QStringLiteral(".lock");
}

bool InstanciaUnica::Adquirir()
{
    // Calling it again while the lock is held does nothing and succeeds.
    if (fd_ >= 0)
        return true;
    // With no folder given it is resolved once and remembered. A folder passed to the constructor
    // is only checked and never created.
    if (pasta_.isEmpty()) {
        const PastaExecucao resolvida = ResolverPastaExecucao();
        if (resolvida.caminho.isEmpty()) {
            motivo_ = resolvida.motivo;
            return false;
        }
        pasta_ = resolvida.caminho;
    } else {
        motivo_ = motivoPastaInsegura(pasta_);
        if (!motivo_.isEmpty())
            return false;
    }
    const QByteArray path = QFile::encodeName(caminhoTrava());
    // O_NOFOLLOW refuses a symbolic link planted at the lock path. O_CLOEXEC keeps child processes
    // from inheriting the descriptor and with it the lock.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        motivo_ = QStringLiteral("não foi possível abrir %1: %2")
                      .arg(caminhoTrava(), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // LOCK_NB fails at once instead of waiting for the holder. ocupada_ separates this case from
    // folder or open errors, which leave it false.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        motivo_ = QStringLiteral("outra instância está aberta");
        ocupada_ = true;
        ::close(fd);
        return false;
    }
    fd_ = fd;
    motivo_.clear();
    return true;
}

bool InstanciaUnica::EntregarAoAberto(int connectTimeoutMs)
{
    // pasta_ stays empty when Adquirir could not resolve a usable folder.
    if (pasta_.isEmpty())
        return false; // no usable folder: nobody to hand over to
    QLocalSocket socket;
    socket.connectToServer(caminhoSocket());
    if (!socket.waitForConnected(connectTimeoutMs))
        return false;
    // A request is the code followed by a newline; the server reads it as one line.
    socket.write(QByteArray(kCodigoAtivacao) + '\n');
    if (!socket.waitForBytesWritten(connectTimeoutMs))
        return false;
    // The instance answers once the user has closed its box: no bound, as a
    // sent window message waits for its handler.
    QByteArray answer;
    // Reading stops at a newline, when the peer closes, or after more than kMaxPedido bytes.
    // waitForReadyRead(-1) has no timeout.
    while (!answer.contains('\n')) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(-1))
            break;
        answer += socket.readAll();
        if (answer.size() > kMaxPedido)
            break;
    }
    // Only an answer of exactly "1" after trimming counts as handed over; a closed socket or any
    // other text gives false.
    return answer.trimmed() == kResposta;
}

bool InstanciaUnica::Escutar(std::function<void()> ativar)
{
    if (fd_ < 0)
        return false; // only the lock holder may own the name
    server_ = std::make_unique<QLocalServer>();
    // UserAccessOption limits the socket file to this user.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a process that crashed: ours to replace, since
    // only the lock holder listens.
    QLocalServer::removeServer(caminhoSocket());
    if (!server_->listen(caminhoSocket())) {
        motivo_ = server_->errorString();
        server_.reset();
        return false;
    }
    // The connection's context is the server itself, so the handler goes away when Liberar deletes
    // the server.
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(),
                     [server = server_.get(), ativar = std::move(ativar)] {
                         // Drains every pending connection, since one signal can stand for
                         // several.
                         while (QLocalSocket* raw = server->nextPendingConnection()) {
                             // ativar can run a nested event loop, for example a modal box, during
                             // which the peer may disconnect and deleteLater may destroy the
                             // socket. The QPointer then reads null.
                             QPointer<QLocalSocket> socket(raw);
                             QObject::connect(raw, &QLocalSocket::disconnected, raw, &QObject::deleteLater);
                             QObject::connect(raw, &QLocalSocket::readyRead, raw, [socket, ativar] {
                                 // The property marks a socket as answered, so each connection is
                                 // served at most once and later data on it is ignored.
                                 if (!socket || socket->property("zkAtendido").toBool())
                                     return;
                                 // While no full line has arrived the request is awaited, but more
                                 // than kMaxPedido bytes without a newline drops the peer.
                                 if (!socket->canReadLine()) {
                                     if (socket->bytesAvailable() > kMaxPedido)
                                         socket->abort();
                                     return;
                                 }
                                 const QByteArray line = socket->readLine(kMaxPedido + 1).trimmed();
                                 socket->setProperty("zkAtendido", true);
                                 // Anything but the exact code after trimming, such as "1125" or
                                 // an empty line, is refused without an answer.
                                 if (line != kCodigoAtivacao) {
                                     socket->abort();
                                     return;
                                 }
                                 ativar();
                                 if (!socket)
                                     return; // the peer went while the box was up
                                 socket->write(QByteArray(kResposta) + '\n');
                                 socket->flush();
                                 // The reply is flushed before disconnecting so it is not lost;
                                 // the disconnected signal then deletes the socket.
                                 socket->disconnectFromServer();
                             });
                         }
                     });
    return true;
}

void InstanciaUnica::Liberar()
{
    // The server closes before the lock is dropped, so a new lock holder never finds the socket
    // still served by this process.
    if (server_) {
        server_->close();
        server_.reset();
    }
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
}

} // namespace zk::platform

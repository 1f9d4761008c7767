// updatesign --key KEY.pem VERSION.json
//
// Signs the exact bytes of the update store's version file with the release's
// Ed25519 private key (PEM, as `openssl genpkey -algorithm ed25519` writes
// it) and writes "version.json.sig" beside it: the 64-byte signature in
// Base64. The program checks it against the release public key before it
// trusts the version file and the package hashes it lists.
//
// Exit codes: 0 signed; 1 the key holds no Ed25519 private key or a file
// cannot be read or written (nothing is written then); 2 wrong arguments.
#include "core/base/ed25519.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>
#include <exception>
#include <optional>

namespace {

std::optional<QByteArray> lerArquivo(const QString& caminho)
{
    QFile file(caminho);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

int falha(const QString& mensagem)
{
    std::fprintf(stderr, "updatesign: %s\n", mensagem.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || QByteArray(argv[1]) != "--key") {
        std::fprintf(stderr, "usage: updatesign --key KEY.pem VERSION.json\n");
        return 2;
    }
    const QString caminhoChave = QString::fromLocal8Bit(argv[2]);
    const QString caminhoVersao = QString::fromLocal8Bit(argv[3]);
    const std::optional<QByteArray> chave = lerArquivo(caminhoChave);
    if (!chave)
        return falha(QStringLiteral("cannot read %1").arg(caminhoChave));
    const std::optional<QByteArray> versao = lerArquivo(caminhoVersao);
    if (!versao)
        return falha(QStringLiteral("cannot read %1").arg(caminhoVersao));

    QByteArray assinatura;
    try {
        assinatura = zk::assinarEd25519(*chave, *versao);
    } catch (const std::exception& e) {
        return falha(QStringLiteral("%1: %2").arg(caminhoChave, QString::fromUtf8(e.what())));
    }

    const QString destino = QFileInfo(caminhoVersao).absolutePath() + QStringLiteral("/version.json.sig");
    QSaveFile out(destino);
    if (!out.open(QIODevice::WriteOnly) || out.write(assinatura.toBase64()) < 0 || !out.commit())
        return falha(QStringLiteral("cannot write %1").arg(destino));
    std::printf("%s\n", destino.toLocal8Bit().constData());
    return 0;
}

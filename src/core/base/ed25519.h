#pragma once
// Ed25519 signatures over exact bytes, through OpenSSL: the release side
// signs the update store's version file, the program checks it.
//
// Keys are PEM texts as `openssl genpkey -algorithm ed25519` writes the
// private key ("-----BEGIN PRIVATE KEY-----") and `openssl pkey -pubout` the
// public one ("-----BEGIN PUBLIC KEY-----"). A signature is the raw 64 bytes.
#include <QByteArray>
#include <QString>

namespace zk {

struct VerificacaoAssinatura
{
    bool ok = false;
    QString motivo; // why it failed: no key, not an Ed25519 key, a wrong signature
};

// True only when assinatura is a valid Ed25519 signature of dados under the
// public key chavePublicaPem.
VerificacaoAssinatura verificarAssinaturaEd25519(const QByteArray& chavePublicaPem, const QByteArray& dados,
                                                 const QByteArray& assinatura);

// The 64-byte signature of dados with the private key in chavePrivadaPem.
// Throws std::runtime_error when the text holds no Ed25519 private key.
QByteArray assinarEd25519(const QByteArray& chavePrivadaPem, const QByteArray& dados);

// The public key (PEM) of a private key (PEM); throws like assinarEd25519.
QByteArray chavePublicaEd25519(const QByteArray& chavePrivadaPem);

} // namespace zk

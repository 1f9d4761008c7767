#include "core/base/ed25519.h"

#include <memory>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <stdexcept>

namespace zk {
namespace {

struct BioFree
{
    void operator()(BIO* b) const { BIO_free(b); }
};
struct KeyFree
{
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdFree
{
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Bio = std::unique_ptr<BIO, BioFree>;
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdFree>;

QString opensslError()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return QStringLiteral("unknown OpenSSL error");
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

// Reads one key of the PEM text; null when it holds none or not an Ed25519 one.
Key readKey(const QByteArray& pem, bool privateKey)
{
    Bio bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    if (!bio)
        return {};
    Key key(privateKey ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                       : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return {};
    return key;
}

Key privateKeyOrThrow(const QByteArray& pem)
{
    Key key = readKey(pem, true);
    if (!key) {
        ERR_clear_error();
        throw std::runtime_error("the key file holds no Ed25519 private key");
    }
    return key;
}

} // namespace

VerificacaoAssinatura verificarAssinaturaEd25519(const QByteArray& chavePublicaPem, const QByteArray& dados,
                                                 const QByteArray& assinatura)
{
    VerificacaoAssinatura result;
    const Key key = readKey(chavePublicaPem, false);
    if (!key) {
        ERR_clear_error();
        result.motivo = QStringLiteral("the release key is not an Ed25519 public key");
        return result;
    }
    if (assinatura.size() != 64) {
        result.motivo = QStringLiteral("the signature has %1 bytes, not 64").arg(assinatura.size());
        return result;
    }
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        result.motivo = opensslError();
        return result;
    }
    const int rc = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(assinatura.constData()),
                                    static_cast<size_t>(assinatura.size()),
                                    reinterpret_cast<const unsigned char*>(dados.constData()),
                                    static_cast<size_t>(dados.size()));
    ERR_clear_error();
    result.ok = rc == 1;
    if (!result.ok)
        result.motivo = QStringLiteral("the signature does not match the release key");
    return result;
}

QByteArray assinarEd25519(const QByteArray& chavePrivadaPem, const QByteArray& dados)
{
    const Key key = privateKeyOrThrow(chavePrivadaPem);
    MdCtx ctx(EVP_MD_CTX_new());
    QByteArray signature(64, '\0');
    size_t length = static_cast<size_t>(signature.size());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(dados.constData()),
                       static_cast<size_t>(dados.size())) != 1)
        throw std::runtime_error(opensslError().toStdString());
    signature.resize(static_cast<qsizetype>(length));
    return signature;
}

QByteArray chavePublicaEd25519(const QByteArray& chavePrivadaPem)
{
    const Key key = privateKeyOrThrow(chavePrivadaPem);
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), key.get()) != 1)
        throw std::runtime_error(opensslError().toStdString());
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

} // namespace zk

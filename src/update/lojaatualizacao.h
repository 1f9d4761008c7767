#pragma once
// The update store: where the program finds its next version, and what it
// downloads from there.
//
// Store layout (paths under the store's address):
// - "zelkoriaImpressao/version.json": {"version": "1.0.0.2", "sha256":
//   {"Linux64/ZelkoriaImpressao.zip": "<hex>"}}: the version (its digits
//   read as one integer, 1.0.0.2 gives 1002) and the SHA-256 of each package
//   by its path under "zelkoriaImpressao/".
// - "zelkoriaImpressao/version.json.sig": the Ed25519 signature of the exact
//   bytes of version.json, in Base64 (tools/updatesign writes it).
// - "zelkoriaImpressao/Linux64/ZelkoriaImpressao.zip": the program package,
//   holding the program file "ZelkoriaImpressao".
//
// Settings: the store's address is the vendor's https store; ZELKORIA_UPDATE_URL
// overrides it (plain http only for this machine). The release public key is
// empty by default: then a new version is announced and never installed.
// ZELKORIA_UPDATE_KEY names a PEM file holding it.
#include <QByteArray>
#include <QString>
#include <vector>

namespace zk::update {

struct PacoteAtualizacao
{
    QString caminhoLoja; // under "zelkoriaImpressao/", also its key in "sha256"
    QString prefixo;     // the downloaded copy is prefixo + N + ".zip"
    QString arquivo;     // the file it yields, in the program folder
    QString antigo;      // the name the replaced file keeps until the next update
};

// The packages of this platform: the program alone on Linux.
const std::vector<PacoteAtualizacao>& pacotesAtualizacao();

// The store's address, without a trailing "/"; empty when the override is
// refused (logged).
QString enderecoLojaAtualizacao();

// The release public key (PEM); empty when none is set or its file cannot be
// read (logged).
QByteArray chavePublicaAtualizacao();

inline constexpr const char* kPastaLoja = "zelkoriaImpressao/";
inline constexpr const char* kArquivoVersao = "version.json";
inline constexpr const char* kArquivoAssinatura = "version.json.sig";

} // namespace zk::update

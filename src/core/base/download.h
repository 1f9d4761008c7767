#pragma once
// The one routine for fetching a file from an address given by the service
// (templates, pictures, invoice documents, update packages).
//
// Only http and https (also on redirects), certificates verified, no
// Authorization header, a size cap, and a file name that must stay inside its
// folder. The file appears under its name only when the whole body of a 2xx
// answer arrived; otherwise nothing is left under that name.
#include <QString>

namespace zk {

// Larger answers are refused unless the caller allows more.
constexpr qint64 kMaxDownloadBytes = 512LL * 1024 * 1024;

struct DownloadResult
{
    bool ok = false;
    int status = 0; // HTTP status, 0 when no answer or refused
    QString path;   // where the file was saved (empty when refused)
    QString error;  // why it failed
};

// True for an absolute http or https address with a host: the only
// addresses a download may start from (redirects are held to the same two).
bool enderecoDownloadAceito(const QString& url);

// Downloads url into folder/fileName (the folder is created when missing).
// False when the name would leave the folder, the address is not http(s), the
// answer is not 2xx, the transfer broke or exceeded maxBytes.
bool BaixarArquivo(const QString& url, const QString& fileName, const QString& folder,
                   qint64 maxBytes = kMaxDownloadBytes);
DownloadResult baixarArquivoDetalhado(const QString& url, const QString& fileName, const QString& folder,
                                      qint64 maxBytes = kMaxDownloadBytes);

} // namespace zk

#pragma once
// The service's clock and its file store.
#include "sync/clientbase.h"

namespace zk::sync {

class TInterno : public TSincronizacaoPai
{
public:
    using TSincronizacaoPai::TSincronizacaoPai;

    // The bucket of temporary files, used when an upload is made again after
    // a re-login.
    static constexpr const char* kBucketTemporario = "zelkoria-temporario";

    // The service's answer to "Interno/ServidorDados" (its "data_hora" is the
    // service's clock); nothing when no JSON came back.
    std::optional<Json> ServidorDados();

    // Uploads a local file and returns the address the service publishes it
    // under; empty when the file is missing or the upload fails in any way.
    QString ArquivoGerarUrl(const QString& filePath, const QString& bucket);
};

} // namespace zk::sync

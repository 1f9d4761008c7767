#include "update_fixture.h"

#include "core/base/ed25519.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <stdexcept>

namespace zk::test {

ErrorRecorder::ErrorRecorder()
{
    setErrorSink([this](const QString& message, const QString&, const QString& label) {
        std::lock_guard lock(mutex_);
        errors_.push_back({message, label});
    });
}

ErrorRecorder::~ErrorRecorder()
{
    setErrorSink({});
}

std::vector<LoggedError> ErrorRecorder::all() const
{
    std::lock_guard lock(mutex_);
    return errors_;
}

QStringList ErrorRecorder::labels() const
{
    QStringList out;
    for (const auto& e : all())
        out << e.label;
    return out;
}

int ErrorRecorder::count(const QString& label) const
{
    return static_cast<int>(labels().count(label));
}

TestKeys makeTestKeys()
{
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key)
        throw std::runtime_error("cannot make an Ed25519 key");
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    TestKeys keys;
    keys.privatePem = QByteArray(data, static_cast<qsizetype>(size));
    BIO_free(bio);
    EVP_PKEY_free(key);
    keys.publicPem = chavePublicaEd25519(keys.privatePem);
    return keys;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QStringList filesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

} // namespace zk::test

#include "core/base/ed25519.h"
#include "support/event_wait.h"

#include <QCryptographicHash>
#include <QProcess>
#include <sys/stat.h>
#include <zip.h>

namespace zk::test {

void makeZip(const QString& path, const std::vector<ZipEntry>& entries)
{
    int error = 0;
    zip_t* z = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        throw std::runtime_error("cannot create zip");
    for (const ZipEntry& e : entries) {
        zip_source_t* src = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
        const zip_int64_t index = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(src);
            zip_discard(z);
            throw std::runtime_error("cannot add " + e.name + ": " + zip_strerror(z));
        }
        if (e.mode)
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(e.mode) << 16);
    }
    if (zip_close(z) != 0)
        throw std::runtime_error("cannot write zip");
}

QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

void UpdateStore::SetUp()
{
    keys = makeTestKeys();
    QDir().mkpath(folder());
    QFile::copy(QStringLiteral(ZK_PROBE_V1), program());
    cloud.start();
    onPanel = [this] {
        ++panelShown;
    };
}

void UpdateStore::publish(const std::string& version, const QByteArray& package, bool sign,
                          std::optional<QByteArray> hash, bool withPackage)
{
    const QByteArray manifest = QByteArray("{\"version\": \"") + version.c_str() +
                                "\",\n \"sha256\": {\"Linux64/ZelkoriaImpressao.zip\": \"" +
                                (hash ? *hash : sha256Hex(package)) + "\"}}\n";
    cloud.putFile("zelkoriaImpressao/version.json", manifest.toStdString());
    if (sign)
        cloud.putFile("zelkoriaImpressao/version.json.sig",
                      assinarEd25519(keys.privatePem, manifest).toBase64().toStdString());
    if (withPackage)
        cloud.putFile("zelkoriaImpressao/Linux64/ZelkoriaImpressao.zip", package.toStdString());
}

QByteArray UpdateStore::packageV2() const
{
    const QString zip = dir.path() + QStringLiteral("/v2.zip");
    makeZip(zip, {{"ZelkoriaImpressao", readFile(QStringLiteral(ZK_PROBE_V2)).toStdString()},
                  {"LEIAME.txt", "notes"}});
    return readFile(zip);
}

update::OpcoesAtualizacao UpdateStore::options()
{
    update::OpcoesAtualizacao o;
    o.pastaPrograma = folder();
    o.versaoPrograma = 1001;
    o.endereco = QString::fromStdString(cloud.baseUrl()) + QStringLiteral("/files");
    o.chave = keys.publicPem;
    o.encerrar = [] {
    };
    return o;
}

QString UpdateStore::run(const QString& path)
{
    QProcess p;
    p.start(path, {});
    if (!p.waitForFinished(kEventWaitMs))
        return QStringLiteral("<did not finish>");
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

} // namespace zk::test

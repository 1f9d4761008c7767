/*
 * Keeps downloaded templates, label previews and company pictures in folders under the program
 * folder, and fetches a file only when its path does not exist. Every entry point turns a name
 * into a path with cachePath, then either uses the file at once or hands the fetch to download().
 * download() checks the address, takes a per-path lock, checks again whether the file exists and
 * asks the connectivity callback before fetching. Background requests copy what they need from the
 * object and run their completion only when the file exists afterwards. Load failures are logged
 * through RegistrarExcecao and may delete the cached file so that the next request fetches it
 * again.
 */
#include "core/session/cachearquivos.h"

#include "core/base/download.h"
#include "core/base/errorsink.h"
#include "core/base/mythread.h"
#include "core/base/paths.h"
#include "core/base/screenservices.h"
#include "core/base/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <mutex>

namespace zk {
namespace {

const QString kClassCacheArquivos = QStringLiteral("CacheArquivos");

// One lock per file being downloaded, so two requests for the same missing
// file do not write it at the same time; the second finds it there.
std::shared_ptr<std::mutex> downloadLock(const QString& path)
{
    // Both statics live for the whole program; registryMutex guards only the map, never a
    // download.
    static std::mutex registryMutex;
    static std::map<QString, std::weak_ptr<std::mutex>> registry;
    std::lock_guard lock(registryMutex);
    for (auto it = registry.begin(); it != registry.end();) {
        // Entries whose mutex no caller still holds are dropped on every call, so the map keeps
        // only paths with a download running or waiting.
        if (it->second.expired())
            it = registry.erase(it);
        else
            ++it;
    }
    auto& slot = registry[path];
    auto existing = slot.lock();
    // A path seen for the first time, or one whose earlier mutex has expired, gets a fresh mutex;
    // concurrent callers for the same path share one object.
    if (!existing) {
        existing = std::make_shared<std::mutex>();
        slot = existing;
    }
    return existing;
}

// The file for name inside folder, or empty (logged) when the name would
// leave it. The folder is created when missing.
QString cachePath(const QString& folder, const QString& name, const QString& label)
{
    const QString path = Paths::safeChildPath(folder, name);
    if (path.isEmpty()) {
        RegistrarExcecao(QStringLiteral("Nome de arquivo recusado: \"%1\".").arg(name), kClassCacheArquivos,
                         label);
        return {};
    }
    if (!Paths::ensureFolder(folder)) {
        RegistrarExcecao(QStringLiteral("Não foi possível criar a pasta %1.").arg(folder),
                         kClassCacheArquivos, label);
        return {};
    }
    return path;
}

bool insideFolder(const QString& path, const QString& folder)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalFile = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is non-empty only when the path exists, so both must exist. The trailing
    // "/" stops a folder "rel" from matching "rel2/x".
    return !canonicalFolder.isEmpty() && !canonicalFile.isEmpty() &&
           canonicalFile.startsWith(canonicalFolder + QLatin1Char('/'));
}

bool download(const CacheArquivos::HaveConnection& haveConnection, const QString& url, const QString& path,
              qint64 maxBytes)
{
    const QString address = url.trimmed();
    // Refused before asking whether the hub is online: no probe for an
    // address that would never be fetched.
    if (!enderecoDownloadAceito(address)) {
        RegistrarExcecao(QStringLiteral("Endereço recusado (somente http e https): %1").arg(url),
                         kClassCacheArquivos, QStringLiteral("Download"));
        return false;
    }
    const auto lock = downloadLock(path);
    std::lock_guard guard(*lock);
    if (QFileInfo::exists(path))
        return true; // another request fetched it meanwhile
    // A missing connectivity callback counts as offline.
    if (!haveConnection || !haveConnection())
        return false;
    const QFileInfo target(path);
    const DownloadResult result =
        baixarArquivoDetalhado(address, target.fileName(), target.absolutePath(), maxBytes);
    if (!result.ok)
        RegistrarExcecao(QStringLiteral("Falha ao baixar %1: %2").arg(url, result.error), kClassCacheArquivos,
                         QStringLiteral("Download"));
    // Success is judged by whether the file exists, not by result.ok, which here only decides
    // whether a failure is logged.
    return QFileInfo::exists(path);
}

void loadTemplate(const QString& caminho, ITemplateTarget* target,
                  const CacheArquivos::CustomCopyCheck& custom)
{
    if (!target)
        return;
    try {
        target->loadFromFile(caminho);
        return;
    } catch (const std::exception& e) {
        // custom is called only when it is set; an empty check means no file counts as a custom
        // copy.
        const bool cached =
            insideFolder(caminho, CacheArquivos::pastaRelatorios()) && !(custom && custom(caminho));
        if (cached) {
            QFile::remove(caminho);
            RegistrarExcecao(QStringLiteral("Modelo inválido removido do cache (%1): %2")
                                 .arg(caminho, QString::fromUtf8(e.what())),
                             kClassCacheArquivos, QStringLiteral("CarregarRelatorio"));
        } else {
            RegistrarExcecao(QStringLiteral("Não foi possível carregar o modelo %1: %2")
                                 .arg(caminho, QString::fromUtf8(e.what())),
                             kClassCacheArquivos, QStringLiteral("CarregarRelatorio"));
        }
    } catch (...) {
        if (insideFolder(caminho, CacheArquivos::pastaRelatorios()) && !(custom && custom(caminho)))
            QFile::remove(caminho);
        RegistrarExcecao(QStringLiteral("Não foi possível carregar o modelo %1.").arg(caminho),
                         kClassCacheArquivos, QStringLiteral("CarregarRelatorio"));
    }
}

} // namespace

CacheArquivos::CacheArquivos(HaveConnection haveConnection) : haveConnection_(std::move(haveConnection)) {}

// Values are stored as given. Later calls use them, while background work already started keeps
// the caps it copied.
void CacheArquivos::setLimits(qint64 maxTemplateBytes, qint64 maxPictureBytes)
{
    maxTemplateBytes_ = maxTemplateBytes;
    maxPictureBytes_ = maxPictureBytes;
}

void CacheArquivos::setCustomCopyCheck(CustomCopyCheck check)
{
    customCopy_ = std::move(check);
}

QString CacheArquivos::pastaRelatorios()
{
    return ObterCaminhoSistema() + QStringLiteral("rel/");
}

QString CacheArquivos::pastaSvgEtiquetas()
{
    return ObterCaminhoSistema() + QStringLiteral("SvgEtiquetas/");
}

QString CacheArquivos::pastaImagensEmpresa()
{
    return ObterCaminhoSistema() + QStringLiteral("ImagensEtiquetas/empresa/");
}

bool CacheArquivos::baixar(const QString& url, const QString& path, qint64 maxBytes)
{
    return download(haveConnection_, url, path, maxBytes);
}

QString CacheArquivos::PegarCaminhoRelatorio(const QString& url, const QString& fileName)
{
    if (url.trimmed().isEmpty() || fileName.trimmed().isEmpty())
        return {};
    const QString path = cachePath(pastaRelatorios(), fileName, QStringLiteral("PegarCaminhoRelatorio"));
    if (path.isEmpty())
        return {};
    if (QFileInfo::exists(path))
        return path;
    struct Overlay
    {
        Overlay()
        {
            screenServices().ExibirAguardando(QStringLiteral("Baixando etiqueta... Aguarde!"), nullptr);
        }
        ~Overlay() { screenServices().FecharAguardando(); }
    } overlay;
    // maxTemplateBytes_ caps the body. A failed fetch returns an empty path, the same as a
    // template that is not available.
    return baixar(url, path, maxTemplateBytes_) ? path : QString();
}

void CacheArquivos::BaixarECarregarRelatorio(const QString& url, const QString& fileName,
                                             std::weak_ptr<ITemplateTarget> target)
{
    if (url.trimmed().isEmpty() || fileName.trimmed().isEmpty())
        return;
    const QString path = cachePath(pastaRelatorios(), fileName, QStringLiteral("BaixarECarregarRelatorio"));
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path)) {
        // A cached file is loaded synchronously, but only while someone still owns the target.
        if (auto live = target.lock())
            CarregarRelatorio(path, live.get());
        return;
    }
    // The work and its completion hold their own copies: this object may be
    // gone by the time they run.
    const HaveConnection haveConnection = haveConnection_;
    const CustomCopyCheck custom = customCopy_;
    const qint64 maxBytes = maxTemplateBytes_;
    TMyThread::Anonymous(
        [haveConnection, url, path, maxBytes]() { download(haveConnection, url, path, maxBytes); },
        [path, target, custom]() {
            auto live = target.lock();
            if (live && QFileInfo::exists(path))
                loadTemplate(path, live.get(), custom);
        });
}

void CacheArquivos::CarregarRelatorio(const QString& caminho, ITemplateTarget* target)
{
    loadTemplate(caminho, target, customCopy_);
}

void CacheArquivos::carregarDoCache(const QString& url, const QString& folder, qint64 maxBytes,
                                    bool removeWhenUnusable, std::function<void(const QString& path)> use)
{
    if (url.trimmed().isEmpty() || !use)
        return;
    // The label only names the caller in logs: removeWhenUnusable is true for label previews and
    // false for company pictures.
    const QString label =
        removeWhenUnusable ? QStringLiteral("LoadSvgToSkSvg") : QStringLiteral("LoadEmpresaPicture");
    // The cache name is the address's last segment, so two addresses ending in the same name share
    // one cached file.
    const QString path = cachePath(folder, NomeArquivoDaUrl(url.trimmed()), label);
    if (path.isEmpty())
        return;
    // apply captures the path and the removal flag by value, so it can still run in the completion
    // after this call has returned.
    auto apply = [path, removeWhenUnusable, label](const std::function<void(const QString&)>& useFile) {
        try {
            useFile(path);
        } catch (const std::exception& e) {
            if (removeWhenUnusable)
                QFile::remove(path);
            RegistrarExcecao(
                QStringLiteral("Arquivo %1 não pôde ser usado: %2").arg(path, QString::fromUtf8(e.what())),
                kClassCacheArquivos, label);
        } catch (...) {
            if (removeWhenUnusable)
                QFile::remove(path);
            RegistrarExcecao(QStringLiteral("Arquivo %1 não pôde ser usado.").arg(path), kClassCacheArquivos,
                             label);
        }
    };
    if (QFileInfo::exists(path)) {
        apply(use);
        return;
    }
    const HaveConnection haveConnection = haveConnection_;
    TMyThread::Anonymous(
        [haveConnection, url, path, maxBytes]() { download(haveConnection, url, path, maxBytes); },
        [path, apply, use]() {
            if (QFileInfo::exists(path))
                apply(use);
        });
}

void CacheArquivos::carregarImagemEmpresa(const QString& url, std::function<void(const QString& path)> use)
{
    carregarDoCache(url, pastaImagensEmpresa(), maxPictureBytes_, false, std::move(use));
}

void CacheArquivos::carregarSvgEtiqueta(const QString& url, std::function<void(const QString& path)> use)
{
    carregarDoCache(url, pastaSvgEtiquetas(), maxPictureBytes_, true, std::move(use));
}

} // namespace zk

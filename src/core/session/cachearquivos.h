#pragma once
// Local copies of the files the service refers to by address: report and
// label templates ("rel"), label-model previews ("SvgEtiquetas") and company
// logos ("ImagensEtiquetas/empresa"), all under the program folder.
//
// A file is known by its name alone and fetched only when missing. Names and
// addresses come from the service, so a name must stay inside its folder, only
// http and https are fetched (on redirects too), bodies are capped, and a file
// is kept only when the answer was a success: an error page never takes a
// template's place. Two requests for the same missing file download it once.
#include "core/session/templatetarget.h"

#include <QString>
#include <functional>
#include <memory>

namespace zk {

class CacheArquivos
{
public:
    using HaveConnection = std::function<bool()>;
    // Answers true for a path that is a user's custom template copy (kept
    // even when it fails to load).
    using CustomCopyCheck = std::function<bool(const QString& path)>;

    static constexpr qint64 kMaxTemplateBytes = 32 * 1024 * 1024;
    static constexpr qint64 kMaxPictureBytes = 10 * 1024 * 1024;

    // haveConnection: the synchronization hub's connectivity check; a
    // download is tried only when it answers true.
    explicit CacheArquivos(HaveConnection haveConnection);

    // Caps on the size of a downloaded file (tests lower them).
    void setLimits(qint64 maxTemplateBytes, qint64 maxPictureBytes);
    void setCustomCopyCheck(CustomCopyCheck check);

    // Folders, with a trailing "/": program folder + "rel/",
    // "SvgEtiquetas/", "ImagensEtiquetas/empresa/".
    static QString pastaRelatorios();
    static QString pastaSvgEtiquetas();
    static QString pastaImagensEmpresa();

    // The full local path of the template, downloading it in this thread
    // (with the busy overlay) when missing; empty when it is not available.
    QString PegarCaminhoRelatorio(const QString& url, const QString& fileName);

    // Loads the template into target at once when cached; otherwise downloads
    // it in the background and loads it on the main thread afterwards, when
    // target still exists. Returns before that.
    void BaixarECarregarRelatorio(const QString& url, const QString& fileName,
                                  std::weak_ptr<ITemplateTarget> target);

    // Loads a template file into target. A file that fails to load is removed
    // (so the next request downloads it again) only when it is a downloaded
    // copy inside the templates folder; any other file is kept and the failure
    // logged. Load errors never reach the caller.
    void CarregarRelatorio(const QString& caminho, ITemplateTarget* target);

    // The company logo's file: use(path) runs at once when cached, otherwise
    // on the main thread after a background download. Errors of use are
    // logged and the file stays.
    void carregarImagemEmpresa(const QString& url, std::function<void(const QString& path)> use);
    // A label-model preview's file, as above; when use throws, the file is
    // removed so that it is downloaded again.
    void carregarSvgEtiqueta(const QString& url, std::function<void(const QString& path)> use);

    // Downloads url to path (path already checked) when online. True when
    // the file exists afterwards.
    bool baixar(const QString& url, const QString& path, qint64 maxBytes);

private:
    void carregarDoCache(const QString& url, const QString& folder, qint64 maxBytes, bool removeWhenUnusable,
                         std::function<void(const QString& path)> use);

    HaveConnection haveConnection_;
    CustomCopyCheck customCopy_;
    qint64 maxTemplateBytes_ = kMaxTemplateBytes;
    qint64 maxPictureBytes_ = kMaxPictureBytes;
};

} // namespace zk

#pragma once
// A template file as read: the XML document, kept whole so that a save writes
// back the same format with only the edited parts changed, and the typed
// model the layout works from.
//
// Reading is lenient. Only a file that is not a template at all (not XML, a
// root other than the report, no report page, or elements nested deeper than
// kMaxElementDepth) fails; everything else the layer does not support is
// skipped and noted in the diagnostics.
#include "report/compressedtemplate.h"
#include "report/diagnostics.h"
#include "report/reportmodel.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <stdexcept>

namespace zk::report {

class TemplateError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TemplateDocument
{
public:
    // Largest template file accepted; pictures are embedded as hex text.
    static constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;
    // Largest XML a compressed template may inflate to.
    static constexpr qint64 kMaxInflatedBytes = 64LL * 1024 * 1024;
    // Largest embedded picture, decoded.
    static constexpr qint64 kMaxPictureBytes = 32LL * 1024 * 1024;
    // Deepest element nesting accepted; a deeper tree fails to load.
    static constexpr int kMaxElementDepth = 256;

    static std::unique_ptr<TemplateDocument> fromFile(const QString& path, Diagnostics& diagnostics);
    static std::unique_ptr<TemplateDocument> fromBytes(const QByteArray& bytes, Diagnostics& diagnostics);

    const ReportTemplate& model() const { return model_; }
    pugi::xml_document& xml() { return doc_; }

    // Re-reads the model after the XML was edited in place.
    void reload(Diagnostics& diagnostics);
    // Writes the document as UTF-8, atomically (a temporary file renamed over
    // the target). Throws TemplateError when the file cannot be written or
    // is marked read-only; the file is then as it was.
    void save(const QString& path) const;
    QByteArray toBytes() const;

private:
    TemplateDocument() = default;
    void declareUtf8(bool latin1Around);

    pugi::xml_document doc_;
    ReportTemplate model_;
    // The bytes before and after the root element, written back verbatim
    // (the XML parser keeps no whitespace outside the root).
    QByteArray prolog_;
    QByteArray epilog_;
    // A compressed template is saved compressed the same way.
    Compression compression_ = Compression::None;
};

} // namespace zk::report

#pragma once
// One report: a template held (loaded from a file or built in), the datasets
// registered by name, and the operations callers use: prepare, print
// silently on a named printer, write a PDF. The engine opens no window: the
// preview lives above it (report/screens/preview.h), so timer-driven printing
// can use a Report with no screen at all.
//
// Each preparation starts afresh from the template and the datasets; nothing
// is kept from the previous one. A report is used from one thread at a time.
//
// A report is what the template cache loads into (TSessao::Cache()): a file
// that fails to load throws, and the cache then removes a downloaded copy.
#include "core/session/templatetarget.h"
#include "report/datasource.h"
#include "report/diagnostics.h"
#include "report/layoutengine.h"
#include "report/prepared.h"
#include "report/templatedocument.h"

#include <memory>
#include <optional>

class QPrinter;

namespace zk::report {

enum class BuiltInTemplate
{
    DefaultLabel, // product label, 100 x 60 mm, dataset "FsProdutosEtiqueta"
    VolumeLabel   // invoice volume label, 100 x 60 mm, dataset "FrxDsNotaFiscal"
};

class Report : public zk::ITemplateTarget
{
public:
    Report();
    ~Report() override;
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Throws TemplateError when the file is not a template at all; the
    // template held before stays in place then.
    void loadFromFile(const QString& path) override;
    void loadFromBytes(const QByteArray& bytes, const QString& label = {});
    void loadBuiltIn(BuiltInTemplate which);

    bool isLoaded() const { return document_ != nullptr; }
    // The file the template came from; empty for built-in or in-memory ones.
    const QString& fileName() const { return fileName_; }
    TemplateDocument* document() { return document_.get(); }
    // Writes the (edited) template back to the file it was loaded from.
    void save();
    // Writes the template to another file, which is the report's file from
    // then on (its later saves and reverts go there).
    void saveAs(const QString& path);

    // While an editor holds the report, a load from outside (a template
    // download that ended late) is read and checked as usual, so a broken
    // file still throws, but kept aside: the last one takes the template's
    // place at the last release(). The template being edited is never replaced.
    void hold();
    void release();
    bool isHeld() const { return holds_ > 0; }
    // Reads the template again from its file, dropping unsaved edits.
    void revert();

    void addDataSet(const QString& name, std::shared_ptr<const IDataSource> source);
    void clearDataSets() { data_.clear(); }
    const DataSourceSet& dataSets() const { return data_; }

    // Overrides the template's own "print if empty" setting.
    void setPrintIfEmpty(std::optional<bool> value) { printIfEmpty_ = value; }
    void setLayoutLimits(LayoutLimits limits) { limits_ = limits; }
    // The print job's and the PDF's title in place of the template's own;
    // empty gives the template's title back.
    void setJobTitle(const QString& title) { jobTitle_ = title; }

    // Every page in memory, for the preview; throws LayoutLimitError past
    // the bound on pages held.
    PreparedReport prepare();
    // Lays out and writes in one stream, so memory stays flat however many
    // pages; return the pages written or printed. A job past a layout bound
    // throws LayoutLimitError before any page is written; any failure throws
    // and is never a success. copies <= 0 prints the template's own count.
    int exportPdf(const QString& path);
    // On a named printer the job goes to the print system once whole, and
    // one it refuses throws OutputError with its reason.
    int print(const QString& printerName, int copies = 0);
    // On a printer the caller set up (an output file).
    int printTo(QPrinter& printer, int copies = 0);

    const Diagnostics& diagnostics() const { return diagnostics_; }

private:
    // Throws TemplateError when no template is held.
    LayoutOptions layoutOptions() const;
    int printOn(QPrinter& printer, const LayoutOptions& options, int copies);

    struct Loaded
    {
        std::unique_ptr<TemplateDocument> document;
        QString fileName;
        Diagnostics diagnostics;
    };
    void install(Loaded loaded);

    std::unique_ptr<TemplateDocument> document_;
    QString fileName_;
    int holds_ = 0; // holds nest: the last release ends them
    std::optional<Loaded> pending_;
    DataSourceSet data_;
    Diagnostics diagnostics_;
    std::optional<bool> printIfEmpty_;
    LayoutLimits limits_;
    QString jobTitle_;
};

// The XML text of a built-in template.
QByteArray builtInTemplateBytes(BuiltInTemplate which);

} // namespace zk::report

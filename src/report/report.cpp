/*
 * Loads a template from a file, from bytes or from a built-in resource, and gathers its
 * diagnostics. It then installs the template, unless an editor holds the report: in that case the
 * newest load waits in pending_ until the last release(). Every output path starts from
 * layoutOptions(), which throws when no template is held. The layout then streams into a PDF
 * writer or a QPrinter. For a named printer, pages are capped at the printer's tallest page,
 * painted into a PrinterJob and submitted only when at least one page came out.
 */
#include "report/report.h"

#include "report/output.h"
#include "report/printsubmission.h"

#include <QFile>
#include <QPrinter>

// Resources of a static library are registered by name, outside any namespace.
static void initReportResources()
{
    // Called before every read, so the built-in templates can be found even when nothing else has
    // registered the library's resources.
    Q_INIT_RESOURCE(report);
}

namespace zk::report {

QByteArray builtInTemplateBytes(BuiltInTemplate which)
{
    initReportResources();
    // Any value other than DefaultLabel reads the volume label.
    const QString path = which == BuiltInTemplate::DefaultLabel
                             ? QStringLiteral(":/report/etiqueta_padrao.fr3")
                             : QStringLiteral(":/report/etiqueta_volume.fr3");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TemplateError("Modelo interno ausente: " + path.toStdString());
    return file.readAll();
}

Report::Report() = default;
Report::~Report() = default;

void Report::loadFromFile(const QString& path)
{
    Diagnostics diag = Diagnostics::forFile(path);
    auto doc = TemplateDocument::fromFile(path, diag);
    // Parsing runs before install(), so a file that throws leaves the held template, its file name
    // and its diagnostics untouched.
    install({std::move(doc), path, std::move(diag)});
}

void Report::loadFromBytes(const QByteArray& bytes, const QString& label)
{
    Diagnostics diag(label);
    auto doc = TemplateDocument::fromBytes(bytes, diag);
    // No file name is kept, so save() refuses this template and revert() does nothing with it.
    install({std::move(doc), QString(), std::move(diag)});
}

void Report::install(Loaded loaded)
{
    // While held, each load replaces any earlier pending one; the current template, file and
    // diagnostics stay in place.
    if (holds_ > 0) {
        pending_ = std::move(loaded);
        return;
    }
    document_ = std::move(loaded.document);
    fileName_ = std::move(loaded.fileName);
    diagnostics_ = std::move(loaded.diagnostics);
}

void Report::hold()
{
    ++holds_;
}

void Report::release()
{
    // A release without a matching hold never drives the count below zero.
    if (holds_ > 0)
        --holds_;
    // Only the release that brings the count to zero installs the pending load; install() then
    // sees no hold and applies it directly.
    if (holds_ == 0 && pending_) {
        Loaded loaded = std::move(*pending_);
        pending_.reset();
        install(std::move(loaded));
    }
}

void Report::revert()
{
    if (fileName_.isEmpty())
        return;
    Diagnostics diag = Diagnostics::forFile(fileName_);
    // If reading throws, document_ and diagnostics_ keep their earlier values, because both are
    // assigned only after fromFile() returns.
    document_ = TemplateDocument::fromFile(fileName_, diag);
    diagnostics_ = std::move(diag);
}

void Report::loadBuiltIn(BuiltInTemplate which)
{
    loadFromBytes(builtInTemplateBytes(which), which == BuiltInTemplate::DefaultLabel
                                                   ? QStringLiteral("etiqueta_padrao")
                                                   : QStringLiteral("etiqueta_volume"));
}

void Report::save()
{
    if (!document_ || fileName_.isEmpty())
        throw TemplateError("Este modelo não tem arquivo para gravar.");
    document_->save(fileName_);
}

void Report::saveAs(const QString& path)
{
    if (!document_ || path.isEmpty())
        throw TemplateError("Este modelo não tem arquivo para gravar.");
    document_->save(path);
    // The report's file changes only after save() returns; a save that throws leaves the old path
    // in place.
    fileName_ = path;
}

void Report::addDataSet(const QString& name, std::shared_ptr<const IDataSource> source)
{
    data_.add(name, std::move(source));
}

LayoutOptions Report::layoutOptions() const
{
    if (!document_)
        throw TemplateError("Nenhum modelo de relatório carregado.");
    LayoutOptions options;
    options.limits = limits_;
    // With no override the template's own setting applies; setPrintIfEmpty(false) suppresses an
    // empty report whatever the template says.
    options.printIfEmpty = printIfEmpty_.value_or(document_->model().printIfEmpty);
    return options;
}

PreparedReport Report::prepare()
{
    const LayoutOptions options = layoutOptions();
    PreparedReport prepared = layoutReport(document_->model(), data_, diagnostics_, options);
    if (!jobTitle_.isEmpty())
        prepared.title = jobTitle_;
    return prepared;
}

int Report::exportPdf(const QString& path)
{
    LayoutOptions options = layoutOptions();
    // A PDF page is never taller than kPdfMaxPageHeightMm, whatever the template asks for.
    options.maxPageHeightMm = kPdfMaxPageHeightMm;
    const ReportTemplate& model = document_->model();
    return writePdf([&](IPageSink& sink) { layoutReport(model, data_, diagnostics_, options, sink); }, path,
                    jobTitle_.isEmpty() ? model.title : jobTitle_);
}

int Report::print(const QString& printerName, int copies)
{
    LayoutOptions options = layoutOptions(); // a report without a template fails before the printer is asked
    PrinterJob job(printerName);
    // The printer's tallest page bounds the layout; 0 when the printer does not report one.
    options.maxPageHeightMm = job.largestPageHeightMm();
    const int pages = printOn(job.device(), options, copies);
    // When no page was painted nothing is submitted; the temporary file goes away with the job.
    if (pages > 0)
        job.submit();
    return pages;
}

int Report::printTo(QPrinter& printer, int copies)
{
    LayoutOptions options = layoutOptions();
    options.maxPageHeightMm = largestPageHeightMm(printer);
    return printOn(printer, options, copies);
}

int Report::printOn(QPrinter& printer, const LayoutOptions& options, int copies)
{
    const ReportTemplate& model = document_->model();
    // A positive count overrides the template's; for example copies 0 with a template count of 2
    // prints 2.
    return printPagesTo([&](IPageSink& sink) { layoutReport(model, data_, diagnostics_, options, sink); },
                        printer, copies > 0 ? copies : model.copies,
                        jobTitle_.isEmpty() ? model.title : jobTitle_);
}

} // namespace zk::report

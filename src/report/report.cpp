#include "report/report.h"

#include "report/output.h"

#include <QFile>
#include <QFileInfo>

// Resources of a static library are registered by name, outside any namespace.
static void initReportResources()
{
    Q_INIT_RESOURCE(report);
}

namespace zk::report {

QByteArray builtInTemplateBytes(BuiltInTemplate which)
{
    initReportResources();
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
    Diagnostics diag(QFileInfo(path).fileName());
    auto doc = TemplateDocument::fromFile(path, diag);
    document_ = std::move(doc);
    diagnostics_ = std::move(diag);
    fileName_ = path;
}

void Report::loadFromBytes(const QByteArray& bytes, const QString& label)
{
    Diagnostics diag(label);
    auto doc = TemplateDocument::fromBytes(bytes, diag);
    document_ = std::move(doc);
    diagnostics_ = std::move(diag);
    fileName_.clear();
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

void Report::addDataSet(const QString& name, std::shared_ptr<const IDataSource> source)
{
    data_.add(name, std::move(source));
}

PreparedReport Report::prepare()
{
    if (!document_)
        throw TemplateError("Nenhum modelo de relatório carregado.");
    LayoutOptions options;
    options.limits = limits_;
    options.printIfEmpty = printIfEmpty_.value_or(document_->model().printIfEmpty);
    return layoutReport(document_->model(), data_, diagnostics_, options);
}

void Report::exportPdf(const QString& path)
{
    writePdf(prepare(), path);
}

void Report::print(const QString& printerName, int copies)
{
    printReport(prepare(), printerName, copies);
}

} // namespace zk::report

// reportcheck TEMPLATE [--data DATA.json] --pdf OUT.pdf
// reportcheck --danfe NFE.xml --pdf OUT.pdf
//
// Renders a template to PDF with the datasets of DATA.json (an object that
// maps dataset names to arrays of records) and lists on standard error every
// template feature the report layer ignored; or draws the invoice page of an
// NF-e XML file. Neither needs a signed-in user or a database. Exit status:
// 0 rendered, 1 wrong usage, 2 unreadable template or invoice XML,
// 3 unreadable data, 4 output failed.
#include "core/base/errorsink.h"
#include "report/danfe/danfelayout.h"
#include "report/danfe/nfereader.h"
#include "report/jsondatasource.h"
#include "report/output.h"
#include "report/report.h"

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace {

void err(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

int usage()
{
    err(QStringLiteral("uso: reportcheck MODELO [--data DADOS.json] --pdf SAIDA.pdf\n"
                       "     reportcheck --danfe NFE.xml --pdf SAIDA.pdf"));
    return 1;
}

template <typename Pages> int writePages(const Pages& pages, const QString& pdfPath)
{
    try {
        zk::report::writePdf(pages, pdfPath);
    } catch (const std::exception& e) {
        err(QStringLiteral("Falha ao gerar o PDF: %1").arg(QString::fromUtf8(e.what())));
        return 4;
    }
    return 0;
}

void reportWritten(int pages, const QString& pdfPath)
{
    err(QStringLiteral("%1 página(s) gravada(s) em %2").arg(pages).arg(pdfPath));
}

int danfe(const QString& xmlPath, const QString& pdfPath)
{
    std::optional<zk::report::DanfeLayout> layout;
    try {
        layout.emplace(zk::report::readNfeFile(xmlPath));
    } catch (const std::exception& e) {
        err(QStringLiteral("NF-e ilegível: %1").arg(QString::fromUtf8(e.what())));
        return 2;
    }
    if (const int rc = writePages(layout->pages(), pdfPath))
        return rc;
    reportWritten(layout->pageCount(), pdfPath);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The notes are listed below; the error log is the program's, not this tool's.
    zk::setErrorSink([](const QString&, const QString&, const QString&) {});
    const QStringList args = app.arguments().mid(1);
    QString templatePath;
    QString dataPath;
    QString pdfPath;
    QString danfePath;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--data") && i + 1 < args.size())
            dataPath = args[++i];
        else if (args[i] == QLatin1String("--danfe") && i + 1 < args.size())
            danfePath = args[++i];
        else if (args[i] == QLatin1String("--pdf") && i + 1 < args.size())
            pdfPath = args[++i];
        else if (args[i].startsWith(QLatin1String("--")) || !templatePath.isEmpty())
            return usage();
        else
            templatePath = args[i];
    }
    if (!danfePath.isEmpty()) {
        if (!templatePath.isEmpty() || !dataPath.isEmpty() || pdfPath.isEmpty())
            return usage();
        return danfe(danfePath, pdfPath);
    }
    if (templatePath.isEmpty() || pdfPath.isEmpty())
        return usage();

    zk::report::Report report;
    try {
        report.loadFromFile(templatePath);
    } catch (const std::exception& e) {
        err(QStringLiteral("Modelo ilegível: %1").arg(QString::fromUtf8(e.what())));
        return 2;
    }
    if (!dataPath.isEmpty()) {
        QFile file(dataPath);
        if (!file.open(QIODevice::ReadOnly)) {
            err(QStringLiteral("Não foi possível abrir os dados \"%1\": %2")
                    .arg(dataPath, file.errorString()));
            return 3;
        }
        try {
            for (auto& [name, table] : zk::report::readJsonDataSets(file.readAll()))
                report.addDataSet(name, table);
        } catch (const std::exception& e) {
            err(QStringLiteral("Dados ilegíveis: %1").arg(QString::fromUtf8(e.what())));
            return 3;
        }
    }
    int pages = 0;
    try {
        pages = report.exportPdf(pdfPath);
    } catch (const std::exception& e) {
        err(QStringLiteral("Falha ao gerar o PDF: %1").arg(QString::fromUtf8(e.what())));
        return 4;
    }
    for (const auto& note : report.diagnostics().notes())
        err(QStringLiteral("Ignorado: %1").arg(note));
    reportWritten(pages, pdfPath);
    return 0;
}

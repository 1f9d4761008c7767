/*
 * Helpers for the report tests: they build report template XML from millimetre sizes, find and
 * compare template elements, and inspect PDFs through the pdftotext, pdfinfo, pdftoppm and zbarimg
 * command-line tools. Every tool goes through run, which waits at most kEventWaitMs and returns
 * empty output when the tool stalls or fails to start. A failed tool therefore shows up as empty
 * text, -1 pages, an empty size or no barcodes, not as an exception. The label helpers build rows
 * in labelRecordFields order and load them under the built-in label template.
 */
#include "report_test_support.h"

#include "report/labelrecordfields.h"
#include "report/pagepainter.h"
#include "support/event_wait.h"

#include <QFile>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

namespace zk::test {

QByteArray templateWithBands(const QString& bandsXml, const QString& pageAttributes,
                             const QString& rootAttributes)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"6.9\" %1>\n"
                          "<TfrxReportPage Name=\"Page1\" %2>\n%3\n</TfrxReportPage>\n</TfrxReport>\n")
        .arg(rootAttributes, pageAttributes, bandsXml)
        .toUtf8();
}

// Converts millimetres to pixels at 96 per inch with six decimals, so 25.4 mm gives "96.000000"
// and 10 mm gives "37.795276".
QString px(double mm)
{
    return QString::number(mm * 96.0 / 25.4, 'f', 6);
}

// The class name is used for both the opening and the closing tag, and the height goes through px,
// so callers always pass millimetres.
QString band(const QString& cls, const QString& name, double heightMm, const QString& content,
             const QString& attributes)
{
    return QStringLiteral("<%1 Name=\"%2\" Height=\"%3\" %4>%5</%1>")
        .arg(cls, name, px(heightMm), attributes, content);
}

// The text is HTML-escaped so that quotes, ampersands and angle brackets can sit inside the Text
// attribute; the font is always Arial at height -13.
QString memo(const QString& name, double leftMm, double topMm, double widthMm, double heightMm,
             const QString& text, const QString& extraAttributes)
{
    return QStringLiteral("<TfrxMemoView Name=\"%1\" Left=\"%2\" Top=\"%3\" Width=\"%4\" Height=\"%5\" "
                          "Font.Name=\"Arial\" Font.Height=\"-13\" %6 Text=\"%7\"/>")
        .arg(name, px(leftMm), px(topMm), px(widthMm), px(heightMm), extraAttributes, text.toHtmlEscaped());
}

// Searches pages in order and, on each band, checks the band's own name before its objects,
// returning the first match; an empty node, which tests false in pugixml, means no match.
pugi::xml_node elementNamed(const report::ReportTemplate& model, const char* name)
{
    for (const auto& page : model.pages)
        for (const auto& band : page.bands) {
            if (band.name == QLatin1String(name))
                return band.node;
            for (const auto& o : band.objects)
                if (o.name == QLatin1String(name))
                    return o.node;
        }
    return {};
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // True only when the file opened and every byte was written; a short write counts as failure.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Walks both trees side by side with an explicit stack and reports "Element Name@attribute" for
// each attribute missing on one side or differing in value. When element names differ it reports "
// element" and skips that pair's children. Sorting makes the result independent of the traversal
// order.
QStringList attributeDifferences(const QByteArray& a, const QByteArray& b)
{
    pugi::xml_document da;
    pugi::xml_document db;
    da.load_buffer(a.constData(), a.size());
    db.load_buffer(b.constData(), b.size());
    QStringList out;
    std::vector<std::pair<pugi::xml_node, pugi::xml_node>> todo{
        {da.document_element(), db.document_element()}};
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        const QString where = QStringLiteral("%1 %2").arg(QString::fromUtf8(x.name()),
                                                          QString::fromUtf8(x.attribute("Name").value()));
        if (QByteArray(x.name()) != y.name()) {
            out << where + QStringLiteral(" element");
            continue;
        }
        QSet<QString> names;
        for (const auto& at : x.attributes())
            names.insert(QString::fromUtf8(at.name()));
        for (const auto& at : y.attributes())
            names.insert(QString::fromUtf8(at.name()));
        for (const auto& n : names) {
            const QByteArray key = n.toUtf8();
            const auto ax = x.attribute(key.constData());
            const auto ay = y.attribute(key.constData());
            if (!ax || !ay || QByteArray(ax.value()) != ay.value())
                out << where + QLatin1Char('@') + n;
        }
        auto cx = x.first_child();
        auto cy = y.first_child();
        // Children are paired by position. When one list runs out it reports " children" and
        // stops, but the pairs queued before that are still compared.
        for (; cx || cy; cx = cx.next_sibling(), cy = cy.next_sibling()) {
            if (!cx || !cy) {
                out << where + QStringLiteral(" children");
                break;
            }
            todo.emplace_back(cx, cy);
        }
    }
    out.sort();
    return out;
}

namespace {

QByteArray run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // A timeout and a failure to start both return empty output; only stdout is kept.
    if (!p.waitForFinished(kEventWaitMs))
        return {};
    return p.readAllStandardOutput();
}

} // namespace

QString pdfText(const QString& pdfPath)
{
    return QString::fromUtf8(
        run(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfPath, QStringLiteral("-")}));
}

QString paintedText(const QString& path, QSizeF sizeMm, const std::function<void(QPainter&)>& paint)
{
    {
        QPdfWriter writer(path);
        writer.setResolution(300);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageSize(QPageSize(sizeMm, QPageSize::Millimeter));
        QPainter painter(&writer);
        // Sets millimetre units so the paint callback can draw in millimetres at the writer's 300
        // dpi.
        report::setMillimetreUnits(painter, writer.resolution(), writer.resolution());
        paint(painter);
    }
    return pdfText(path);
}

QString pdfPageText(const QString& pdfPath, int page)
{
    return QString::fromUtf8(
        run(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-f"), QString::number(page),
             QStringLiteral("-l"), QString::number(page), pdfPath, QStringLiteral("-")}));
}

int pdfPageCount(const QString& pdfPath)
{
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdfPath}));
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // Returns -1 when pdfinfo printed no Pages line, for example because it timed out or could not
    // read the file.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QSizeF pdfPageSizeMm(const QString& pdfPath, int page)
{
    const QString info = QString::fromUtf8(
        run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                        QString::number(page), pdfPath}));
    const auto m =
        QRegularExpression(QStringLiteral("Page\\s+%1 size:\\s+([\\d.]+) x ([\\d.]+) pts").arg(page))
            .match(info);
    if (!m.hasMatch())
        return {};
    // Converts points to millimetres: 595.28 pt × 25.4 / 72 gives 210.0 mm.
    return QSizeF(m.captured(1).toDouble() * 25.4 / 72.0, m.captured(2).toDouble() * 25.4 / 72.0);
}

QStringList decodeBarcodes(const QString& pdfPath, int page)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    // With -singlefile the page is written as prefix.png at 300 dpi, the file zbarimg reads next.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
         QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), pdfPath,
         prefix});
    const QString out =
        QString::fromUtf8(run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), prefix + ".png"}));
    // zbarimg prints one "TYPE:data" line per code. Sorting lets pages with several codes be
    // compared regardless of scan order.
    QStringList codes = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    codes.sort();
    return codes;
}

std::shared_ptr<report::MemoryDataSource> table(const QStringList& fields, const QList<QVariantList>& rows)
{
    auto t = std::make_shared<report::MemoryDataSource>(fields);
    for (const auto& row : rows)
        t->appendRow(std::vector<QVariant>(row.cbegin(), row.cend()));
    return t;
}

QStringList labelFields()
{
    return report::labelRecordFields();
}

QVariantList labelRecord(const QString& descricao, double preco, const QString& codigoBarras,
                         const QString& unidade, qlonglong codigoInterno)
{
    // The 23 values are positional and must follow labelRecordFields order; preco fills positions
    // 3, 19 and 20 (counting from 0).
    return {1,         descricao, 1,         preco,         0.0,
            QString(), 1,         unidade,   codigoInterno, codigoBarras,
            QString(), 0,         QString(), 0.0,           0.0,
            0.0,       QString(), QString(), QString(),     preco,
            preco,     0.0,       QString()};
}

// Adds count rows named "Produto 1" to "Produto count", all sharing one barcode, with internal
// codes from 0. The report is returned for chaining.
report::Report& withLabels(report::Report& report, int count)
{
    report.loadBuiltIn(report::BuiltInTemplate::DefaultLabel);
    QList<QVariantList> rows;
    for (int i = 0; i < count; ++i)
        rows.append(labelRecord(QStringLiteral("Produto %1").arg(i + 1), 5, QStringLiteral("2990000001238"),
                                QStringLiteral("UN"), i));
    report.addDataSet(QStringLiteral("fsProdutosEtiqueta"), table(labelFields(), rows));
    return report;
}

} // namespace zk::test

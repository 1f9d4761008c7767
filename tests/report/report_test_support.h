#pragma once
// Helpers for the report tests: small templates written inline, and reading
// rendered PDFs back with poppler's and zbar's command-line tools.
#include "report/datasource.h"
#include "report/report.h"
#include "support/file_contents.h"

#include <QByteArray>
#include <QPainter>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace zk::test {

// A template with one page around the given band XML.
QByteArray templateWithBands(const QString& bandsXml,
                             const QString& pageAttributes = QStringLiteral(
                                 "PaperWidth=\"100\" PaperHeight=\"60\" PaperSize=\"256\" LeftMargin=\"0\" "
                                 "RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\""),
                             const QString& rootAttributes = {});

// Millimetres written as template pixels (96 per inch).
QString px(double mm);

// A band of class cls around content. It has no design position: bands keep
// the order they are written in.
QString band(const QString& cls, const QString& name, double heightMm, const QString& content,
             const QString& attributes = {});

// A text object; attributes are added as written.
QString memo(const QString& name, double leftMm, double topMm, double widthMm, double heightMm,
             const QString& text, const QString& extraAttributes = {});

// The band or object of a template named so (a null node when none is).
pugi::xml_node elementNamed(const report::ReportTemplate& model, const char* name);

// A file written whole (false when it cannot be).
bool writeFile(const QString& path, const QByteArray& bytes);

// "Element Name@attribute" for every attribute that differs between two
// template files of the same shape; an element added or removed is one entry.
QStringList attributeDifferences(const QByteArray& a, const QByteArray& b);

QString pdfText(const QString& pdfPath);
// The texts a painting draws on a page of sizeMm, painted into a PDF at
// path and read back; the painter comes in the units of setMillimetreUnits.
QString paintedText(const QString& path, QSizeF sizeMm, const std::function<void(QPainter&)>& paint);
QString pdfPageText(const QString& pdfPath, int page);
int pdfPageCount(const QString& pdfPath);
QSizeF pdfPageSizeMm(const QString& pdfPath, int page = 1);
// Rasterises one page at 300 dpi and decodes every barcode on it, as
// "TYPE:data" lines (for example "EAN-13:2990000001238").
QStringList decodeBarcodes(const QString& pdfPath, int page = 1);

// Rows made up on demand, so a huge table costs no memory: one field "n"
// holding the row's number.
class GeneratedRows : public report::IDataSource
{
public:
    explicit GeneratedRows(int rows) : rows_(rows) {}
    QStringList fieldNames() const override { return {QStringLiteral("n")}; }
    int rowCount() const override { return rows_; }
    QVariant value(int row, int) const override { return row; }

private:
    int rows_;
};

std::shared_ptr<report::MemoryDataSource> table(const QStringList& fields, const QList<QVariantList>& rows);

// One label record with the contract's 23 fields.
QVariantList labelRecord(const QString& descricao, double preco, const QString& codigoBarras,
                         const QString& unidade, qlonglong codigoInterno);
QStringList labelFields();

// Loads the built-in default label with `count` products on it.
report::Report& withLabels(report::Report& report, int count);

} // namespace zk::test

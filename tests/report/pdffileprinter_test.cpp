// Printing PDF files from outside: a two-page file with barcodes printed to a
// PDF-writing printer keeps its pages, their sizes and readable barcodes
// (QtPdf renders pages as images, so no text survives); what is not a
// printable PDF, or names no installed printer, is refused with its reason.
#include "report/barcode.h"
#include "report/output.h"
#include "report/pdffileprinter.h"
#include "report_test_support.h"
#include "support/named_rows.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace zk::report;
using namespace zk::test;

namespace {

PreparedPage pageWithBarcode(QSizeF sizeMm, const char* barType, const char* data)
{
    PreparedPage page;
    page.sizeMm = sizeMm;
    page.landscape = sizeMm.width() > sizeMm.height();
    BarcodeItem code;
    code.rect = QRectF(20, 20, 80, 30);
    code.shape =
        makeBarcode(zintSymbology(QString::fromUtf8(barType)), QString::fromUtf8(data), false, false);
    page.items.emplace_back(code);
    return page;
}

// A4 portrait with a Code 128, then A5 landscape with an EAN-13.
QString twoPagePdf(const QTemporaryDir& dir)
{
    PreparedReport source;
    source.pages.push_back(pageWithBarcode(QSizeF(210, 297), "bcCode128", "BOLETO-0001"));
    source.pages.push_back(pageWithBarcode(QSizeF(210, 148), "bcCodeEAN13", "2990000001238"));
    const QString path = dir.filePath(QStringLiteral("boleto.pdf"));
    writePdf(source, path);
    return path;
}

QString printedThrough(const PdfFilePrinter& pdfPrinter, const QString& source, const QTemporaryDir& dir)
{
    const QString out = dir.filePath(QStringLiteral("impresso.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out);
    pdfPrinter.printTo(source, printer);
    EXPECT_EQ(printer.docName(), QStringLiteral("boleto.pdf"));
    return out;
}

TEST(PdfFilePrinter, ATwoPagePdfKeepsItsPagesSizesAndBarcodes)
{
    QTemporaryDir dir;
    const QString out = printedThrough(PdfFilePrinter(), twoPagePdf(dir), dir);
    ASSERT_EQ(pdfPageCount(out), 2);
    const QSizeF first = pdfPageSizeMm(out, 1);
    EXPECT_NEAR(first.width(), 210, 0.5);
    EXPECT_NEAR(first.height(), 297, 0.5);
    const QSizeF second = pdfPageSizeMm(out, 2);
    EXPECT_NEAR(second.width(), 210, 0.5);
    EXPECT_NEAR(second.height(), 148, 0.5);
    EXPECT_EQ(decodeBarcodes(out, 1), QStringList{QStringLiteral("CODE-128:BOLETO-0001")});
    EXPECT_EQ(decodeBarcodes(out, 2), QStringList{QStringLiteral("EAN-13:2990000001238")});
}

struct RefusedCase
{
    const char* name;
    std::function<QString(const QTemporaryDir&)> make; // the file to print
    int maxPages;
    const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name << " (expects \"" << c.message << "\")";
}

QString written(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    QFile f(dir.filePath(QString::fromUtf8(name)));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

// A PDF whose trailer asks for a password the reader does not have.
QString encryptedPdf(const QTemporaryDir& dir)
{
    QFile plain(twoPagePdf(dir));
    plain.open(QIODevice::ReadOnly);
    QByteArray bytes = plain.readAll();
    const QByteArray hex32 = QByteArray(32, 'a').toHex();
    const qsizetype trailer = bytes.lastIndexOf("trailer");
    const qsizetype open = bytes.indexOf("<<", trailer);
    bytes.insert(open + 2, " /Encrypt << /Filter /Standard /V 1 /R 2 /O <" + hex32 + "> /U <" + hex32 +
                               "> /P -4 >> /ID [<" + QByteArray(16, '1').toHex() + "> <" +
                               QByteArray(16, '1').toHex() + ">] ");
    return written(dir, "protegido.pdf", bytes);
}

// Five hundred small blank pages.
QString longPdf(const QTemporaryDir& dir)
{
    PreparedReport source;
    source.pages.resize(500, PreparedPage{QSizeF(100, 60), false, {}});
    const QString path = dir.filePath(QStringLiteral("longo.pdf"));
    writePdf(source, path);
    return path;
}

class PdfFileRefused : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(PdfFileRefused, BeforeAnythingPrints)
{
    QTemporaryDir dir;
    const QString path = GetParam().make(dir);
    const QString out = dir.filePath(QStringLiteral("saida.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out);
    try {
        PdfFilePrinter(GetParam().maxPages).printTo(path, printer);
        FAIL() << "printed";
    } catch (const PdfPrintError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(GetParam().message))) << e.what();
    }
    EXPECT_FALSE(QFile::exists(out) && QFile(out).size() > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pdf, PdfFileRefused,
    ::testing::Values(
        RefusedCase{"AWebPageNamedPdf",
                    [](const QTemporaryDir& d) {
                        return written(d, "boleto.pdf", "<!DOCTYPE html><html><body>%PDF-</body></html>");
                    },
                    50, "não é um PDF"},
        RefusedCase{"AnEmptyFile", [](const QTemporaryDir& d) { return written(d, "vazio.pdf", {}); }, 50,
                    "não é um PDF"},
        RefusedCase{"AMissingFile",
                    [](const QTemporaryDir& d) { return d.filePath(QStringLiteral("nada.pdf")); }, 50,
                    "Não foi possível abrir"},
        RefusedCase{"ADamagedPdf",
                    [](const QTemporaryDir& d) { return written(d, "quebrado.pdf", "%PDF-1.4\n%%EOF"); }, 50,
                    "Não foi possível abrir"},
        RefusedCase{"APasswordProtectedPdf", encryptedPdf, 50, "senha"},
        RefusedCase{"FiveHundredPagesAboveTheCap", longPdf, PdfFilePrinter::kDefaultMaxPages,
                    "tem 500 páginas; o limite para impressão é 50"},
        RefusedCase{"TwoPagesAboveALowerCap", twoPagePdf, 1, "tem 2 páginas; o limite para impressão é 1"}),
    RowName{});

TEST(PdfFilePrinter, AnEmptyOrUnknownPrinterNameIsAnErrorNeverTheDefaultPrinter)
{
    QTemporaryDir dir;
    const QString pdf = twoPagePdf(dir);
    EXPECT_THROW(PdfFilePrinter().print(pdf, QString()), OutputError);
    EXPECT_THROW(PdfFilePrinter().print(pdf, QStringLiteral("  ")), OutputError);
    EXPECT_THROW(PdfFilePrinter().print(pdf, QStringLiteral("Impressora Que Nao Existe 42")), OutputError);
}

} // namespace

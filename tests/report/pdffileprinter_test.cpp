// Printing PDF files from outside: a two-page file with barcodes printed to a
// PDF-writing printer keeps its pages, their sizes and readable barcodes
// (QtPdf renders pages as images, so no text survives); what is not a
// printable PDF, or names no installed printer, is refused with its reason;
// a file that makes the PDF library spin is abandoned at the bound and the
// next file prints; a huge page is drawn within the pixel cap.
#include "report/barcode.h"
#include "report/output.h"
#include "report/pdffileprinter.h"
#include "report_test_support.h"
#include "support/named_rows.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>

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

QString printedThrough(const PdfFilePrinter& pdfPrinter, const QString& source, const QTemporaryDir& dir,
                       const QString& outName = QStringLiteral("impresso.pdf"))
{
    const QString out = dir.filePath(outName);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out);
    pdfPrinter.printTo(source, printer);
    EXPECT_EQ(printer.docName(), QFileInfo(source).fileName());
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

// A PDF file of the given objects (numbered from 1, the first the catalog),
// with a cross-reference table that points at each.
QByteArray pdfOf(const QList<QByteArray>& objects)
{
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// A page tree whose root lists itself among its kids.
QString selfReferencingTree(const QTemporaryDir& dir)
{
    return written(
        dir, "circular.pdf",
        pdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"}));
}

// A page tree 20,000 levels deep over one page.
QString deepTree(const QTemporaryDir& dir)
{
    constexpr int kLevels = 20000;
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    for (int level = 0; level < kLevels; ++level) {
        const int self = level + 2;
        objects << "<< /Type /Pages /Kids [" + QByteArray::number(self + 1) + " 0 R] /Count 1" +
                       (level > 0 ? " /Parent " + QByteArray::number(self - 1) + " 0 R" : QByteArray()) +
                       " >>";
    }
    objects << "<< /Type /Page /Parent " + QByteArray::number(kLevels + 1) +
                   " 0 R /MediaBox [0 0 200 200] >>";
    return written(dir, "profundo.pdf", pdfOf(objects));
}

// One page of 5000 x 5000 points with a black square in its middle.
QString hugePage(const QTemporaryDir& dir)
{
    const QByteArray content = "0 0 0 rg 2000 2000 1000 1000 re f";
    return written(dir, "enorme.pdf",
                   pdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 5000 5000] /Contents 4 0 R >>",
                          "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                              "\nendstream"}));
}

PdfFilePrinter builtRenderer(PdfPrintLimits limits = {})
{
    return PdfFilePrinter(limits, QStringLiteral(ZK_PDF_RENDERER));
}

struct StallCase
{
    const char* name;
    std::function<QString(const QTemporaryDir&)> make;
};

void PrintTo(const StallCase& c, std::ostream* os)
{
    *os << c.name;
}

class PdfFileStall : public ::testing::TestWithParam<StallCase>
{
};

TEST_P(PdfFileStall, IsAbandonedAtTheBoundAndTheNextFilePrints)
{
    QTemporaryDir dir;
    PdfPrintLimits low;
    low.bound = std::chrono::seconds(1);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("saida.pdf")));
    try {
        builtRenderer(low).printTo(GetParam().make(dir), printer);
        FAIL() << "printed";
    } catch (const PdfPrintError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Não foi possível abrir o PDF")))
            << e.what();
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("1 s e foi abandonada"))) << e.what();
    }
    // The rendering process was ended and reaped: no child of ours is left.
    const pid_t left = ::waitpid(-1, nullptr, WNOHANG);
    const int why = errno;
    EXPECT_EQ(left, -1);
    EXPECT_EQ(why, ECHILD);

    const QString out = printedThrough(builtRenderer(), twoPagePdf(dir), dir);
    EXPECT_EQ(pdfPageCount(out), 2);
    EXPECT_EQ(decodeBarcodes(out, 1), QStringList{QStringLiteral("CODE-128:BOLETO-0001")});
}

INSTANTIATE_TEST_SUITE_P(Pdf, PdfFileStall,
                         ::testing::Values(StallCase{"APageTreeThatListsItself", selfReferencingTree},
                                           StallCase{"APageTreeTwentyThousandLevelsDeep", deepTree}),
                         RowName{});

// "WxH" of each image in the PDF file (masks aside), as pdfimages lists them.
QStringList imageSizes(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    EXPECT_TRUE(p.waitForFinished(-1));
    QStringList sizes;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines.mid(2)) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() > 4 && f[2] == QLatin1String("image")) // not its alpha mask
            sizes << f[3] + QLatin1Char('x') + f[4];
    }
    return sizes;
}

TEST(PdfFilePrinter, AHugePageIsDrawnAtAResolutionScaledUnderThePixelCap)
{
    QTemporaryDir dir;
    PdfPrintLimits capped;
    capped.maxPagePixels = 1'000'000;
    const QString out = printedThrough(builtRenderer(capped), hugePage(dir), dir);
    ASSERT_EQ(pdfPageCount(out), 1);
    const QSizeF size = pdfPageSizeMm(out);
    EXPECT_NEAR(size.width(), 5000 * 25.4 / 72, 1);
    EXPECT_NEAR(size.height(), 5000 * 25.4 / 72, 1);
    // 300 dpi would be 20,833 pixels a side; the cap of a million leaves 1000.
    EXPECT_EQ(imageSizes(out), QStringList{QStringLiteral("1000x1000")});
}

struct PixelCase
{
    const char* name;
    QSizeF points;
    double dpi;
    qint64 maxPixels;
    QSize pixels;
};

void PrintTo(const PixelCase& c, std::ostream* os)
{
    *os << c.name;
}

class PdfPagePixels : public ::testing::TestWithParam<PixelCase>
{
};

TEST_P(PdfPagePixels, StayWithinTheCap)
{
    const PixelCase& c = GetParam();
    const QSize got = pdfrender::pagePixels(c.points, c.dpi, c.maxPixels);
    EXPECT_EQ(got, c.pixels);
    EXPECT_LE(qint64(got.width()) * got.height(), c.maxPixels);
}

INSTANTIATE_TEST_SUITE_P(
    Pdf, PdfPagePixels,
    ::testing::Values(
        PixelCase{"A4At300Dpi", {595.28, 841.89}, 300, pdfrender::kDefaultMaxPagePixels, {2480, 3507}},
        PixelCase{"FiveThousandPointsSquareAt300Dpi",
                  {5000, 5000},
                  300,
                  pdfrender::kDefaultMaxPagePixels,
                  {7071, 7071}},
        PixelCase{"AStripKeepsItsShape", {100000, 10}, 300, 1'000'000, {99999, 10}},
        PixelCase{"ASliverKeepsOnePixel", {0.001, 72}, 300, pdfrender::kDefaultMaxPagePixels, {1, 300}},
        PixelCase{"NoSize", {0, 0}, 300, pdfrender::kDefaultMaxPagePixels, {}},
        PixelCase{"ANotANumberSize", {std::nan(""), 10}, 300, pdfrender::kDefaultMaxPagePixels, {}}),
    RowName{});

TEST(PdfFilePrinter, AMissingRendererIsAnErrorThatNamesIt)
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("saida.pdf")));
    try {
        PdfFilePrinter({}, dir.filePath(QStringLiteral("nao-existe"))).printTo(twoPagePdf(dir), printer);
        FAIL() << "printed";
    } catch (const PdfPrintError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("não pôde ser iniciado")))
            << e.what();
    }
}

TEST(PdfFilePrinter, AnEmptyOrUnknownPrinterNameIsAnErrorNeverTheDefaultPrinter)
{
    QTemporaryDir dir;
    const QString pdf = twoPagePdf(dir);
    EXPECT_THROW(PdfFilePrinter().print(pdf, QString()), OutputError);
    EXPECT_THROW(PdfFilePrinter().print(pdf, QStringLiteral("  ")), OutputError);
    EXPECT_THROW(PdfFilePrinter().print(pdf, QStringLiteral("Impressora Que Nao Existe 42")), OutputError);
}

} // namespace

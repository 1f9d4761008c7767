// Printing PDF files from outside: a two-page file with barcodes printed to a
// PDF-writing printer keeps its pages, their sizes and readable barcodes
// (QtPdf renders pages as images, so no text survives); what is not a
// printable PDF, or names no installed printer, is refused with its reason;
// a file that makes the PDF library spin is abandoned at the bound and the
// next file prints; a huge page is drawn within the pixel cap. A file that
// breaks off after its first page (stalls, swells past the memory cap, its
// rendering process killed) or outlasts its bound while printing leaves
// nothing printed.
#include "pdf_fixture.h"
#include "report/barcode.h"
#include "report/output.h"
#include "report/pdffileprinter.h"
#include "report_test_support.h"
#include "support/event_wait.h"
#include "support/named_rows.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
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

QString selfReferencingTree(const QTemporaryDir& dir)
{
    return written(dir, "circular.pdf", pageTreeListingItself());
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

// The printer's output file is not there, or empty: nothing of the job was
// kept.
void expectNothingPrinted(const QString& out)
{
    EXPECT_FALSE(QFile::exists(out) && QFile(out).size() > 0)
        << out.toStdString() << " holds " << pdfPageCount(out) << " pages";
}

void expectNoChildLeft()
{
    const pid_t left = ::waitpid(-1, nullptr, WNOHANG);
    const int why = errno;
    EXPECT_EQ(left, -1);
    EXPECT_EQ(why, ECHILD);
}

struct BrokenOffCase
{
    const char* name;
    QByteArray (*pdf)();
    PdfPrintLimits (*limits)();
    const char* message;
    bool heldWhenSwelling = false; // its rendering process stopped as its page swells
};

void PrintTo(const BrokenOffCase& c, std::ostream* os)
{
    *os << c.name << " (expects \"" << c.message << "\")";
}

class PdfFileBrokenOff : public ::testing::TestWithParam<BrokenOffCase>
{
};

TEST_P(PdfFileBrokenOff, AfterItsFirstPagesPrintsNothingAndTheNextFilePrints)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("saida.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out);
    std::optional<SwellingRendererStopper> stopper;
    if (GetParam().heldWhenSwelling)
        stopper.emplace();
    try {
        builtRenderer(GetParam().limits()).printTo(written(dir, "cobranca.pdf", GetParam().pdf()), printer);
        FAIL() << "printed";
    } catch (const PdfPrintError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(GetParam().message))) << e.what();
    }
    expectNothingPrinted(out);
    expectNoChildLeft();

    const QString next = printedThrough(builtRenderer(), twoPagePdf(dir), dir, QStringLiteral("proximo.pdf"));
    EXPECT_EQ(pdfPageCount(next), 2);
}

INSTANTIATE_TEST_SUITE_P(Pdf, PdfFileBrokenOff,
                         ::testing::Values(
                             // Page 6 never finishes: the bound ends it after five pages went to
                             // the printer. Its process is stopped as it swells, and the cap is
                             // out of its way: only the bound can end it, on any machine.
                             BrokenOffCase{"StallsOnPageSix", [] { return squarePagesPdf(6, 200, {6}); },
                                           [] {
                                               PdfPrintLimits limits;
                                               limits.bound = std::chrono::seconds(3);
                                               limits.maxRendererBytes = kRendererCapOutOfTheWay;
                                               return limits;
                                           },
                                           "3 s e foi abandonada", true},
                             // Page 2 swells until an allocation fails at the cap; the bound is
                             // out of its way, however slowly the page swells.
                             BrokenOffCase{"SwellsPastTheMemoryCapOnPageTwo",
                                           [] { return squarePagesPdf(2, 200, {2}); },
                                           [] {
                                               PdfPrintLimits limits;
                                               limits.bound = kEventWait;
                                               limits.maxRendererBytes = 64 << 20;
                                               return limits;
                                           },
                                           "a página 2 pede mais memória que o limite de 64 MB"}),
                         RowName{});

TEST(PdfFilePrinter, AFileOfExactlyTheMostPagesAllowedPrints)
{
    QTemporaryDir dir;
    const QString out = printedThrough(PdfFilePrinter(2), twoPagePdf(dir), dir);
    EXPECT_EQ(pdfPageCount(out), 2);
}

// A rendering process played by a shell script, which writes what a real
// one could be made to by a file, or by the system ending it.
QString scriptedRenderer(const QTemporaryDir& dir, const char* body)
{
    const QString path = dir.filePath(QStringLiteral("renderer.sh"));
    // page <index> <width px> <height px> <bytes per line> <bytes sent>
    written(dir, "renderer.sh",
            QByteArray("#!/bin/sh\n"
                       "page() { printf 'PAGE %s 72 72 %s %s 4 %s\\n' \"$1\" \"$2\" \"$3\" \"$4\";"
                       " head -c \"$5\" /dev/zero 2>/dev/null; }\n") +
                body + "\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

struct ScriptedCase
{
    const char* name;
    const char* script;
    int pages;           // printed, when it prints
    const char* message; // else the refusal's
};

void PrintTo(const ScriptedCase& c, std::ostream* os)
{
    *os << c.name << ":\n" << c.script;
}

class PdfRendererOutput : public ::testing::TestWithParam<ScriptedCase>
{
};

// Pages of 10 x 10 pixels (400 bytes) under a cap of 100 pixels a page.
TEST_P(PdfRendererOutput, IsCheckedBeforeAnythingOfTheFilePrints)
{
    QTemporaryDir dir;
    PdfPrintLimits limits;
    limits.maxPagePixels = 100;
    const QString out = dir.filePath(QStringLiteral("saida.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out);
    const PdfFilePrinter pdfPrinter(limits, scriptedRenderer(dir, GetParam().script));
    try {
        pdfPrinter.printTo(twoPagePdf(dir), printer);
        EXPECT_EQ(GetParam().message, nullptr) << "printed";
        EXPECT_EQ(pdfPageCount(out), GetParam().pages);
    } catch (const PdfPrintError& e) {
        ASSERT_NE(GetParam().message, nullptr) << e.what();
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(GetParam().message))) << e.what();
        expectNothingPrinted(out);
    }
    expectNoChildLeft();
}

INSTANTIATE_TEST_SUITE_P(
    Pdf, PdfRendererOutput,
    ::testing::Values(
        ScriptedCase{"TwoPagesAtThePixelCap", "echo 'ZKPDF 0 2'; page 0 10 10 40 400; page 1 10 10 40 400", 2,
                     nullptr},
        ScriptedCase{"APageOverThePixelCap", "echo 'ZKPDF 0 1'; page 0 11 10 44 440", 0,
                     "Não foi possível desenhar a página 1"},
        ScriptedCase{"BytesPerLineOtherThanTheImages", "echo 'ZKPDF 0 1'; page 0 10 10 44 440", 0,
                     "Não foi possível desenhar a página 1"},
        ScriptedCase{"KilledInTheMiddleOfItsSecondPage",
                     "echo 'ZKPDF 0 2'; page 0 10 10 40 400; page 1 10 10 40 200; kill -KILL $$", 0,
                     "Não foi possível desenhar a página 2"},
        ScriptedCase{"EndsBeforeItsLastPage", "echo 'ZKPDF 0 3'; page 0 10 10 40 400; page 1 10 10 40 400", 0,
                     "Não foi possível desenhar a página 3"}),
    RowName{});

// A PDF-writing printer that takes ten seconds of the test's clock to start
// each page after the first, as a printer fed pages of 200 inches does.
class SlowPrinter : public QPrinter
{
public:
    SlowPrinter(TestSteadyClock& clock, const QString& out)
        : QPrinter(QPrinter::HighResolution), clock_(clock)
    {
        setOutputFormat(QPrinter::PdfFormat);
        setOutputFileName(out);
    }
    bool newPage() override
    {
        clock_.advance(std::chrono::seconds(10));
        return QPrinter::newPage();
    }

private:
    TestSteadyClock& clock_;
};

struct SlowPrintCase
{
    const char* name;
    int pages;
    std::optional<std::chrono::seconds> chargesLeft; // the deadline of the files printed with it
    const char* message;                             // null when it prints
};

void PrintTo(const SlowPrintCase& c, std::ostream* os)
{
    *os << c.name;
}

class PdfFileOnASlowPrinter : public ::testing::TestWithParam<SlowPrintCase>
{
};

// Pages of 14,400 points (200 inches) a side, drawn small (the pixel cap is
// low) so that only the printer's time counts, under the two minutes of a
// file.
TEST_P(PdfFileOnASlowPrinter, CountsThePrintingTimeInTheBound)
{
    QTemporaryDir dir;
    TestSteadyClock clock;
    PdfPrintLimits limits;
    limits.maxPagePixels = 10'000;
    limits.clock = clock.function();
    const QString out = dir.filePath(QStringLiteral("saida.pdf"));
    SlowPrinter printer(clock, out);
    const QString pdf = written(dir, "enorme.pdf", squarePagesPdf(GetParam().pages, 14'400));
    std::optional<SteadyTime> until;
    if (GetParam().chargesLeft)
        until = clock.now() + *GetParam().chargesLeft;
    try {
        builtRenderer(limits).printTo(pdf, printer, until);
        EXPECT_EQ(GetParam().message, nullptr) << "printed";
        EXPECT_EQ(pdfPageCount(out), GetParam().pages);
    } catch (const PdfPrintError& e) {
        ASSERT_NE(GetParam().message, nullptr) << e.what();
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(GetParam().message))) << e.what();
        expectNothingPrinted(out);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pdf, PdfFileOnASlowPrinter,
    ::testing::Values(
        SlowPrintCase{"FiftyPagesOutlastTheFilesBound", 50, std::nullopt, "120 s e foi abandonada"},
        SlowPrintCase{"TwelvePagesEndWithinIt", 12, std::nullopt, nullptr},
        // The thirteenth page's start takes the file to its bound
        // after its last read: nothing may print then either.
        SlowPrintCase{"ThirteenPagesReachItAsTheLastIsPrinted", 13, std::nullopt, "120 s e foi abandonada"},
        SlowPrintCase{"ThreePagesReachWhatIsLeftAsTheLastIsPrinted", 3, std::chrono::seconds(20),
                      "o tempo das cobranças se esgotou"},
        SlowPrintCase{"FivePagesOutlastWhatIsLeftForTheCharges", 5, std::chrono::seconds(30),
                      "o tempo das cobranças se esgotou"}),
    RowName{});

QString executable(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

TEST(PdfRenderProcess, ReadsEndAtTheDeadlineOnItsClockWhateverTheOutputStillHolds)
{
    TestSteadyClock clock;
    PdfRenderProcess process(executable("seq"), {QStringLiteral("1000000")},
                             clock.now() + std::chrono::seconds(5), clock.function());
    EXPECT_EQ(process.readLine(), "1");
    // The time between reads counts as much as the time spent waiting.
    clock.advance(std::chrono::milliseconds(4999));
    EXPECT_EQ(process.readLine(), "2");
    EXPECT_FALSE(process.timedOut());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(process.readLine(), QByteArray());
    EXPECT_TRUE(process.timedOut());
    char byte = 0;
    EXPECT_FALSE(process.readExactly(&byte, 1));
}

} // namespace

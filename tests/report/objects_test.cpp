// Barcodes decoded back from the rendered page, embedded pictures, lines and
// shapes checked on a rendered image.
#include "report/output.h"
#include "report/report.h"
#include "report_test_support.h"
#include "support/named_rows.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zk::report;
using namespace zk::test;

namespace {

// Sizes and positions are given in mm and converted by px. The code is written as a quoted literal
// expression, and cls chooses between the 1D and 2D object classes.
QString barcodeObject(const QString& type, const QString& data, double w = 60, double h = 25,
                      const QString& cls = QStringLiteral("TfrxBarCodeView"))
{
    return QStringLiteral("<%1 Name=\"B\" Left=\"%2\" Top=\"%3\" Width=\"%4\" Height=\"%5\" BarType=\"%6\" "
                          "Expression=\"'%7'\" Font.Name=\"Arial\" Font.Height=\"-11\"/>")
        .arg(cls, px(10), px(10), px(w), px(h), type, data);
}

QByteArray onePage(const QString& objects)
{
    // A 90 mm report title on a 100 x 100 mm page with no margins, so object coordinates in mm are
    // page coordinates.
    return templateWithBands(
        QStringLiteral("<TfrxReportTitle Name=\"T\" Height=\"%1\">%2</TfrxReportTitle>").arg(px(90), objects),
        QStringLiteral(
            "PaperWidth=\"100\" PaperHeight=\"100\" LeftMargin=\"0\" TopMargin=\"0\" RightMargin=\"0\" "
            "BottomMargin=\"0\""));
}

struct BarcodeCase
{
    const char* name;
    const char* barType;
    const char* data;
    const char* decoded; // as zbarimg prints it
    // Marks the QR case, which needs the 2D class and a 40 x 40 square.
    bool twoDimensional = false;
};

void PrintTo(const BarcodeCase& c, std::ostream* os)
{
    *os << c.barType << " '" << c.data << "' -> " << c.decoded;
}

class Barcodes : public ::testing::TestWithParam<BarcodeCase>
{
};

TEST_P(Barcodes, DecodeFromTheRenderedPage)
{
    const auto& c = GetParam();
    QTemporaryDir dir;
    Report report;
    // The printed page is decoded back, so every symbology must yield exactly the one code with
    // the text expected.
    report.loadFromBytes(onePage(c.twoDimensional
                                     ? barcodeObject(QLatin1String(c.barType), QLatin1String(c.data), 40, 40,
                                                     QStringLiteral("TfrxBarcode2DView"))
                                     : barcodeObject(QLatin1String(c.barType), QLatin1String(c.data))));
    report.exportPdf(dir.filePath(QStringLiteral("b.pdf")));
    // A valid code must draw without any diagnostic note.
    EXPECT_TRUE(report.diagnostics().notes().isEmpty())
        << report.diagnostics().notes().join('\n').toStdString();
    EXPECT_EQ(decodeBarcodes(dir.filePath(QStringLiteral("b.pdf"))),
              QStringList{QString::fromUtf8(c.decoded)});
}

// UPC-A is expected back as EAN-13 with a leading zero, and Code128C carries a 44-digit numeric
// string.
INSTANTIATE_TEST_SUITE_P(
    Symbologies, Barcodes,
    ::testing::Values(BarcodeCase{"Ean13", "bcCodeEAN13", "7891234567895", "EAN-13:7891234567895"},
                      BarcodeCase{"Ean8", "bcCodeEAN8", "96385074", "EAN-8:96385074"},
                      BarcodeCase{"UpcA", "bcCodeUPC_A", "036000291452", "EAN-13:0036000291452"},
                      BarcodeCase{"Code128", "bcCode128", "PED-2024/0001", "CODE-128:PED-2024/0001"},
                      BarcodeCase{"Code128C", "bcCode128C", "35240112345678000195550010000012341000012345",
                                  "CODE-128:35240112345678000195550010000012341000012345"},
                      BarcodeCase{"Code39", "bcCode39", "ABC-123", "CODE-39:ABC-123"},
                      BarcodeCase{"Interleaved2Of5", "bcCode2_5interleaved", "12345670", "I2/5:12345670"},
                      BarcodeCase{"QrCode", "bcCodeQR", "https://loja.exemplo/v/123",
                                  "QR-Code:https://loja.exemplo/v/123", true}),
    RowName{});

TEST(BarcodeObjects, AnInvalidCodeOrUnknownTypeDrawsABoxWithTheTextAndIsNoted)
{
    QTemporaryDir dir;
    Report report;
    // The second object is moved down to 50 mm so the two fallback boxes do not overlap. Both the
    // bad check digit and the unknown type must leave their text in the PDF and a note naming
    // them.
    report.loadFromBytes(
        onePage(barcodeObject(QStringLiteral("bcCodeEAN13"), QStringLiteral("7891234567890")) +
                barcodeObject(QStringLiteral("bcCodeMaxiCode"), QStringLiteral("XYZ"))
                    .replace(QStringLiteral("Top=\"") + px(10), QStringLiteral("Top=\"") + px(50))));
    report.exportPdf(dir.filePath(QStringLiteral("bad.pdf")));
    const QString text = pdfText(dir.filePath(QStringLiteral("bad.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("7891234567890")));
    EXPECT_TRUE(text.contains(QStringLiteral("XYZ")));
    EXPECT_TRUE(report.diagnostics().contains(QStringLiteral("bcCodeMaxiCode")));
    EXPECT_TRUE(report.diagnostics().contains(QStringLiteral("bcCodeEAN13")));
}

// Picture data appears in the template as upper-case hex text.
QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray png(QColor colour, int w = 20, int h = 20)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return out;
}

// Each picture is a 20 x 20 mm square with aspect ratio off, so its fill covers the whole box.
QString picture(const QString& name, double left, double top, const QString& propData,
                const QString& extra = {})
{
    return QStringLiteral("<TfrxPictureView Name=\"%1\" Left=\"%2\" Top=\"%3\" Width=\"%4\" Height=\"%4\" "
                          "KeepAspectRatio=\"False\" Picture.PropData=\"%5\" %6/>")
        .arg(name, px(left), px(top), px(20), propData, extra);
}

QColor pixelAtMm(const QImage& img, double xMm, double yMm)
{
    // k is pixels per mm on the 100 mm wide page, which makes the checks independent of the render
    // resolution.
    const double k = img.width() / 100.0;
    return img.pixelColor(static_cast<int>(xMm * k), static_cast<int>(yMm * k));
}

TEST(Pictures, EmbeddedRasterAndSvgPicturesAreDrawnWhereTheyBelong)
{
    // A PNG stored after its class name, as the template format writes it.
    const QByteArray className = QByteArray("\x09TPngImage", 10);
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                           "<rect width=\"10\" height=\"10\" fill=\"#0000ff\"/></svg>";
    // Data with no class name in front must be drawn too, and the expected colour shows which
    // picture landed where.
    const QByteArray jpegLike = png(Qt::green);
    const QString objects =
        picture(QStringLiteral("Png"), 5, 5, hex(className + png(Qt::red))) +
        picture(QStringLiteral("Svg"), 40, 5, hex(QByteArray("\x0bTSvgGraphic") + svg)) +
        picture(QStringLiteral("Plain"), 70, 5, hex(jpegLike)) +
        QStringLiteral("<TfrxLineView Name=\"L\" Left=\"%1\" Top=\"%2\" Width=\"%3\" Height=\"0\" "
                       "Frame.Width=\"8\"/>")
            .arg(px(5), px(50), px(90)) +
        QStringLiteral("<TfrxShapeView Name=\"S\" Left=\"%1\" Top=\"%2\" Width=\"%3\" Height=\"%3\" "
                       "Shape=\"skEllipse\" Color=\"255\"/>")
            .arg(px(40), px(60), px(20));
    Report report;
    report.loadFromBytes(onePage(objects));
    const auto prepared = report.prepare();
    ASSERT_EQ(prepared.pages.size(), 1u);
    // The pictures span 5..25, 40..60 and 70..90 mm across and 5..25 mm down, so x = 15, 50 and 80
    // at y = 15 are their centres.
    const QImage img = renderPageImage(prepared.pages[0], 100);
    EXPECT_EQ(pixelAtMm(img, 15, 15), QColor(Qt::red));
    EXPECT_EQ(pixelAtMm(img, 50, 15), QColor(Qt::blue));
    EXPECT_EQ(pixelAtMm(img, 80, 15), QColor(Qt::green));
    // The line runs along y = 50 from 5 to 95 mm, with a frame width of 8.
    EXPECT_LT(pixelAtMm(img, 50, 50).lightness(), 60);    // the line
    EXPECT_EQ(pixelAtMm(img, 50, 70), QColor(Qt::red));   // the ellipse's fill (0x0000FF is red)
    // The ellipse's box spans 40..60 by 60..80 mm; (50, 70) is its centre, and (41, 61) is a
    // corner inside the box but outside the curve.
    EXPECT_EQ(pixelAtMm(img, 41, 61), QColor(Qt::white)); // outside the ellipse, inside its box
    EXPECT_TRUE(report.diagnostics().notes().isEmpty())
        << report.diagnostics().notes().join('\n').toStdString();
}

// An 8 x 8 fill in the given Qt image format, used as the picture's payload.
QByteArray encoded(const QColor& colour, const char* format)
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return out;
}

// The template format keeps a bitmap behind a 32-bit little-endian size.
QByteArray withSize(const QByteArray& bytes)
{
    // The count is written lowest byte first; for example, 70 bytes become 46 00 00 00.
    QByteArray out(4, '\0');
    const auto n = static_cast<quint32>(bytes.size());
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return out + bytes;
}

struct RasterCase
{
    const char* name;
    QByteArray stored; // the picture data as the template holds it
};

void PrintTo(const RasterCase& c, std::ostream* os)
{
    *os << c.name << " picture of " << c.stored.size() << " bytes";
}

class RasterFormats : public ::testing::TestWithParam<RasterCase>
{
};

TEST_P(RasterFormats, AreDrawnFromTheirEmbeddedData)
{
    Report report;
    report.loadFromBytes(onePage(picture(QStringLiteral("Foto"), 10, 10, hex(GetParam().stored))));
    const auto prepared = report.prepare();
    ASSERT_EQ(prepared.pages.size(), 1u);
    // The picture spans 10..30 mm, so (20, 20) is its centre. The loose thresholds allow for lossy
    // JPEG colours.
    const QColor c = pixelAtMm(renderPageImage(prepared.pages[0], 100), 20, 20);
    EXPECT_GT(c.red(), 200) << GetParam().name;
    EXPECT_LT(c.green(), 60) << GetParam().name;
    EXPECT_LT(c.blue(), 60) << GetParam().name;
    EXPECT_TRUE(report.diagnostics().notes().isEmpty())
        << report.diagnostics().notes().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, RasterFormats,
    ::testing::Values(RasterCase{"Png", QByteArray("\x09TPngImage", 10) + encoded(Qt::red, "PNG")},
                      RasterCase{"Jpeg", QByteArray("\x0aTJPEGImage", 11) + encoded(Qt::red, "JPG")},
                      RasterCase{"Bmp", QByteArray("\x07TBitmap", 8) + withSize(encoded(Qt::red, "BMP"))},
                      // A 1 x 1 red GIF written by hand: Qt reads GIF but cannot write it.
                      RasterCase{"Gif",
                                 QByteArray("\x09TGIFImage", 10) +
                                     QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00"
                                                "\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
                                                "D\x01\x00;",
                                                35)}),
    RowName{});

TEST(Pictures, LinkedPicturesAndSvgWithLinksAreNotRead)
{
    // The SVG's image points at a local file, and the second picture names a file through
    // FileLink. Neither may produce an ImageItem, and each must leave a note.
    const QByteArray svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
        "<image xlink:href=\"file:///etc/hostname\" width=\"10\" height=\"10\"/></svg>";
    Report report;
    report.loadFromBytes(onePage(
        picture(QStringLiteral("Svg"), 5, 5, hex(svg)) +
        picture(QStringLiteral("Arquivo"), 40, 5, QString(), QStringLiteral("FileLink=\"/etc/hostname\""))));
    const auto prepared = report.prepare();
    for (const auto& item : prepared.pages.at(0).items)
        EXPECT_FALSE(std::holds_alternative<ImageItem>(item));
    EXPECT_TRUE(report.diagnostics().contains(QStringLiteral("SVG com link")));
    EXPECT_TRUE(report.diagnostics().contains(QStringLiteral("FileLink")));
}

TEST(Pictures, MetafilesAreSkippedAndNoted)
{
    Report report;
    // The metafile data is not drawn; the note must name the object.
    report.loadFromBytes(onePage(
        picture(QStringLiteral("Emf"), 5, 5, hex(QByteArray("\x0cTMetafile") + QByteArray(40, '\x01')))));
    report.prepare();
    EXPECT_TRUE(report.diagnostics().contains(QStringLiteral("Emf")));
}

} // namespace

namespace {

// Levels of groups, each drawing the one before twice: 2^levels rectangles.
QByteArray doublingSvg(int levels)
{
    // With 10 levels the result is 1,024 rectangles; with 26 it is 67,108,864, from a file of a
    // few kilobytes.
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                     "width=\"10\" height=\"10\"><defs><g id=\"l0\"><rect width=\"1\" height=\"1\"/></g>";
    for (int i = 1; i <= levels; ++i)
        svg += QStringLiteral("<g id=\"l%1\"><use xlink:href=\"#l%2\"/><use href=\"#l%2\" x=\"0.1\"/></g>")
                   .arg(i)
                   .arg(i - 1)
                   .toUtf8();
    return svg + QStringLiteral("</defs><use xlink:href=\"#l%1\"/></svg>").arg(levels).toUtf8();
}

struct SvgCase
{
    const char* name;
    QByteArray svg;
    bool drawn;
};

void PrintTo(const SvgCase& c, std::ostream* os)
{
    *os << c.name << ": " << c.svg.size() << " bytes, " << (c.drawn ? "drawn" : "left out");
}

class SvgBounds : public ::testing::TestWithParam<SvgCase>
{
};

TEST_P(SvgBounds, AnSvgThatExpandsPastTheBoundIsLeftOutWithANote)
{
    Report report;
    report.loadFromBytes(onePage(picture(QStringLiteral("Logo"), 5, 5, hex(GetParam().svg))));
    const auto prepared = report.prepare();
    // Any ImageItem on the page counts as the SVG having been drawn.
    bool drawn = false;
    for (const auto& item : prepared.pages.at(0).items)
        drawn = drawn || std::holds_alternative<ImageItem>(item);
    EXPECT_EQ(drawn, GetParam().drawn);
    // The note must appear exactly when the picture is left out, and it names the object.
    EXPECT_EQ(report.diagnostics().contains(QStringLiteral("SVG complexa demais ignorada: Logo")),
              !GetParam().drawn)
        << report.diagnostics().notes().join('\n').toStdString();
}

QByteArray svgNested(int depth)
{
    // depth nested groups around a single rectangle, which tests depth alone with no growth in the
    // number of shapes.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">" +
           QByteArray("<g>").repeated(depth) + "<rect width=\"1\" height=\"1\"/>" +
           QByteArray("</g>").repeated(depth) + "</svg>";
}

// A use that refers to its own enclosing group never ends, so it is refused like the deep cases.
INSTANTIATE_TEST_SUITE_P(
    Pictures, SvgBounds,
    ::testing::Values(SvgCase{"TenDoublingsAreDrawn", doublingSvg(10), true},
                      SvgCase{"TwentySixDoublingsAreLeftOut", doublingSvg(26), false},
                      SvgCase{"AUseCycleIsLeftOut",
                              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                              "<g id=\"a\"><rect width=\"1\" height=\"1\"/><use href=\"#a\"/></g></svg>",
                              false},
                      SvgCase{"GroupsNestedFortyThousandDeepAreLeftOut", svgNested(40000), false},
                      SvgCase{"GroupsNestedAFewDeepAreDrawn", svgNested(20), true}),
    RowName{});

TEST(Pictures, TheDoublingSvgOfTheBoundTestIsSmall)
{
    // The case that took a minute per label: 26 levels in a few kilobytes.
    EXPECT_LT(doublingSvg(26).size(), 7 * 1024);
}

} // namespace

namespace {

// Dark pixels inside a rectangle given in mm, on a 100 mm wide page image.
int darkPixels(const QImage& img, const QRectF& mm)
{
    // At 200 dpi k is about 7.87 pixels per mm. Both ranges are half-open, and a pixel counts as
    // dark when its grey value is below 128.
    const double k = img.width() / 100.0;
    int dark = 0;
    for (int y = static_cast<int>(mm.top() * k); y < static_cast<int>(mm.bottom() * k); ++y)
        for (int x = static_cast<int>(mm.left() * k); x < static_cast<int>(mm.right() * k); ++x)
            dark += qGray(img.pixel(x, y)) < 128;
    return dark;
}

TEST(Texts, TextThatOverflowsItsBoxIsCutAtTheBox)
{
    Report report;
    // The bold text repeated eight times far exceeds the 30 x 6 mm box that starts at (10, 10).
    report.loadFromBytes(onePage(memo(QStringLiteral("Longo"), 10, 10, 30, 6,
                                      QStringLiteral("muitas palavras que não cabem ").repeated(8),
                                      QStringLiteral("Font.Bold=\"True\""))));
    const QImage img = renderPageImage(report.prepare().pages.at(0), 200);
    EXPECT_GT(darkPixels(img, QRectF(10, 10, 30, 6)), 0);
    // The checked areas start 0.2 mm below and to the right of the box edges at 16 and 40 mm, so
    // nothing drawn may spill past the box.
    EXPECT_EQ(darkPixels(img, QRectF(0, 16.2, 100, 30)), 0);
    EXPECT_EQ(darkPixels(img, QRectF(40.2, 0, 50, 50)), 0);
}

} // namespace

// Reading templates: what fails to load, what is ignored and noted, and a
// save that changes nothing but the edited parts.
#include "core/base/errorsink.h"
#include "report/report.h"
#include "report/templatedocument.h"
#include "report_test_support.h"
#include "support/named_rows.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace zk::report;
using namespace zk::test;

namespace {

// One file's bytes that must not load as a template, with a name that labels the case in test
// output.
struct NotATemplate
{
    const char* name;
    QByteArray bytes;
};

// Prints a case as its name and at most the first 120 characters of its space-separated hex dump,
// so binary or 40000-deep inputs don't flood failure messages.
void PrintTo(const NotATemplate& c, std::ostream* os)
{
    *os << c.name << ": " << c.bytes.toHex(' ').left(120).toStdString();
}

// A report page holding a chain of elements nested this deep.
QByteArray nested(int depth)
{
    // nested(d) puts d elements under the page, so the deepest chain is d + 2 elements once
    // TfrxReport and TfrxReportPage are counted. That makes nested(kMaxElementDepth) two levels
    // deeper than the kMaxElementDepth - 2 case that must load.
    return "<TfrxReport><TfrxReportPage Name=\"P\">" + QByteArray("<a>").repeated(depth) +
           QByteArray("</a>").repeated(depth) + "</TfrxReportPage></TfrxReport>";
}

class NotATemplateCase : public ::testing::TestWithParam<NotATemplate>
{
};

// The report first holds the built-in label, whose page is 100 mm wide. After the failed load it
// must still be loaded with that same page, so a failure neither clears nor half-replaces the
// template held before.
TEST_P(NotATemplateCase, FailsToLoadAndKeepsTheTemplateHeldBefore)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("modelo.fr3"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(GetParam().bytes);
    f.close();

    Report report;
    report.loadBuiltIn(BuiltInTemplate::DefaultLabel);
    EXPECT_THROW(report.loadFromFile(path), TemplateError);
    ASSERT_TRUE(report.isLoaded());
    EXPECT_EQ(report.document()->model().pages.front().paperWidthMm, 100.0);
}

// The rows cover text that is not a template, XML with another root, a report with only a dialog
// page, a short binary header, and nesting past the depth bound. The nesting comes both plain and
// gzip-compressed, so the bound also holds after inflation.
INSTANTIATE_TEST_SUITE_P(
    Files, NotATemplateCase,
    ::testing::Values(NotATemplate{"Html", "<html><body>404 Not Found</body></html"},
                      NotATemplate{"Json", "{\"erro\": \"nao encontrado\"}"}, NotATemplate{"Empty", ""},
                      NotATemplate{"OtherRoot", "<?xml version=\"1.0\"?><Relatorio><Pagina/></Relatorio>"},
                      NotATemplate{"NoPage", "<TfrxReport><TfrxDialogPage Name=\"D\"/></TfrxReport>"},
                      NotATemplate{"Binary", QByteArray("\x1f\x8b\x08\x00\x00\x00", 6)},
                      NotATemplate{"NestedFortyThousandDeep", nested(40000)},
                      NotATemplate{"NestedFortyThousandDeepCompressed",
                                   deflateAs(nested(40000), Compression::Gzip)},
                      NotATemplate{"NestedJustPastTheBound", nested(TemplateDocument::kMaxElementDepth)}),
    RowName{});

// Every error-log entry is kept as "label: message", so the expected notes can name the file's
// label; the middle argument is ignored.
TEST(TemplateDocument, AFilesIgnoredPartsAreLoggedOnceHoweverOftenItIsReadAndAgainWhenStoredAnew)
{
    QStringList logged;
    zk::setErrorSink(
        [&](const QString& m, const QString&, const QString& label) { logged << label + ": " + m; });
    // An event attribute and a script are the two parts the reader ignores and notes; they are the
    // two notes counted below.
    const QByteArray xml = templateWithBands(
        QStringLiteral(
            "<TfrxMasterData Name=\"M\" Height=\"%1\" RowCount=\"1\" OnBeforePrint=\"MOnBeforePrint\">"
            "%2</TfrxMasterData>")
            .arg(px(10), memo(QStringLiteral("A"), 0, 0, 50, 5, QStringLiteral("Venda"))),
        QStringLiteral("PaperWidth=\"100\" PaperHeight=\"60\""),
        QStringLiteral("ScriptText.Text=\"begin&#13;&#10;  ShowMessage('x');&#13;&#10;end.\""));
    QTemporaryDir dir;
    // Truncate makes a later store replace the old bytes. The QFile closes when the lambda
    // returns, so the bytes are on disk before the next print reads them.
    auto store = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    // Each automatic print reads its template again.
    auto print = [&](const QString& name) {
        // A fresh Report each time, so logging only once cannot rest on anything kept in the
        // Report object itself.
        Report report;
        report.loadFromFile(dir.filePath(name));
        report.exportPdf(dir.filePath(QStringLiteral("out.pdf")));
    };
    const QStringList notes = {
        QStringLiteral("Relatorio\\venda.fr3: Evento ignorado: OnBeforePrint"),
        QStringLiteral("Relatorio\\venda.fr3: Script do modelo ignorado (scripts não são "
                       "executados).")};
    auto times = [&](const QString& note) {
        return logged.count(note);
    };

    store(QStringLiteral("venda.fr3"), xml);
    // Three loads of the same bytes under one name log each of the two notes once, two entries in
    // all.
    for (int i = 0; i < 3; ++i)
        print(QStringLiteral("venda.fr3"));
    EXPECT_EQ(logged.size(), 2) << logged.join('\n').toStdString();
    for (const QString& note : notes)
        EXPECT_EQ(times(note), 1) << note.toStdString();

    // Another file is another template, though it holds the same.
    store(QStringLiteral("pedido.fr3"), xml);
    // pedido.fr3, with identical bytes, logs its own two notes (4 in all), while rereading
    // venda.fr3 adds none. Being logged once therefore depends on the file as well as its content.
    print(QStringLiteral("pedido.fr3"));
    print(QStringLiteral("venda.fr3"));
    EXPECT_EQ(logged.size(), 4) << logged.join('\n').toStdString();

    // The template stored anew, changed: said again, once.
    store(QStringLiteral("venda.fr3"), xml + "\n");
    print(QStringLiteral("venda.fr3"));
    print(QStringLiteral("venda.fr3"));
    // Clears the sink so no later log call writes into this test's captured list.
    zk::setErrorSink({});
    EXPECT_EQ(logged.size(), 6) << logged.join('\n').toStdString();
    for (const QString& note : notes)
        EXPECT_EQ(times(note), 2) << note.toStdString();
}

TEST(TemplateDocument, NestingUpToTheBoundStillLoads)
{
    Report report;
    // Two below the bound: with the report and page elements, the deepest chain is exactly
    // kMaxElementDepth elements long.
    EXPECT_NO_THROW(report.loadFromBytes(nested(TemplateDocument::kMaxElementDepth - 2)));
}

TEST(TemplateDocument, MissingFileIsAnError)
{
    Report report;
    // With nothing loaded before, a missing file throws and leaves the report unloaded.
    EXPECT_THROW(report.loadFromFile(QStringLiteral("/nao/existe/modelo.fr3")), TemplateError);
    EXPECT_FALSE(report.isLoaded());
}

TEST(TemplateDocument, LoadsWhatItCanAndNotesScriptsEventsLinksAndUnsupportedObjectsOnce)
{
    QStringList logged;
    zk::setErrorSink([&](const QString& m, const QString&, const QString&) { logged.append(m); });
    // One band holding everything the reader only notes: a two-row count, an event, a subreport, a
    // chart, a picture with FileLink and a memo with URL. Memo A uses [Line] and memo B a
    // bracketed name the reader does not know.
    const QString bands =
        QStringLiteral(
            "<TfrxMasterData Name=\"M\" Height=\"%1\" RowCount=\"2\" OnBeforePrint=\"MOnBeforePrint\">"
            "%2%3"
            "<TfrxSubreport Name=\"Sub\" Page=\"Page2\"/>"
            "<TfrxChartView Name=\"Chart\"/>"
            "<TfrxPictureView Name=\"Logo\" Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\" "
            "FileLink=\"/etc/passwd\"/>"
            "<TfrxMemoView Name=\"Link\" Left=\"300\" Top=\"0\" Width=\"10\" Height=\"10\" "
            "URL=\"http://example.invalid/\" Text=\"x\"/>"
            "</TfrxMasterData>")
            .arg(px(10), memo(QStringLiteral("A"), 0, 0, 50, 5, QStringLiteral("Linha [Line]")),
                 memo(QStringLiteral("B"), 0, 5, 50, 5, QStringLiteral("[Desconhecida] fim")));
    const QByteArray xml = templateWithBands(
        bands, QStringLiteral("PaperWidth=\"100\" PaperHeight=\"60\""),
        QStringLiteral("ScriptText.Text=\"begin&#13;&#10;  ShowMessage('x');&#13;&#10;end.\""));
    Report report;
    report.loadFromBytes(xml, QStringLiteral("teste"));
    QTemporaryDir dir;
    // Two separate exports, so noting only once is checked across renders and not just within one.
    report.exportPdf(dir.filePath(QStringLiteral("out.pdf")));
    report.exportPdf(dir.filePath(QStringLiteral("out2.pdf")));
    zk::setErrorSink({});

    // Each part named in the band must show up among the report's diagnostics.
    const auto& d = report.diagnostics();
    EXPECT_TRUE(d.contains(QStringLiteral("Script")));
    EXPECT_TRUE(d.contains(QStringLiteral("OnBeforePrint")));
    EXPECT_TRUE(d.contains(QStringLiteral("Sub-relatório")));
    EXPECT_TRUE(d.contains(QStringLiteral("Gráfico")));
    EXPECT_TRUE(d.contains(QStringLiteral("FileLink")));
    EXPECT_TRUE(d.contains(QStringLiteral("URL")));
    EXPECT_TRUE(d.contains(QStringLiteral("Desconhecida")));
    // Every note reached the error log exactly once, despite two renders of two rows.
    EXPECT_EQ(logged.size(), d.notes().size());
    // A note about an object is logged as "object name: message", here memo B's unknown name.
    EXPECT_EQ(logged.count(QStringLiteral("B: Nome desconhecido: Desconhecida")), 1)
        << logged.join('\n').toStdString();

    const QString text = pdfText(dir.filePath(QStringLiteral("out.pdf")));
    // [Line] prints as the row number, 1 and 2 for the two rows. Memo B's unknown name still
    // leaves its other text, "fim", printed.
    EXPECT_TRUE(text.contains(QStringLiteral("Linha 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Linha 2")));
    EXPECT_TRUE(text.contains(QStringLiteral("fim")));
}

TEST(TemplateDocument, SavingWritesBackTheSameDocumentWithOnlyTheEditChanged)
{
    // The built-in label loaded and written back without edits must give the same bytes, not a
    // reformatted copy.
    const QByteArray original = builtInTemplateBytes(BuiltInTemplate::DefaultLabel);
    Diagnostics diag;
    auto doc = TemplateDocument::fromBytes(original, diag);
    EXPECT_EQ(doc->toBytes(), original);

    // Unknown content survives a save untouched.
    QByteArray withExtras = original;
    // Adds a comment, an element of a type the reader has no support for, and an unknown attribute
    // holding an escaped line break.
    withExtras.replace("<Style/>",
                       "<Style/>\n  <!-- nota -->\n  <TfrxFutureThing A=\"1\">x</TfrxFutureThing>");
    withExtras.replace("Text=\"R$:\"", "Text=\"R$:\" Memo.Extra=\"linha1&#13;&#10;linha2\"");
    auto extras = TemplateDocument::fromBytes(withExtras, diag);
    QByteArray saved = extras->toBytes();
    EXPECT_TRUE(saved.contains("<!-- nota -->"));
    EXPECT_TRUE(saved.contains("<TfrxFutureThing A=\"1\">x</TfrxFutureThing>"));
    // The unknown attribute may come back as character references or as raw CR LF; either form
    // keeps the two lines.
    EXPECT_TRUE(saved.contains("linha1&#13;&#10;linha2") || saved.contains("linha1\r\nlinha2"))
        << saved.toStdString();

    // An edit in place changes that attribute and nothing else.
    auto memoNode = doc->model().pages[0].bands[0].objects[1].node;
    memoNode.attribute("Text").set_value("Preço:");
    // The expected bytes are the original with only that one attribute value swapped.
    QByteArray expected = original;
    expected.replace("Text=\"R$:\"", "Text=\"Preço:\"");
    EXPECT_EQ(doc->toBytes(), expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("etiqueta.fr3"));
    // The file written by save matches the toBytes result. reload then rebuilds the model from the
    // XML, so the edited value reaches the object's text field.
    doc->save(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), expected);
    doc->reload(diag);
    EXPECT_EQ(doc->model().pages[0].bands[0].objects[1].text, QStringLiteral("Preço:"));
}

TEST(TemplateDocument, ReadsPageAndObjectGeometryInMillimetres)
{
    Diagnostics diag;
    // The built-in label's geometry is read into millimetres: 100 by 60 paper, a 1 mm left margin
    // and a 28 mm band. In that band, objects[3] is the barcode and objects[2] the price memo with
    // a comma decimal separator.
    auto doc = TemplateDocument::fromBytes(builtInTemplateBytes(BuiltInTemplate::DefaultLabel), diag);
    const auto& page = doc->model().pages.at(0);
    EXPECT_DOUBLE_EQ(page.paperWidthMm, 100);
    EXPECT_DOUBLE_EQ(page.paperHeightMm, 60);
    EXPECT_DOUBLE_EQ(page.leftMarginMm, 1);
    const auto& band = page.bands.at(0);
    EXPECT_NEAR(band.heightMm, 28, 1e-6);
    EXPECT_EQ(band.dataSet, QStringLiteral("fsProdutosEtiqueta"));
    const auto& barcode = band.objects.at(3);
    EXPECT_EQ(barcode.kind, ReportObject::Kind::Barcode);
    EXPECT_NEAR(barcode.geometry.left(), 51.4, 1e-6);
    EXPECT_NEAR(barcode.geometry.width(), 41.7, 1e-6);
    EXPECT_DOUBLE_EQ(barcode.zoom, 1.5);
    const auto& price = band.objects.at(2);
    EXPECT_EQ(price.format.kind, DisplayFormat::Kind::Numeric);
    EXPECT_EQ(price.format.decimalSeparator, QStringLiteral(","));
    EXPECT_NEAR(price.font.pixelSize, 32, 1e-9);
    EXPECT_TRUE(price.font.bold);
}

TEST(TemplateDocument, PaperCodesAndLandscape)
{
    Diagnostics diag;
    // Paper code 9 with poLandscape reads as 297 wide by 210 high. Code 11 with no orientation
    // reads as 148 wide.
    auto a4 = TemplateDocument::fromBytes(
        templateWithBands({}, QStringLiteral("PaperSize=\"9\" Orientation=\"poLandscape\"")), diag);
    EXPECT_DOUBLE_EQ(a4->model().pages[0].paperWidthMm, 297);
    EXPECT_DOUBLE_EQ(a4->model().pages[0].paperHeightMm, 210);
    auto a5 = TemplateDocument::fromBytes(templateWithBands({}, QStringLiteral("PaperSize=\"11\"")), diag);
    EXPECT_DOUBLE_EQ(a5->model().pages[0].paperWidthMm, 148);
}

} // namespace

namespace {

TEST(TemplateDocument, AReportSavesBackOnlyToTheFileItWasLoadedFrom)
{
    QTemporaryDir dir;
    // The file holds the volume label, and its path becomes the report's file name.
    const QString path = dir.filePath(QStringLiteral("personalizado.fr3"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(builtInTemplateBytes(BuiltInTemplate::VolumeLabel));
    }
    Report report;
    report.loadFromFile(path);
    EXPECT_EQ(report.fileName(), path);
    // The page node is edited directly, then saved. A second Report reading the same path sees 80
    // mm, so save wrote back to the file that was loaded.
    report.document()->model().pages[0].node.attribute("PaperHeight").set_value("80");
    report.save();
    Report again;
    again.loadFromFile(path);
    EXPECT_DOUBLE_EQ(again.document()->model().pages[0].paperHeightMm, 80);

    Report builtIn;
    // A built-in template has no file behind it, so save throws instead of writing anywhere.
    builtIn.loadBuiltIn(BuiltInTemplate::DefaultLabel);
    EXPECT_THROW(builtIn.save(), TemplateError);
}

} // namespace

namespace {

QByteArray gzip(const QByteArray& data)
{
    return deflateAs(data, Compression::Gzip);
}

TEST(CompressedTemplates, LoadAndSaveBackCompressedTheSameWay)
{
    const QByteArray xml = builtInTemplateBytes(BuiltInTemplate::DefaultLabel);
    for (const auto kind : {Compression::Zlib, Compression::Gzip}) {
        // Each kind must be detected, load as the 100 mm label and be written back in the same
        // kind. Inflating the saved bytes with a 1 MiB (1 << 20) cap must then give the XML byte
        // for byte.
        const QByteArray stored = deflateAs(xml, kind);
        EXPECT_EQ(detectCompression(stored), kind);
        Diagnostics diag;
        auto doc = TemplateDocument::fromBytes(stored, diag);
        EXPECT_DOUBLE_EQ(doc->model().pages.at(0).paperWidthMm, 100);
        const QByteArray saved = doc->toBytes();
        EXPECT_EQ(detectCompression(saved), kind);
        EXPECT_EQ(inflateCapped(saved, 1 << 20), xml);
    }
}

TEST(CompressedTemplates, ABombOrADamagedStreamIsNotATemplate)
{
    // 70 MB of blanks compress to about 70 KB; the 64 MB cap stops the inflation.
    QByteArray bomb = "<TfrxReport><TfrxReportPage Name=\"P\"/>";
    bomb += QByteArray(70 * 1024 * 1024, ' ');
    bomb += "</TfrxReport>";
    const QByteArray packed = gzip(bomb);
    // Frees the 70 MB buffer once packed, since only the compressed bytes are needed.
    bomb.clear();
    Diagnostics diag;
    EXPECT_THROW(TemplateDocument::fromBytes(packed, diag), TemplateError);
    // Half the gzip stream, cut off mid-data, must also fail rather than load as a partial
    // document.
    EXPECT_THROW(TemplateDocument::fromBytes(packed.left(packed.size() / 2), diag), TemplateError);
}

} // namespace

namespace {

// A set of Frame.Typ, Color and Fill attributes and what they must read as. Sides are a number,
// and an invalid QColor means no fill.
struct FrameCase
{
    const char* name;
    const char* attributes;
    int sides;
    QColor fill;
};

void PrintTo(const FrameCase& c, std::ostream* os)
{
    *os << c.attributes << " -> sides " << c.sides << " fill "
        << (c.fill.isValid() ? c.fill.name().toStdString() : std::string("none"));
}

class FramesAndFills : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P(FramesAndFills, ReadInEveryWrittenForm)
{
    Diagnostics diag;
    // Each row's attributes go on one memo in a title band, whose frame sides and fill are then
    // compared.
    auto doc = TemplateDocument::fromBytes(
        templateWithBands(
            QStringLiteral("<TfrxReportTitle Name=\"T\" Height=\"40\"><TfrxMemoView Name=\"M\" %1 "
                           "Text=\"x\"/></TfrxReportTitle>")
                .arg(QLatin1String(GetParam().attributes))),
        diag);
    const auto& o = doc->model().pages[0].bands[0].objects[0];
    EXPECT_EQ(o.frame.sides, GetParam().sides);
    EXPECT_EQ(o.fill, GetParam().fill);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FramesAndFills,
    ::testing::Values(FrameCase{"AllSidesAndRed", "Frame.Typ=\"15\" Color=\"255\"", 15, QColor(255, 0, 0)},
                      FrameCase{"ListedSidesAndNoColor", "Frame.Typ=\"ftLeft, ftBottom\" Color=\"clNone\"", 9,
                                QColor()},
                      FrameCase{"SilverFillWithoutSides", "Frame.Typ=\"0\" Fill.BackColor=\"clSilver\"", 0,
                                QColor(192, 192, 192)},
                      FrameCase{"NoneAsANumber", "Color=\"536870911\"", 0, QColor()},
                      FrameCase{"SystemColorIsNone", "Color=\"-16777201\"", 0, QColor()},
                      FrameCase{"HexColorIsBlueGreenRed", "Color=\"$00FF0000\"", 0, QColor(0, 0, 255)}),
    RowName{});

} // namespace

namespace {

TEST(TemplateDocument, AbsurdNumbersAreClampedOrIgnored)
{
    Diagnostics diag;
    // Every number here is NaN, infinite or far out of range. Loading must still succeed and give
    // usable values.
    auto doc = TemplateDocument::fromBytes(
        templateWithBands(
            QStringLiteral("<TfrxMasterData Name=\"M\" Height=\"nan\" Columns=\"1e300\" "
                           "RowCount=\"-1e300\"><TfrxMemoView Name=\"T\" Left=\"inf\" Top=\"1e400\" "
                           "Width=\"-inf\" Height=\"5\" Rotation=\"1e30\" Font.Style=\"99999999999\" "
                           "Text=\"x\"/></TfrxMasterData>"),
            QStringLiteral("PaperWidth=\"1e308\" PaperHeight=\"nan\" Columns=\"-5\""),
            QStringLiteral("PrintOptions.Copies=\"1e20\"")),
        diag);
    const auto& page = doc->model().pages.at(0);
    // A 1e308 width becomes 5000 mm, a NaN height 297 mm, Columns -5 becomes 1 and 1e20 copies
    // 999. In the band, a NaN height gives 0, 1e300 columns give 50 and a -1e300 row count gives
    // 0.
    EXPECT_DOUBLE_EQ(page.paperWidthMm, 5000);
    EXPECT_DOUBLE_EQ(page.paperHeightMm, 297);
    EXPECT_EQ(page.columns, 1);
    EXPECT_EQ(doc->model().copies, 999);
    const auto& band = page.bands.at(0);
    EXPECT_DOUBLE_EQ(band.heightMm, 0);
    EXPECT_EQ(band.columns, 50);
    EXPECT_EQ(band.rowCount, 0);
    const auto& o = band.objects.at(0);
    // Infinite or overflowing geometry must end up finite, and a 1e30 rotation must land within
    // [0, 360).
    EXPECT_TRUE(std::isfinite(o.geometry.left()) && std::isfinite(o.geometry.top()) &&
                std::isfinite(o.geometry.width()));
    EXPECT_GE(o.rotation, 0);
    EXPECT_LT(o.rotation, 360);
}

} // namespace

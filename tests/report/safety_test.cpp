// Hostile templates and data: every case loads what it can, ignores and
// notes the rest, and stays within bounds of size, depth, rows and pages.
#include "core/base/errorsink.h"
#include "report/expression.h"
#include "report/report.h"
#include "report_test_support.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zk::report;
using namespace zk::test;

namespace {

// Wraps the objects in one master band named M, heightMm tall (50 by default), on a 100 x 60 mm
// page with no margins; bandAttributes such as RowCount or DataSet go on the band, and rootExtras
// go on the report root.
QByteArray singleBand(const QString& objects, const QString& bandAttributes = {}, double heightMm = 50,
                      const QString& rootExtras = {})
{
    return templateWithBands(
        QStringLiteral("<TfrxMasterData Name=\"M\" Height=\"%1\" %2>%3</TfrxMasterData>")
            .arg(px(heightMm), bandAttributes, objects),
        QStringLiteral("PaperWidth=\"100\" PaperHeight=\"60\" LeftMargin=\"0\" TopMargin=\"0\" "
                       "RightMargin=\"0\" BottomMargin=\"0\""),
        rootExtras);
}

TEST(Safety, AnOversizedPictureIsLeftOutAndTheRestPrints)
{
    // More hex than the picture cap allows, built as bytes to keep the test quick.
    const QByteArray marker = "@PICTURE@";
    const QString objects =
        QStringLiteral("<TfrxPictureView Name=\"Enorme\" Left=\"0\" Top=\"0\" Width=\"50\" "
                       "Height=\"50\" Picture.PropData=\"@PICTURE@\"/>") +
        memo(QStringLiteral("T"), 20, 0, 60, 8, QStringLiteral("Ainda imprime"));
    QByteArray xml = singleBand(objects, QStringLiteral("RowCount=\"1\""));
    // Each picture byte is written as two hex characters, so kMaxPictureBytes * 2 + 64 characters
    // decode to 32 bytes more than the cap. The marker is replaced in the QByteArray after the
    // band is built, so the long run never goes through QString::arg.
    xml.replace(marker, QByteArray(static_cast<qsizetype>(TemplateDocument::kMaxPictureBytes * 2 + 64), 'A'));
    Report report;
    report.loadFromBytes(xml);
    QTemporaryDir dir;
    report.exportPdf(dir.filePath(QStringLiteral("p.pdf")));
    EXPECT_TRUE(pdfText(dir.filePath(QStringLiteral("p.pdf"))).contains(QStringLiteral("Ainda imprime")));
    EXPECT_TRUE(report.diagnostics().contains(QStringLiteral("Imagem grande demais")));
}

TEST(Safety, APictureThatDecodesToHugeDimensionsIsLeftOut)
{
    // A tiny PNG header claiming 60000 x 60000 pixels.
    QImage small(1, 1, QImage::Format_RGB32);
    small.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    // Writes v big-endian into four bytes starting at offset at, the byte order PNG uses for its
    // numbers.
    const auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    };
    // Offsets 16 and 20 hold the width and height of the PNG's first chunk (after the 8-byte
    // signature and that chunk's length and type), so the file stays a few bytes long while
    // claiming 60000 x 60000 pixels.
    put32(16, 60000);
    put32(20, 60000);
    const QString objects =
        QStringLiteral("<TfrxPictureView Name=\"Bomba\" Left=\"0\" Top=\"0\" Width=\"50\" "
                       "Height=\"50\" Picture.PropData=\"%1\"/>")
            .arg(QString::fromLatin1(bytes.toHex()));
    Report report;
    report.loadFromBytes(singleBand(objects, QStringLiteral("RowCount=\"1\"")));
    const auto prepared = report.prepare();
    // No image item may reach the prepared first page, and the diagnostics must name the object
    // Bomba.
    for (const auto& item : prepared.pages.at(0).items)
        EXPECT_FALSE(std::holds_alternative<ImageItem>(item));
    EXPECT_TRUE(report.diagnostics().contains(QStringLiteral("Bomba")));
}

TEST(Safety, DeepAndRecursiveExpressionsGiveEmptyTextAndANote)
{
    // Ten thousand nested parentheses around 1 test the depth bound; Fundo's text is a[...]b, so
    // only the bracketed part should vanish and leave ab.
    const QString deep =
        QString(10000, QLatin1Char('(')) + QStringLiteral("1") + QString(10000, QLatin1Char(')'));
    const QString objects = memo(QStringLiteral("Fundo"), 0, 0, 90, 8, QStringLiteral("a[%1]b").arg(deep)) +
                            memo(QStringLiteral("Laco"), 0, 10, 90, 8, QStringLiteral("c[V]d")) +
                            memo(QStringLiteral("Ok"), 0, 20, 90, 8, QStringLiteral("[1 + 1]"));
    Report report;
    // Variables are inserted before the page element. V's value refers to V itself, so the memo
    // Laco recurses on [V], while Ok's [1 + 1] still prints 2.
    report.loadFromBytes(
        templateWithBands(
            QStringLiteral("<TfrxMasterData Name=\"M\" Height=\"%1\" RowCount=\"1\">%2</TfrxMasterData>")
                .arg(px(40), objects),
            QStringLiteral("PaperSize=\"9\""))
            .replace("<TfrxReportPage",
                     "<Variables><item Name=\" Grupo\"/><item Name=\"V\" Value=\"&lt;V&gt; + 1\"/>"
                     "</Variables><TfrxReportPage"));
    QTemporaryDir dir;
    report.exportPdf(dir.filePath(QStringLiteral("e.pdf")));
    const QString text = pdfText(dir.filePath(QStringLiteral("e.pdf"))).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("ab"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("cd")));
    EXPECT_TRUE(text.contains(QStringLiteral("2")));
    EXPECT_TRUE(report.diagnostics().contains(QStringLiteral("Fundo")));
    EXPECT_TRUE(report.diagnostics().contains(QStringLiteral("Laco")));
}

TEST(Safety, AnIntegerOutOfRangePrintsNothingForItsPartAndIsLogged)
{
    QStringList logged;
    // The sink holds logged by reference, so it is cleared again before the test ends and logged
    // goes out of scope.
    zk::setErrorSink([&](const QString& m, const QString&, const QString&) { logged.append(m); });
    Report report;
    // 9223372036854775807 is the largest 64-bit signed integer, so adding 1 overflows; that
    // bracket prints nothing while Abs(-5) still prints 5, which gives ab5.
    report.loadFromBytes(singleBand(
        memo(QStringLiteral("Conta"), 0, 0, 90, 8, QStringLiteral("a[9223372036854775807 + 1]b[Abs(-5)]")),
        QStringLiteral("RowCount=\"1\"")));
    QTemporaryDir dir;
    report.exportPdf(dir.filePath(QStringLiteral("o.pdf")));
    zk::setErrorSink({});
    EXPECT_EQ(pdfText(dir.filePath(QStringLiteral("o.pdf"))).trimmed(), QStringLiteral("ab5"));
    EXPECT_TRUE(logged.join('\n').contains(QStringLiteral("fora do intervalo")))
        << logged.join('\n').toStdString();
}

TEST(Safety, FieldsOutsideTheDatasetCannotBePrinted)
{
    // The dataset holds only nome_fantasia; the second field the memo asks for must print nothing
    // and be named in the diagnostics.
    auto company = table({"nome_fantasia"}, {{QStringLiteral("Loja")}});
    Report report;
    report.loadFromBytes(singleBand(
        memo(QStringLiteral("Segredo"), 0, 0, 90, 8,
             QStringLiteral("[FrDsEmpresa.\"nome_fantasia\"][FrDsEmpresa.\"emp_certificado_senha\"]")),
        QStringLiteral("DataSet=\"FrDsEmpresa\"")));
    report.addDataSet(QStringLiteral("FrDsEmpresa"), company);
    QTemporaryDir dir;
    report.exportPdf(dir.filePath(QStringLiteral("s.pdf")));
    EXPECT_EQ(pdfText(dir.filePath(QStringLiteral("s.pdf"))).trimmed(), QStringLiteral("Loja"));
    EXPECT_TRUE(report.diagnostics().contains(QStringLiteral("emp_certificado_senha")));
}

TEST(Safety, ExternalEntitiesAreNeverResolved)
{
    // The DOCTYPE declares an entity whose value would come from a local file, and the memo's text
    // uses it between a and b.
    const QByteArray xml =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>\n"
        "<TfrxReport><TfrxReportPage Name=\"P\"><TfrxReportTitle Name=\"T\" Height=\"40\">"
        "<TfrxMemoView Name=\"M\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" Text=\"a&x;b\"/>"
        "</TfrxReportTitle></TfrxReportPage></TfrxReport>";
    Report report;
    // Either outcome passes: loading may throw TemplateError, or the template loads and the
    // exported text must not hold the file's contents.
    try {
        report.loadFromBytes(xml);
    } catch (const TemplateError&) {
        SUCCEED(); // refusing the file is as safe as ignoring the entity
        return;
    }
    QTemporaryDir dir;
    report.exportPdf(dir.filePath(QStringLiteral("x.pdf")));
    QFile host(QStringLiteral("/etc/hostname"));
    const QString text = pdfText(dir.filePath(QStringLiteral("x.pdf")));
    // The comparison runs only when the file can be read and holds a name; otherwise there is
    // nothing to look for.
    if (host.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromUtf8(host.readAll()).trimmed();
        if (!name.isEmpty()) {
            EXPECT_FALSE(text.contains(name));
        }
    }
}

} // namespace

namespace {

TEST(Safety, AHugeFieldValueIsCutToTheTextBound)
{
    // One row whose single field is a million characters long.
    auto data = table({"t"}, {{QString(1000000, QLatin1Char('x'))}});
    Report report;
    // Memo A reaches the field through an expression and memo B through DataSet and DataField, so
    // both paths must cut the text to kMaxExpressionLength.
    report.loadFromBytes(
        singleBand(memo(QStringLiteral("A"), 0, 0, 90, 8, QStringLiteral("[D.\"t\"]")) +
                       QStringLiteral("<TfrxMemoView Name=\"B\" Left=\"0\" Top=\"40\" Width=\"300\" "
                                      "Height=\"30\" DataSet=\"D\" DataField=\"t\"/>"),
                   QStringLiteral("DataSet=\"D\"")));
    report.addDataSet(QStringLiteral("D"), data);
    const auto prepared = report.prepare();
    int texts = 0;
    for (const auto& p : prepared.pages.at(0).items) {
        if (const auto* t = std::get_if<TextItem>(&p)) {
            ++texts;
            EXPECT_EQ(t->text.size(), kMaxExpressionLength);
        }
    }
    // Counting two text items shows that neither memo was dropped instead of being cut.
    EXPECT_EQ(texts, 2);
}

} // namespace

// Editing a template in place: a save differs from the loaded file only where
// the user changed it, scripts and unknown content stay as they were, values
// out of bounds are refused, and a failed save leaves the file whole.
#include "report/report.h"
#include "report/templateedit.h"
#include "report/units.h"
#include "report_test_support.h"
#include "support/named_rows.h"

#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace zk::report;
using namespace zk::test;

namespace {

// Sets the height of the first band, as the editor would.
void setFirstBandHeight(Report& report, double mm)
{
    // The TemplateEdit and its Diagnostics live only for this call. The height is written into the
    // report's document, which outlives them.
    Diagnostics diag;
    TemplateEdit edit(*report.document(), diag);
    edit.setBandHeight(edit.model().pages[0].bands[0].node, mm);
}

const ReportObject& objectNamed(TemplateEdit& edit, const QString& name)
{
    // Walks every page, band and object in order and returns the first object with that name. It
    // throws when none matches, so the test fails naming the missing object.
    for (const auto& page : edit.model().pages)
        for (const auto& band : page.bands)
            for (const auto& o : band.objects)
                if (o.name == name)
                    return o;
    throw std::runtime_error("no object " + name.toStdString());
}

// A label template as a support person might receive it: a script, unknown
// elements and attributes, a comment, an unsupported object.
QByteArray richTemplate(bool canonical = false)
{
    // Starts from the built-in label and replaces its empty script with one using &lt;, &gt;,
    // &quot;, &apos;, &amp; and CR LF references.
    QByteArray xml = builtInTemplateBytes(BuiltInTemplate::DefaultLabel);
    xml.replace(
        "ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\"",
        "ScriptText.Text=\"procedure MemoOnBeforePrint(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;"
        "  if &lt;FsProdutosEtiqueta.&quot;preco&quot;&gt; &gt; 10 then Memo.Text := &apos;Promoção &amp; "
        "oferta&apos;;&#13;&#10;end;&#13;&#10;&#13;&#10;begin&#13;&#10;end.\"");
    // The canonical form writes &gt; and &apos; as plain characters, the escapes this writer uses,
    // giving the bytes a saved script should have.
    if (canonical) {
        xml.replace("&gt;", ">");
        xml.replace("&apos;", "'");
    }
    xml.replace("<Style/>",
                "<Style/>\n  <!-- feito pelo suporte -->\n  <TfrxFutureThing A=\"1\">x</TfrxFutureThing>");
    // The Unid.: memo gets two attributes the reader does not know, one holding brackets, and the
    // band gets a chart view.
    xml.replace("Text=\"Unid.:\"", "Text=\"Unid.:\" Cursor=\"crHandPoint\" TagStr=\"[x]\"");
    xml.replace("</TfrxMasterData>",
                "  <TfrxChartView Name=\"Grafico\" Left=\"1\" Top=\"1\"/>\n    </TfrxMasterData>");
    return xml;
}

class SavedTemplate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Writes the rich template to a file and loads it through Report, so save() has a path,
        // then builds the editor on that document.
        path_ = dir_.filePath(QStringLiteral("etiqueta.fr3"));
        original_ = richTemplate();
        ASSERT_TRUE(writeFile(path_, original_));
        report_.loadFromFile(path_);
        edit_ = std::make_unique<TemplateEdit>(*report_.document(), diag_);
    }

    QTemporaryDir dir_;
    QString path_;
    QByteArray original_;
    QByteArray canonical_ = richTemplate(true);
    Report report_;
    Diagnostics diag_;
    std::unique_ptr<TemplateEdit> edit_;
};

TEST_F(SavedTemplate, MovingAnObjectAndChangingItsTextChangesOnlyThoseAttributes)
{
    // The node is kept in a handle so both edits address the same element.
    const auto& rs = objectNamed(*edit_, QStringLiteral("MemoRS"));
    const pugi::xml_node node = rs.node;
    // Moves the object 5 mm right and 2 mm down, keeping its size.
    edit_->setGeometry(node, rs.geometry.translated(5, 2));
    edit_->setText(node, QStringLiteral("Preço:"));
    report_.save();

    const QByteArray saved = readFile(path_);
    // Only Left, Top and Text of MemoRS may differ from the original, listed here in alphabetical
    // order of attribute.
    EXPECT_EQ(
        attributeDifferences(original_, saved),
        (QStringList{QStringLiteral("TfrxMemoView MemoRS@Left"), QStringLiteral("TfrxMemoView MemoRS@Text"),
                     QStringLiteral("TfrxMemoView MemoRS@Top")}));
    EXPECT_TRUE(saved.contains("<!-- feito pelo suporte -->"));
    EXPECT_TRUE(saved.contains("TagStr=\"[x]\""));
    EXPECT_TRUE(saved.contains("<TfrxChartView Name=\"Grafico\""));

    Report again;
    again.loadFromFile(path_);
    Diagnostics d;
    TemplateEdit reread(*again.document(), d);
    const auto& moved = objectNamed(reread, QStringLiteral("MemoRS"));
    // MemoRS started at 3.4, 9.6. The move gives 8.4, 11.6, and the width stays 12.3.
    EXPECT_NEAR(moved.geometry.x(), 3.4 + 5, 1e-6);
    EXPECT_NEAR(moved.geometry.y(), 9.6 + 2, 1e-6);
    EXPECT_NEAR(moved.geometry.width(), 12.3, 1e-6);
    EXPECT_EQ(moved.text, QStringLiteral("Preço:"));
}

TEST_F(SavedTemplate, KeepsTheScriptByteForByte)
{
    // The value is kept whatever its escapes; written in the escapes this
    // writer uses (the built-in templates'), so are the bytes.
    const auto scriptValue = [](const QByteArray& xml) {
        pugi::xml_document d;
        // Parsed without parse_wconv_attribute, so pugixml leaves the CR and LF in the value as
        // they are and the decoded values compare exactly.
        d.load_buffer(xml.constData(), xml.size(), pugi::parse_default & ~pugi::parse_wconv_attribute);
        return QByteArray(d.document_element().attribute("ScriptText.Text").value());
    };
    const auto scriptOf = [](const QByteArray& xml) {
        // Cuts the raw attribute from its 17-character opening, ScriptText.Text=", up to the next
        // quote, so the escapes themselves are compared.
        const qsizetype start = xml.indexOf("ScriptText.Text=\"");
        return xml.mid(start, xml.indexOf('"', start + 17) - start);
    };
    const auto& price = objectNamed(*edit_, QStringLiteral("MemoPreco"));
    // A font edit on another attribute gives the save something to write, while the script is left
    // untouched.
    edit_->setFont(price.node, QStringLiteral("Arial"), 28, true, false);
    report_.save();
    const QByteArray saved = readFile(path_);
    // The decoded original must hold the apostrophes and the ampersand, so the comparisons below
    // check real escaping rather than an empty value.
    ASSERT_TRUE(scriptValue(original_).contains("'Promoção & oferta'"));
    EXPECT_EQ(scriptValue(saved), scriptValue(original_));
    EXPECT_EQ(scriptOf(saved), scriptOf(canonical_));
}

TEST_F(SavedTemplate, AddsDuplicatesAndDeletesObjectsUnderUniqueNames)
{
    const pugi::xml_node band = report_.document()->model().pages[0].bands[0].node;
    const pugi::xml_node added = edit_->addObject(
        band, NewObject::Text,
        TemplateEdit::fieldText(QStringLiteral("FsProdutosEtiqueta"), QStringLiteral("sku")));
    EXPECT_STREQ(added.attribute("Name").value(), "Memo1");
    EXPECT_EQ(edit_->object(added)->text, QStringLiteral("[FsProdutosEtiqueta.\"sku\"]"));
    const pugi::xml_node copy = edit_->duplicate(added);
    EXPECT_STREQ(copy.attribute("Name").value(), "Memo2");
    // The copy lies 2 mm to the right of its source, in the same band. Copies take numbered names:
    // Memo2 after Memo1, and BarCodeEAN1 for BarCodeEAN.
    EXPECT_NEAR(edit_->object(copy)->geometry.x(), edit_->object(added)->geometry.x() + 2, 1e-6);
    EXPECT_EQ(edit_->bandOf(copy), band);
    const pugi::xml_node barcode = edit_->duplicate(objectNamed(*edit_, QStringLiteral("BarCodeEAN")).node);
    EXPECT_STREQ(barcode.attribute("Name").value(), "BarCodeEAN1");
    for (auto kind : {NewObject::Barcode, NewObject::Line, NewObject::Rectangle})
        EXPECT_TRUE(edit_->object(edit_->addObject(band, kind)));
    edit_->remove(added);
    EXPECT_FALSE(edit_->object(added));
    // The band had seven objects. Six were added (Memo1, Memo2, the barcode copy, and a barcode,
    // line and rectangle) and one removed, five more in all.
    EXPECT_EQ(edit_->model().pages[0].bands[0].objects.size(), 7u + 5u);
    report_.save();
    Report again;
    // The saved file must load again and still hold the unknown element.
    EXPECT_NO_THROW(again.loadFromFile(path_));
    EXPECT_TRUE(readFile(path_).contains("<TfrxFutureThing A=\"1\">x</TfrxFutureThing>"));
}

TEST_F(SavedTemplate, ABandBoundToANewDataSetListsItAmongTheReportsDataSets)
{
    const pugi::xml_node band = report_.document()->model().pages[0].bands[0].node;
    // Three 33 mm columns with 1.5 mm gaps and a 20 mm height, each read back through band().
    edit_->setBandDataSet(band, QStringLiteral("FrxDsNotaFiscal"));
    edit_->setBandColumns(band, 3, 33, 1.5);
    edit_->setBandHeight(band, 20);
    const Band* b = edit_->band(band);
    EXPECT_EQ(b->dataSet, QStringLiteral("FrxDsNotaFiscal"));
    EXPECT_EQ(b->columns, 3);
    EXPECT_NEAR(b->columnWidthMm, 33, 1e-6);
    EXPECT_NEAR(b->columnGapMm, 1.5, 1e-6);
    EXPECT_NEAR(b->heightMm, 20, 1e-6);
    const QByteArray xml = report_.document()->toBytes();
    // Binding to a dataset not yet listed adds an item for it to the report's list.
    EXPECT_TRUE(xml.contains("<item DataSet=\"FrxDsNotaFiscal\" DataSetName=\"FrxDsNotaFiscal\"/>"))
        << xml.toStdString();
    // Already listed, ignoring case: not listed twice.
    edit_->setBandDataSet(band, QStringLiteral("fsprodutosetiqueta"));
    // Two items remain, the label's own and the one added above.
    EXPECT_EQ(report_.document()->toBytes().count("<item "), 2);
}

TEST_F(SavedTemplate, PaperChoicesGiveTheirSizesTurnedForLandscape)
{
    const pugi::xml_node page = report_.document()->model().pages[0].node;
    // A4 landscape is 297 by 210, and paperChoiceOf still recognises it as A4. A5 portrait is 148
    // wide.
    edit_->setPaper(page, PaperChoice::A4, 0, 0, true);
    EXPECT_DOUBLE_EQ(edit_->page(page)->paperWidthMm, 297);
    EXPECT_DOUBLE_EQ(edit_->page(page)->paperHeightMm, 210);
    EXPECT_EQ(TemplateEdit::paperChoiceOf(*edit_->page(page)), PaperChoice::A4);
    edit_->setPaper(page, PaperChoice::A5, 0, 0, false);
    EXPECT_DOUBLE_EQ(edit_->page(page)->paperWidthMm, 148);
    // Custom takes the given 80 by 40 mm. setMargins takes the left margin first, the top second
    // and the bottom fourth, as these checks and the refused-margin row show.
    edit_->setPaper(page, PaperChoice::Custom, 80, 40, false);
    edit_->setMargins(page, 2, 3, 4, 5);
    const ReportPage* p = edit_->page(page);
    EXPECT_DOUBLE_EQ(p->paperWidthMm, 80);
    EXPECT_DOUBLE_EQ(p->paperHeightMm, 40);
    EXPECT_DOUBLE_EQ(p->topMarginMm, 3);
    EXPECT_DOUBLE_EQ(p->bottomMarginMm, 5);
    EXPECT_FALSE(p->landscape);
}

TEST_F(SavedTemplate, TextsWithBracketsQuotesAndControlCharactersStayLoadableAndLiteral)
{
    const auto& rs = objectNamed(*edit_, QStringLiteral("MemoRS"));
    const pugi::xml_node node = rs.node;
    // A wide box, so the whole text fits when it is printed to PDF below.
    edit_->setGeometry(node, QRectF(0, 30, 98, 20));
    // Quotes, a lone ], a tag-like <b>, an ampersand, a newline and two control characters.
    edit_->setText(node, QStringLiteral("Oferta \"especial\" ] <b> & 'já'\nlinha\x0b dois\x01"));
    report_.save();
    Report again;
    ASSERT_NO_THROW(again.loadFromFile(path_));
    Diagnostics d;
    TemplateEdit reread(*again.document(), d);
    // When read back, the two control characters are gone and the newline stays.
    EXPECT_EQ(objectNamed(reread, QStringLiteral("MemoRS")).text,
              QStringLiteral("Oferta \"especial\" ] <b> & 'já'\nlinha dois"));
    // The newline is stored as CR LF character references.
    EXPECT_TRUE(readFile(path_).contains("&#13;&#10;linha"));
    // A dataset with one record lets the band print, and the PDF must then show the text
    // literally.
    again.addDataSet(
        QStringLiteral("fsProdutosEtiqueta"),
        table(labelFields(), {labelRecord(QStringLiteral("Arroz"), 5, QStringLiteral("2990000001238"),
                                          QStringLiteral("UN"), 123)}));
    const QString pdf = dir_.filePath(QStringLiteral("out.pdf"));
    again.exportPdf(pdf);
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Oferta \"especial\" ] <b> & 'já'")));
}

// A bad edit, and the part of the message its TemplateEditError must contain.
struct RefusedEdit
{
    const char* name;
    std::function<void(TemplateEdit&, const ReportTemplate&)> edit;
    const char* message;
};

void PrintTo(const RefusedEdit& c, std::ostream* os)
{
    *os << c.name << " -> " << c.message;
}

// Reuses the SavedTemplate fixture with a parameter, so each refusal starts from the loaded rich
// template.
class RefusedEdits : public SavedTemplate, public ::testing::WithParamInterface<RefusedEdit>
{
};

TEST_P(RefusedEdits, AreRefusedClearlyAndWriteNothing)
{
    // The bytes before the attempt, which a refused edit must leave identical.
    const QByteArray before = report_.document()->toBytes();
    const ReportTemplate& model = edit_->model();
    try {
        GetParam().edit(*edit_, model);
        // Reached only if the edit did not throw.
        FAIL() << "accepted";
    } catch (const TemplateEditError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(GetParam().message))) << e.what();
    }
    EXPECT_EQ(report_.document()->toBytes(), before);
}

QRectF widthOf(const ReportTemplate& m, double w)
{
    // Copies the first object's geometry and changes only the width, so the width is the one value
    // out of bounds.
    QRectF g = m.pages[0].bands[0].objects[0].geometry;
    g.setWidth(w);
    return g;
}

// Each row breaks one bound. They cover a width outside 0 to 5000 mm or NaN, a 1e9 mm band, zero
// columns, a quote in a dataset name, 1 mm wide paper and a 60 mm left margin on the 100 mm label.
// The rest are a zero font size, text on objects[3] (the label's barcode) and a quote in a bar
// type.
const RefusedEdit kRefused[] = {
    {"NegativeWidth",
     [](TemplateEdit& e, const ReportTemplate& m) {
         e.setGeometry(m.pages[0].bands[0].objects[0].node, widthOf(m, -5));
     },
     "A largura deve ficar entre 0 e 5000 mm"},
    {"WidthOfABillionMillimetres",
     [](TemplateEdit& e, const ReportTemplate& m) {
         e.setGeometry(m.pages[0].bands[0].objects[0].node, widthOf(m, 1e9));
     },
     "A largura deve ficar entre 0 e 5000 mm"},
    {"NotANumber",
     [](TemplateEdit& e, const ReportTemplate& m) {
         e.setGeometry(m.pages[0].bands[0].objects[0].node, widthOf(m, std::nan("")));
     },
     "A largura"},
    {"BandTallerThanAnyPaper",
     [](TemplateEdit& e, const ReportTemplate& m) { e.setBandHeight(m.pages[0].bands[0].node, 1e9); },
     "A altura da banda"},
    {"NoColumns",
     [](TemplateEdit& e, const ReportTemplate& m) { e.setBandColumns(m.pages[0].bands[0].node, 0, 0, 0); },
     "colunas deve ficar entre 1 e 50"},
    {"DataSetNameWithQuotes",
     [](TemplateEdit& e, const ReportTemplate& m) {
         e.setBandDataSet(m.pages[0].bands[0].node, QStringLiteral("x\" y"));
     },
     "conjunto de dados inválido"},
    {"TinyPaper",
     [](TemplateEdit& e, const ReportTemplate& m) {
         e.setPaper(m.pages[0].node, PaperChoice::Custom, 1, 40, false);
     },
     "A largura do papel"},
    {"MarginPastHalfThePaper",
     [](TemplateEdit& e, const ReportTemplate& m) { e.setMargins(m.pages[0].node, 60, 1, 1, 1); },
     "A margem esquerda"},
    {"FontOfNoSize",
     [](TemplateEdit& e, const ReportTemplate& m) {
         e.setFont(m.pages[0].bands[0].objects[0].node, QStringLiteral("Arial"), 0, false, false);
     },
     "tamanho da fonte"},
    {"TextOnABarcode",
     [](TemplateEdit& e, const ReportTemplate& m) {
         e.setText(m.pages[0].bands[0].objects[3].node, QStringLiteral("x"));
     },
     "Só objetos de texto"},
    {"BarTypeThatIsNoName",
     [](TemplateEdit& e, const ReportTemplate& m) {
         e.setBarcode(m.pages[0].bands[0].objects[3].node, QStringLiteral("bc\" x"), {}, {}, true);
     },
     "Tipo de código de barras"},
};

INSTANTIATE_TEST_SUITE_P(Bounds, RefusedEdits, ::testing::ValuesIn(kRefused), RowName{});

TEST(TemplateEditSave, ACompressedTemplateIsSavedCompressedTheSameWay)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("comprimido.fr3"));
    // The template is stored zlib-compressed. After a band edit and a save, it must still be zlib
    // and load with the new height.
    ASSERT_TRUE(
        writeFile(path, deflateAs(builtInTemplateBytes(BuiltInTemplate::VolumeLabel), Compression::Zlib)));
    Report report;
    report.loadFromFile(path);
    setFirstBandHeight(report, 50);
    report.save();
    const QByteArray stored = readFile(path);
    ASSERT_EQ(detectCompression(stored), Compression::Zlib);
    Report again;
    again.loadFromFile(path);
    EXPECT_NEAR(again.document()->model().pages[0].bands[0].heightMm, 50, 1e-6);
}

// A write that fails part way (a full disk, here a file-size limit) or a
// folder that refuses new files leaves the loaded file as it was.
TEST(TemplateEditSave, AFailedSaveKeepsTheOriginalFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("etiqueta.fr3"));
    const QByteArray original = builtInTemplateBytes(BuiltInTemplate::DefaultLabel);
    ASSERT_TRUE(writeFile(path, original));
    Report report;
    report.loadFromFile(path);
    Diagnostics diag;
    TemplateEdit edit(*report.document(), diag);
    const pugi::xml_node band = edit.model().pages[0].bands[0].node;
    // Two hundred text objects make the saved file far larger than the original.
    for (int i = 0; i < 200; ++i)
        edit.addObject(band, NewObject::Text,
                       QStringLiteral("texto longo o bastante para crescer o arquivo"));

    rlimit old{};
    // The file-size limit is set 100 bytes above the original, so the save's write goes past it.
    // SIGXFSZ is ignored, so the write fails with an error instead of ending the process.
    getrlimit(RLIMIT_FSIZE, &old);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = static_cast<rlim_t>(original.size() + 100);
    setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_THROW(report.save(), TemplateError);
    // The limit and the signal handler are put back before the checks, so a failing check leaves
    // neither changed.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(readFile(path), original);
    // Only the original file remains in the folder, so the failed save left no partial or extra
    // file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("etiqueta.fr3")});

    // Skipped as root, since root can still create files in a folder without write permission.
    if (geteuid() != 0) {
        // Without write permission, no new file can be made in the folder. Permission is restored
        // afterwards so QTemporaryDir can remove the folder.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_THROW(report.save(), TemplateError);
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(readFile(path), original);
    }
}

TEST(ReportHold, ALoadArrivingWhileHeldWaitsUntilTheHoldEnds)
{
    QTemporaryDir dir;
    const QString edited = dir.filePath(QStringLiteral("editado.fr3"));
    const QString late = dir.filePath(QStringLiteral("baixado.fr3"));
    const QString broken = dir.filePath(QStringLiteral("quebrado.fr3"));
    ASSERT_TRUE(writeFile(edited, builtInTemplateBytes(BuiltInTemplate::DefaultLabel)));
    ASSERT_TRUE(writeFile(late, builtInTemplateBytes(BuiltInTemplate::VolumeLabel)));
    ASSERT_TRUE(writeFile(broken, "<html>404</html>"));

    Report report;
    report.loadFromFile(edited);
    TemplateDocument* document = report.document();
    // While held, a load of a good file is kept back: the document object and the file name stay
    // those of editado.fr3.
    report.hold();
    report.loadFromFile(late);
    // A broken download still fails while held, so the cache drops it.
    EXPECT_THROW(report.loadFromFile(broken), TemplateError);
    EXPECT_EQ(report.document(), document);
    EXPECT_EQ(report.fileName(), edited);
    // Release applies the load kept back, the volume label, whose first band is bound to
    // FrxDsNotaFiscal.
    report.release();
    EXPECT_EQ(report.fileName(), late);
    EXPECT_EQ(report.document()->model().pages[0].bands[0].dataSet, QStringLiteral("FrxDsNotaFiscal"));

    // Holds nest: the load waits for the last release.
    report.hold();
    // Two holds need two releases, and after the first release the file name is still unchanged.
    report.hold();
    report.loadFromFile(edited);
    report.release();
    EXPECT_EQ(report.fileName(), late);
    report.release();
    EXPECT_EQ(report.fileName(), edited);

    // Nothing arrived: the release keeps the template.
    report.hold();
    document = report.document();
    // With no load kept back, release leaves the same document object in place.
    report.release();
    EXPECT_EQ(report.document(), document);
}

TEST(ReportHold, RevertDropsEditsThatWereNotSaved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("etiqueta.fr3"));
    ASSERT_TRUE(writeFile(path, builtInTemplateBytes(BuiltInTemplate::DefaultLabel)));
    Report report;
    report.loadFromFile(path);
    // The 10 mm height is set but not saved. revert reads the file again, giving back 28 mm and
    // keeping the path.
    setFirstBandHeight(report, 10);
    report.revert();
    EXPECT_NEAR(report.document()->model().pages[0].bands[0].heightMm, 28, 1e-6);
    EXPECT_EQ(report.fileName(), path);
}

struct EncodedTemplate
{
    const char* name;
    std::function<QByteArray(const QString& xml)> encode;
};

void PrintTo(const EncodedTemplate& c, std::ostream* os)
{
    *os << c.name;
}

class ReadInAnotherEncoding : public ::testing::TestWithParam<EncodedTemplate>
{
};

// A save writes UTF-8: the declaration must say so, or accented letters of
// a file read in Latin-1 or UTF-16 would come back wrong.
TEST_P(ReadInAnotherEncoding, IsSavedAsUtf8ThatReadsBackTheSameText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("acentos.fr3"));
    // Rows whose name starts with Latin declare ISO-8859-1, and the others UTF-16.
    const QString declaration = QString::fromLatin1(GetParam().name).startsWith(QLatin1String("Latin"))
                                    ? QStringLiteral("ISO-8859-1")
                                    : QStringLiteral("UTF-16");
    // A comment before the root too, which is kept as it was written.
    QString xml = QString::fromUtf8(templateWithBands(
        QStringLiteral("<TfrxReportTitle Name=\"T\" Height=\"40\">%1</TfrxReportTitle>")
            .arg(memo(QStringLiteral("M"), 0, 0, 50, 5, QStringLiteral("Promoção à vista")))));
    // Replaces the declaration's encoding and adds a comment before the root.
    xml.replace(QStringLiteral("encoding=\"utf-8\"?>"),
                QStringLiteral("encoding=\"%1\"?>\n<!-- Promoção -->").arg(declaration));
    ASSERT_TRUE(writeFile(path, GetParam().encode(xml)));
    Report report;
    report.loadFromFile(path);
    // A small edit, so save has changes to write.
    setFirstBandHeight(report, 30);
    report.save();
    const QByteArray saved = readFile(path);
    EXPECT_TRUE(saved.contains("encoding=\"utf-8\"")) << saved.left(80).toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("Promoção à vista").toUtf8()));
    // The comment's bytes are checked only for the Latin-1 row.
    if (declaration == QLatin1String("ISO-8859-1")) {
        EXPECT_TRUE(saved.contains(QStringLiteral("<!-- Promoção -->").toUtf8()));
    }
    Report again;
    again.loadFromFile(path);
    EXPECT_EQ(again.document()->model().pages[0].bands[0].objects[0].text,
              QStringLiteral("Promoção à vista"));
}

INSTANTIATE_TEST_SUITE_P(Files, ReadInAnotherEncoding,
                         ::testing::Values(EncodedTemplate{"Latin1",
                                                           [](const QString& xml) {
                                                               return xml.toLatin1();
                                                           }},
                                           EncodedTemplate{"Utf16WithMark",
                                                           [](const QString& xml) {
                                                               // A two-byte mark, then the string's UTF-16 code
                                                               // units as they lie in memory, two bytes per QChar.
                                                               QByteArray out("\xff\xfe", 2);
                                                               out.append(
                                                                   reinterpret_cast<const char*>(xml.utf16()),
                                                                   xml.size() * 2);
                                                               return out;
                                                           }}),
                         RowName{});

} // namespace

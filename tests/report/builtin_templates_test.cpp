// The two built-in templates rendered to PDF and read back.
#include "report/report.h"
#include "report_test_support.h"
#include "support/named_rows.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zk::report;
using namespace zk::test;

namespace {

// Fixture for the tests that write PDFs. Each test gets a fresh temporary directory, so files with
// the same name in different tests never meet, and QTemporaryDir removes the directory along with
// the fixture.
class BuiltInTemplates : public ::testing::Test
{
protected:
    // Returns the path of a file inside this test's directory. The same name always gives the same
    // path, which is how a test writes a PDF and then reads that same file back.
    QString pdf(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

// A single record must fill exactly one 100 × 60 mm page. The page must print the record's texts
// and its formatted price, and carry the bar code as an EAN-13 that a reader decodes back to the
// same digits.
TEST_F(BuiltInTemplates, DefaultLabelPrintsTextsPricesAndBarcodeOnA100x60Page)
{
    Report report;
    // The built-in template is loaded before any dataset is added, as in every test here.
    report.loadBuiltIn(BuiltInTemplate::DefaultLabel);
    // Registered under the user name; the template writes the dataset name
    // with another case.
    report.addDataSet(
        QStringLiteral("fsProdutosEtiqueta"),
        table(labelFields(), {labelRecord(QStringLiteral("Café torrado 500g"), 1234.5,
                                          QStringLiteral("2990000001238"), QStringLiteral("UN"), 123)}));
    // Every check below reads this exported file back, so the checks test what was drawn rather
    // than the report's model.
    report.exportPdf(pdf("label.pdf"));

    const QString text = pdfText(pdf("label.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Café torrado 500g"))) << text.toStdString();
    // The price 1234.5 passes through the template's numeric format and prints as 1.234,50. That
    // format uses the pattern ###,###,##0.00 with a comma as the decimal separator, as the
    // parameterised test below checks.
    EXPECT_TRUE(text.contains(QStringLiteral("1.234,50"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("R$:")));
    EXPECT_TRUE(text.contains(QStringLiteral("Unid.:")));
    EXPECT_TRUE(text.contains(QStringLiteral("Cód: 123")));
    // One record gives one page. The page size is compared within 0.2 mm of 100 × 60.
    EXPECT_EQ(pdfPageCount(pdf("label.pdf")), 1);
    const QSizeF size = pdfPageSizeMm(pdf("label.pdf"));
    EXPECT_NEAR(size.width(), 100.0, 0.2);
    EXPECT_NEAR(size.height(), 60.0, 0.2);
    // decodeBarcodes returns each symbol as its type and value joined by a colon. Exactly one
    // EAN-13 carrying the record's digits is expected.
    EXPECT_EQ(decodeBarcodes(pdf("label.pdf")), QStringList{QStringLiteral("EAN-13:2990000001238")});
    // The notes must be empty even though the dataset's name differs in case from the template's.
    // When they are not empty, they are joined and printed with the failure.
    EXPECT_TRUE(report.diagnostics().notes().isEmpty())
        << report.diagnostics().notes().join('\n').toStdString();
}

// Five records at two labels per page need three pages: 2 + 2 + 1.
TEST_F(BuiltInTemplates, DefaultLabelPutsTwoLabelsOnEachPageLikeTheBandHeightSays)
{
    Report report;
    report.loadBuiltIn(BuiltInTemplate::DefaultLabel);
    QList<QVariantList> rows;
    // Each record gets its own description and the price 10 + i, so every label can be told apart
    // in the extracted text.
    for (int i = 0; i < 5; ++i)
        rows.append(labelRecord(QStringLiteral("Produto %1").arg(i), 10 + i, QStringLiteral("2990000001238"),
                                QStringLiteral("KG"), i));
    report.addDataSet(QStringLiteral("fsProdutosEtiqueta"), table(labelFields(), rows));
    report.exportPdf(pdf("labels.pdf"));
    EXPECT_EQ(pdfPageCount(pdf("labels.pdf")), 3);
    const QString text = pdfText(pdf("labels.pdf"));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(text.contains(QStringLiteral("Produto %1").arg(i)));
    // The last record, i = 4, has price 14 and must print as 14,00. This shows that the record
    // left alone on the third page was printed too.
    EXPECT_TRUE(text.contains(QStringLiteral("14,00")));
}

// The default label's page, band and objects as the label screen describes
// them; a drift here moves every label printed before a template is loaded.
TEST(BuiltInDefaultLabel, PageAndBandHaveTheDescribedGeometry)
{
    // Parses the template's bytes straight into its model, with no Report involved. The geometry
    // is therefore checked as the template stores it, not as it is drawn.
    Diagnostics diagnostics;
    const auto doc =
        TemplateDocument::fromBytes(builtInTemplateBytes(BuiltInTemplate::DefaultLabel), diagnostics);
    // The counts are asserted before front() is used, so an empty list stops the test instead of
    // reading past its end.
    ASSERT_EQ(doc->model().pages.size(), 1u);
    const ReportPage& page = doc->model().pages.front();
    EXPECT_EQ(page.paperSize, 256); // custom paper: a label roll, not a sheet
    EXPECT_DOUBLE_EQ(page.paperWidthMm, 100.0);
    EXPECT_DOUBLE_EQ(page.paperHeightMm, 60.0);
    EXPECT_FALSE(page.landscape);
    // All four page margins must be exactly 1 mm.
    for (double margin : {page.leftMarginMm, page.topMarginMm, page.rightMarginMm, page.bottomMarginMm})
        EXPECT_DOUBLE_EQ(margin, 1.0);
    ASSERT_EQ(page.bands.size(), 1u);
    const Band& band = page.bands.front();
    // A single master-data band, bound to the same dataset name the label tests register their
    // rows under.
    EXPECT_EQ(band.kind, Band::Kind::MasterData);
    EXPECT_EQ(band.dataSet, QStringLiteral("fsProdutosEtiqueta"));
    // The band's height and top are doubles, so they are compared within 0.01.
    EXPECT_NEAR(band.heightMm, 28.0, 0.01);
    EXPECT_NEAR(band.topMm, 5.0, 0.01);
    EXPECT_EQ(band.columns, 1);
    // Seven objects, one for each case in the parameterised test below.
    EXPECT_EQ(band.objects.size(), 7u);
}

// Where one of the default label's objects sits and how its font is set. The object is looked up
// by its text, or by the expression if it is a bar code.
struct LabelObjectCase
{
    const char* name;
    const char* text; // text, or the barcode's expression
    double left, top, width, height;
    double fontPx;
    bool bold;
};

// Lets gtest print a case readably in failure messages instead of as raw bytes.
void PrintTo(const LabelObjectCase& c, std::ostream* os)
{
    *os << c.text << " at " << c.left << ", " << c.top << " size " << c.width << " x " << c.height << " font "
        << c.fontPx << "px" << (c.bold ? " bold" : "");
}

class DefaultLabelObject : public ::testing::TestWithParam<LabelObjectCase>
{
};

TEST_P(DefaultLabelObject, SitsWhereTheLabelPutsIt)
{
    const auto& c = GetParam();
    Diagnostics diagnostics;
    const auto doc =
        TemplateDocument::fromBytes(builtInTemplateBytes(BuiltInTemplate::DefaultLabel), diagnostics);
    // The page and band are taken without checks here, relying on the geometry test above. The
    // template is parsed again for each case.
    const Band& band = doc->model().pages.front().bands.front();
    const QString wanted = QString::fromUtf8(c.text);
    const ReportObject* found = nullptr;
    // A bar code is matched by its expression and every other object by its text. When several
    // objects match, the last one found is kept.
    for (const auto& o : band.objects)
        if ((o.kind == ReportObject::Kind::Barcode ? o.expression : o.text) == wanted)
            found = &o;
    // A missing object stops the case here, before the null pointer is dereferenced.
    ASSERT_NE(found, nullptr) << c.text;
    EXPECT_NEAR(found->geometry.left(), c.left, 0.01) << c.text;
    EXPECT_NEAR(found->geometry.top(), c.top, 0.01) << c.text;
    EXPECT_NEAR(found->geometry.width(), c.width, 0.01) << c.text;
    EXPECT_NEAR(found->geometry.height(), c.height, 0.01) << c.text;
    // Every object uses Arial; only the pixel size and the bold flag vary from case to case.
    EXPECT_EQ(found->font.family, QStringLiteral("Arial"));
    EXPECT_DOUBLE_EQ(found->font.pixelSize, c.fontPx) << c.text;
    EXPECT_EQ(found->font.bold, c.bold) << c.text;
    // Only the bar code is checked for its symbology, a wide-bar ratio of 2 and a zoom of 1.5.
    if (found->kind == ReportObject::Kind::Barcode) {
        EXPECT_EQ(found->barType, QStringLiteral("bcCodeEAN13"));
        EXPECT_DOUBLE_EQ(found->wideBarRatio, 2.0);
        EXPECT_DOUBLE_EQ(found->zoom, 1.5);
    }
    // Objects bound to the price field must carry the numeric format that turned 1234.5 into
    // 1.234,50 in the first test.
    if (wanted.contains(QStringLiteral("\"preco\""))) {
        EXPECT_EQ(found->format.kind, DisplayFormat::Kind::Numeric);
        EXPECT_EQ(found->format.pattern, QStringLiteral("###,###,##0.00"));
        EXPECT_EQ(found->format.decimalSeparator, QStringLiteral(","));
    }
    // Only the horizontal-centre bit is tested, so other alignment bits may also be set on the
    // description.
    if (wanted.contains(QStringLiteral("\"descricao\""))) {
        EXPECT_TRUE(found->alignment & Qt::AlignHCenter);
    }
}

// One case for each of the seven band objects. The captions are plain texts, and the other objects
// are field expressions over the label dataset.
INSTANTIATE_TEST_SUITE_P(
    Objects, DefaultLabelObject,
    ::testing::Values(
        LabelObjectCase{"Description", "[FsProdutosEtiqueta.\"descricao\"]", 1.0, 0.2, 96.0, 9.0, 15, true},
        LabelObjectCase{"PriceCaption", "R$:", 3.4, 9.6, 12.3, 5.5, 16, true},
        LabelObjectCase{"Price", "[FsProdutosEtiqueta.\"preco\"]", 10.9, 8.5, 36.0, 9.0, 32, true},
        LabelObjectCase{"Barcode", "<FsProdutosEtiqueta.\"codigo_barras\">", 51.4, 10.9, 41.7, 15.0, 11,
                        false},
        LabelObjectCase{"UnitCaption", "Unid.:", 3.1, 17.4, 10.3, 4.5, 13, false},
        LabelObjectCase{"Unit", "[FsProdutosEtiqueta.\"unidade\"]", 13.6, 17.3, 26.3, 4.5, 13, false},
        LabelObjectCase{"InternalCode", "Cód: [FsProdutosEtiqueta.\"codigo_interno\"]", 3.1, 22.5, 22.0, 4.5,
                        12, false}),
    RowName{});

// A recipient's tax document as stored and the masked form it should print as. An empty expected
// value means no masked document is printed at all.
struct VolumeCase
{
    const char* name;
    const char* document;
    const char* expected;
};

void PrintTo(const VolumeCase& c, std::ostream* os)
{
    *os << "document '" << c.document << "' -> '" << c.expected << "'";
}

// Parameterised and still a BuiltInTemplates, so each case writes into its own temporary directory
// through pdf().
class VolumeLabel : public BuiltInTemplates, public ::testing::WithParamInterface<VolumeCase>
{
};

TEST_P(VolumeLabel, MasksTheRecipientDocumentAndUpperCasesTheAddress)
{
    Report report;
    report.loadBuiltIn(BuiltInTemplate::VolumeLabel);
    // The field names must follow the same order as the values in each row below, position by
    // position.
    const QStringList fields = {"nof_idpk",
                                "nof_numero",
                                "nof_serie",
                                "nof_nfe_chave",
                                "nof_dest_razao_social",
                                "nof_dest_nome_fantasia",
                                "nof_dest_cnpj_cpf",
                                "nof_dest_logradouro",
                                "nof_dest_uf",
                                "nof_dest_cep",
                                "nof_dest_bairro",
                                "nof_dest_cidade",
                                "nof_dest_numero",
                                "nof_dest_complemento",
                                "qtde_volume",
                                "venda_numero"};
    QList<QVariantList> rows;
    // Two rows, one per volume, numbered "1 de 2" and "2 de 2". Each row prints on its own page,
    // hence the page count of 2.
    for (int i = 1; i <= 2; ++i)
        rows.append({7, 1234, 1, QString(), QStringLiteral("Mercado Bom Preço Ltda"), QString(),
                     QString::fromLatin1(GetParam().document), QStringLiteral("Rua das Flores"),
                     QStringLiteral("sp"), QStringLiteral("01001000"), QStringLiteral("Centro"),
                     QStringLiteral("São Paulo"), QStringLiteral("12"), QString(),
                     QStringLiteral("%1 de 2 CAIXA").arg(i), QStringLiteral("99")});
    report.addDataSet(QStringLiteral("FrxDsNotaFiscal"), table(fields, rows));
    report.exportPdf(pdf("volume.pdf"));
    EXPECT_EQ(pdfPageCount(pdf("volume.pdf")), 2);
    // simplified() collapses line breaks and runs of spaces, so a phrase that the PDF splits over
    // lines still matches.
    const QString text = pdfText(pdf("volume.pdf")).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Mercado Bom Preço Ltda")));
    EXPECT_TRUE(text.contains(QStringLiteral("NFe: 1234 - 1")));
    // The address is joined from street, number, district, city, state and postal code, then
    // upper-cased. The lower-case "sp" in the data therefore prints as SP.
    EXPECT_TRUE(text.contains(QStringLiteral("RUA DAS FLORES 12, CENTRO, SÃO PAULO/SP, 01001000")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1 de 2 CAIXA")));
    EXPECT_TRUE(text.contains(QStringLiteral("2 de 2 CAIXA")));
    // When the expected value is empty, the mask check is skipped. The test instead asserts that
    // no doubled dot appears, as an empty document run through a mask might leave.
    if (*GetParam().expected)
        EXPECT_TRUE(text.contains(QString::fromLatin1(GetParam().expected))) << text.toStdString();
    else
        EXPECT_FALSE(text.contains(QStringLiteral("..")));
    // No diagnostics may arise while loading or rendering the volume template.
    EXPECT_TRUE(report.diagnostics().notes().isEmpty())
        << report.diagnostics().notes().join('\n').toStdString();
}

// Eleven digits take the person's mask 000.000.000-00 and fourteen the company's
// 00.000.000/0000-00. An empty document prints nothing masked.
INSTANTIATE_TEST_SUITE_P(Documents, VolumeLabel,
                         ::testing::Values(VolumeCase{"PersonsTaxNumber", "12345678901", "123.456.789-01"},
                                           VolumeCase{"CompanysTaxNumber", "12345678000195",
                                                      "12.345.678/0001-95"},
                                           VolumeCase{"NoTaxNumber", "", ""}),
                         RowName{});

} // namespace

// The label records built from the list, their prices, and a print through
// the default label read back from the PDF.
#include "core/store/memtable.h"
#include "labels/itensetiqueta.h"
#include "labels/precopacote.h"
#include "labels/registrosetiqueta.h"
#include "labels_fixture.h"
#include "report/datasetsource.h"
#include "report/report.h"
#include "report_test_support.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

namespace zk::test {
namespace {

using labels::ContagemEtiquetas;

// PreencherEtiquetas fills records, and column reads one of its fields as text.
class RecordsTest : public LabelsDbTest
{
protected:
    MemTable records;
    QStringList column(const char* field) { return LabelsDbTest::column(records, field); }
};

// The prefix is followed by the code padded to nine digits and an EAN-13 check digit: for
// 299000000123 the weighted sum is 52, so the check digit is 8.
TEST(InHouseBarcode, CarriesThePaddedCodeAndTheCheckDigit)
{
    EXPECT_EQ(labels::CodigoBarrasInterno(QStringLiteral("299"), QStringLiteral("123")),
              QStringLiteral("2990000001238"));
    EXPECT_EQ(labels::CodigoBarrasInterno(QStringLiteral("288"), QStringLiteral("45")),
              QStringLiteral("2880000000457"));
    EXPECT_EQ(labels::CodigoBarrasInterno(QStringLiteral("299"), QStringLiteral("0")),
              QStringLiteral("2990000000002"));
}

// "Três" yields three records and "Pacote" one, giving 4 labels. The zero-quantity row counts as a
// product but adds no record, making 3 products. Ten-digit, null and blank codes, and company 20's
// row, are left out.
TEST_F(RecordsTest, EachLabelIsARecordAndRowsWithoutACodeAreLeftOut)
{
    addItem(kEmpresa, 1, 123, 3, 5, {}, QStringLiteral("Três"));
    addItem(kEmpresa, 5, 77, 0, 12.9, {}, QStringLiteral("Nenhuma"));
    addItem(kEmpresa, 3, QStringLiteral("1234567890"), 2, 1, {}, QStringLiteral("Longo"));
    addItem(kEmpresa, 4242, QVariant(), 2, 1, {}, QStringLiteral("Nulo"));
    addItem(kEmpresa, 4242, QStringLiteral(" "), 2, 1, {}, QStringLiteral("Branco"));
    addItem(kEmpresa, 1, 123, 1, 33, 45, QStringLiteral("Pacote"));
    addItem(kOutra, 9, 123, 4, 7, {}, QStringLiteral("Outra empresa"));
    const ContagemEtiquetas c = labels::PreencherEtiquetas(*db, kEmpresa, records);
    EXPECT_EQ(c.produtos, 3);
    EXPECT_EQ(c.etiquetas, 4);
    // Newest first puts "Pacote" ahead. Its barcode uses prefix 288 with package key 45, and its
    // original barcode is product 1's 7891000315507.
    EXPECT_EQ(column("descricao"), (QStringList{"Pacote", "Três", "Três", "Três"}));
    EXPECT_EQ(column("codigo_barras"),
              (QStringList{"2880000000457", "2990000001238", "2990000001238", "2990000001238"}));
    EXPECT_EQ(column("unidade"), (QStringList{"UN", "UN", "UN", "UN"}));
    EXPECT_EQ(column("cod_barra_original").first(), QStringLiteral("7891000315507"));
    EXPECT_EQ(records.fieldCount(), 23);
}

// The row's code is 12, but product 3's current code has ten digits, so neither code is turned
// into a barcode and the row yields nothing.
TEST_F(RecordsTest, AProductWhoseCodeGrewPastNineDigitsPrintsNoWrongBarcode)
{
    addItem(kEmpresa, 3, 12, 1, 1);
    const ContagemEtiquetas c = labels::PreencherEtiquetas(*db, kEmpresa, records);
    EXPECT_EQ(c.produtos, 0);
    EXPECT_EQ(records.recordCount(), 0);
}

// With product 4242 gone, description and code 31 come from the row itself, and the unit is empty.
TEST_F(RecordsTest, ARowWhoseProductWasDeletedPrintsWithItsOwnValues)
{
    addItem(kEmpresa, 4242, 31, 1, 9.9, {}, QStringLiteral("Produto apagado"));
    labels::PreencherEtiquetas(*db, kEmpresa, records);
    EXPECT_EQ(column("descricao"), QStringList{"Produto apagado"});
    EXPECT_EQ(column("codigo_barras"),
              QStringList{labels::CodigoBarrasInterno(QStringLiteral("299"), QStringLiteral("31"))});
    EXPECT_EQ(column("unidade"), QStringList{""});
}

// The 5000 inserts run in one transaction under the database lock, and both builders must return
// every row.
TEST_F(RecordsTest, FiveThousandRowsAreListedAndBuiltWhole)
{
    {
        auto lock = db->lock();
        db->execute(QStringLiteral("begin"));
        for (int i = 0; i < 5000; ++i)
            db->execute(
                QStringLiteral(
                    "insert into produto_etiqueta (empresa_idpk, descricao, qtde, preco, codigo_interno, "
                    "produto_idpk) values (10, 'Item', 1, 1.5, :c, 1)"),
                {{":c", i + 1}});
        db->execute(QStringLiteral("commit"));
    }
    const ContagemEtiquetas c = labels::PreencherEtiquetas(*db, kEmpresa, records);
    EXPECT_EQ(c.produtos, 5000);
    EXPECT_EQ(records.recordCount(), 5000);
    MemTable shown;
    labels::CarregarItensEtiqueta(*db, kEmpresa, shown);
    EXPECT_EQ(shown.recordCount(), 5000);
}

// "12a" cannot become a digit code, so building the records throws.
TEST_F(RecordsTest, ACodeThatIsNoNumberFailsClearly)
{
    addItem(kEmpresa, 4242, QStringLiteral("12a"), 1, 1);
    EXPECT_THROW(labels::PreencherEtiquetas(*db, kEmpresa, records), std::runtime_error);
}

struct PackagePriceCase
{
    std::string name;
    QVariant multiplicador;
    QVariant tipo;
    double valor;
    double expected;
};
void PrintTo(const PackagePriceCase& c, std::ostream* os)
{
    *os << c.name;
}
class PackagePriceTable : public ::testing::TestWithParam<PackagePriceCase>
{
};
TEST_P(PackagePriceTable, APackageIsPricedByItsRuleAndNeverAtZero)
{
    const PackagePriceCase& c = GetParam();
    EXPECT_DOUBLE_EQ(labels::PrecoPacote(5.0, c.multiplicador, c.tipo, c.valor), c.expected);
}
// With base 5.0 and multiplier 6: rule 1 gives 30, rule 2 adds 10 % for 33, and rule 3 takes 10 %
// off for 27. A fixed 12.5 is kept, while fixed zero, a null multiplier, unknown rule 9 or no
// package at all fall back to 5.
INSTANTIATE_TEST_SUITE_P(
    Packages, PackagePriceTable,
    ::testing::Values(PackagePriceCase{"BaseTimesMultiplier", 6, 1, 0, 30},
                      PackagePriceCase{"IncreaseByPercent", 6, 2, 10, 33},
                      PackagePriceCase{"DiscountByPercent", 6, 3, 10, 27},
                      PackagePriceCase{"FixedValue", 6, 4, 12.5, 12.5},
                      PackagePriceCase{"FixedZeroFallsBackToTheProduct", 6, 4, 0, 5},
                      PackagePriceCase{"NullMultiplierFallsBackToTheProduct", QVariant(), 1, 0, 5},
                      PackagePriceCase{"UnknownRuleFallsBackToTheProduct", 6, 9, 10, 5},
                      PackagePriceCase{"NoPackageRowFallsBackToTheProduct", QVariant(), QVariant(), 0, 5}),
    RowName{});

struct PriceCase
{
    std::string name;
    labels::TipoDescAcresc tipo;
    QString percentual;
    QString parcelas;
    double vista, prazo, parcela;
    QString texto;
};
void PrintTo(const PriceCase& c, std::ostream* os)
{
    *os << c.name;
}
class PriceTable : public RecordsTest, public ::testing::WithParamInterface<PriceCase>
{
};
TEST_P(PriceTable, CashAndInstalmentPricesFollowTheConditions)
{
    const PriceCase& c = GetParam();
    // One row priced 500 is the base for every case below.
    addItem(kEmpresa, 1, 123, 1, 500);
    labels::PreencherEtiquetas(*db, kEmpresa, records);
    labels::CalcularCondicoesPagamento(
        records, {c.tipo, labels::ObterPercentual(c.percentual), labels::ObterParcelas(c.parcelas)});
    EXPECT_DOUBLE_EQ(records.rowValue(0, records.fieldIndex(QStringLiteral("preco_vista"))).toDouble(),
                     c.vista);
    EXPECT_DOUBLE_EQ(records.rowValue(0, records.fieldIndex(QStringLiteral("preco_prazo"))).toDouble(),
                     c.prazo);
    EXPECT_DOUBLE_EQ(
        records.rowValue(0, records.fieldIndex(QStringLiteral("valor_parcela_prazo"))).toDouble(), c.parcela);
    EXPECT_EQ(records.rowValue(0, records.fieldIndex(QStringLiteral("parcelamento_prazo"))).toString(),
              c.texto);
}
using T = labels::TipoDescAcresc;
// A 10 % cash discount gives 450 cash, and 500 over 10 instalments is 50. A 10 % increase gives
// 550 and 55. "10,5" and "10.5" both mean 10.5 %, giving 447.5, and an unreadable percentage
// counts as zero. Zero or "0,5" instalments leave the instalment value 0 and its text empty.
INSTANTIATE_TEST_SUITE_P(
    Prices, PriceTable,
    ::testing::Values(
        PriceCase{"CashDiscount", T::DescontoVista, "10", "10", 450, 500, 50, "10x 50,00"},
        PriceCase{"InstalmentIncrease", T::AcrescimoPrazo, "10", "10", 500, 550, 55, "10x 55,00"},
        PriceCase{"DecimalComma", T::DescontoVista, "10,5", "", 447.5, 500, 0, ""},
        PriceCase{"DecimalPoint", T::DescontoVista, "10.5", "", 447.5, 500, 0, ""},
        PriceCase{"UnreadablePercentage", T::DescontoVista, "abc", "2", 500, 500, 250, "2x 250,00"},
        PriceCase{"EmptyEverything", T::AcrescimoPrazo, "", "", 500, 500, 0, ""},
        PriceCase{"ZeroInstalments", T::DescontoVista, "10", "0", 450, 500, 0, ""},
        PriceCase{"ThousandsInTheInstalment", T::AcrescimoPrazo, "", "0,5", 500, 500, 0, ""}),
    RowName{});

// Records are registered under kNomeDataSet for the built-in label. The PDF must show the
// description and the package price "33,00", and decoding every page must find both EAN-13 codes.
TEST_F(RecordsTest, TheDefaultLabelPrintsTheRecordsWithReadableBarcodes)
{
    addItem(kEmpresa, 1, 123, 2, 5, {}, QStringLiteral("Sabonete Erva Doce"));
    addItem(kEmpresa, 1, 123, 1, 33, 45, QStringLiteral("Sabonete CX 6"));
    labels::PreencherEtiquetas(*db, kEmpresa, records);
    labels::CalcularCondicoesPagamento(records, {});
    report::Report rep;
    rep.loadBuiltIn(report::BuiltInTemplate::DefaultLabel);
    rep.addDataSet(QLatin1String(labels::kNomeDataSet), std::make_shared<report::DataSetSource>(records));
    const QString pdf = path(QStringLiteral("labels.pdf"));
    ASSERT_GT(rep.exportPdf(pdf), 0);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Sabonete Erva Doce"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("33,00"))) << text.toStdString();
    QStringList codes;
    for (int page = 1; page <= pdfPageCount(pdf); ++page)
        codes << decodeBarcodes(pdf, page);
    EXPECT_TRUE(codes.contains(QStringLiteral("EAN-13:2880000000457"))) << codes.join(' ').toStdString();
    EXPECT_TRUE(codes.contains(QStringLiteral("EAN-13:2990000001238"))) << codes.join(' ').toStdString();
}

} // namespace
} // namespace zk::test

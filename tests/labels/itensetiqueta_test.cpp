// Adding products to the label list, and the list's own operations: what a
// row holds, which company sees it, the editor's rules and the row marks.
#include "core/store/memtable.h"
#include "labels/insereproduto.h"
#include "labels/itensetiqueta.h"
#include "labels_fixture.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

namespace zk::test {
namespace {

using labels::ItemInserido;

// No members are added, so each test sees only the fixture's catalogue, and SetUp inserts no label
// rows.
class InsertTest : public LabelsDbTest
{
};

// Package 45 supplies its own barcode and "CX 6" suffix. Its rule 2 with valor 10 turns 5.00 × 6 =
// 30.00 into 33.00 (10 % more), and the stored row keeps package key 45 and quantity 2.
TEST_F(InsertTest, APackageTakesItsNameBarcodeAndPriceRule)
{
    // Arguments are company, quantity, product key as text and package key as text.
    const ItemInserido i = labels::InsereProduto(*db, kEmpresa, 2, QStringLiteral("1"), QStringLiteral("45"));
    ASSERT_TRUE(i.inserido) << i.erro.toStdString();
    EXPECT_EQ(i.descricao, QStringLiteral("Sabonete Erva Doce CX 6"));
    EXPECT_DOUBLE_EQ(i.preco, 33.0);
    EXPECT_EQ(i.codBarraOriginal, QStringLiteral("17891000315504"));
    EXPECT_EQ(scalar(QStringLiteral("select pacote_barra_idpk from produto_etiqueta where idpk = :i"),
                     {{":i", i.idpk}})
                  .toLongLong(),
              45);
    EXPECT_EQ(
        scalar(QStringLiteral("select qtde from produto_etiqueta where idpk = :i"), {{":i", i.idpk}}).toInt(),
        2);
}

TEST_F(InsertTest, APackagePricedAtZeroFallsBackToTheProductPrice)
{
    const ItemInserido i = labels::InsereProduto(*db, kEmpresa, 1, QStringLiteral("2"), QStringLiteral("46"));
    ASSERT_TRUE(i.inserido);
    EXPECT_DOUBLE_EQ(i.preco, 2.5);
}

// Product 2's barcode column holds the text "SEM GTIN", yet the stored row's cod_barra_original
// must read back empty.
TEST_F(InsertTest, SemGtinIsStoredAsNoBarcode)
{
    const ItemInserido i = labels::InsereProduto(*db, kEmpresa, 1, QStringLiteral("2"), {});
    ASSERT_TRUE(i.inserido);
    EXPECT_EQ(scalar(QStringLiteral("select cod_barra_original from produto_etiqueta")).toString(),
              QString());
}

// Package "0" means no package: the price stays at product 1's 5.00, the package key is 0 and no
// package barcode is kept.
TEST_F(InsertTest, PackageZeroFromTheProductSearchAddsThePlainProduct)
{
    const ItemInserido i = labels::InsereProduto(*db, kEmpresa, 1, QStringLiteral("1"), QStringLiteral("0"));
    ASSERT_TRUE(i.inserido);
    EXPECT_DOUBLE_EQ(i.preco, 5.0);
    EXPECT_EQ(i.pacoteBarraIdpk, 0);
    EXPECT_EQ(i.codBarraOriginal, QString());
}

TEST_F(InsertTest, AnotherProductsPackageLendsNothing)
{
    const ItemInserido i = labels::InsereProduto(*db, kEmpresa, 1, QStringLiteral("5"), QStringLiteral("45"));
    ASSERT_TRUE(i.inserido);
    EXPECT_DOUBLE_EQ(i.preco, 12.9);
    EXPECT_EQ(i.pacoteBarraIdpk, 0);
}

// Both 0 and -2 come back as quantity 1 on the returned item.
TEST_F(InsertTest, QuantitiesBelowOneBecomeOne)
{
    for (int q : {0, -2}) {
        const ItemInserido i = labels::InsereProduto(*db, kEmpresa, q, QStringLiteral("5"), {});
        EXPECT_EQ(i.qtde, 1);
    }
}

// Product 3's code 1234567890 has ten characters; the item is still inserted, only with a warning
// attached.
TEST_F(InsertTest, ATenCharacterCodeIsAddedWithItsWarning)
{
    const ItemInserido i = labels::InsereProduto(*db, kEmpresa, 1, QStringLiteral("3"), {});
    ASSERT_TRUE(i.inserido);
    EXPECT_TRUE(i.aviso.startsWith(QStringLiteral("Código interno do produto com tamanho maior que 9")));
}

// "9" is company 20's product, "777" does not exist, "abc" and "" are no numbers. Each fails with
// an error text that mensagemErroInsercao prefixes with the title and CRLF, and no row is written.
TEST_F(InsertTest, AnotherCompanysOrAMissingProductAddsNothing)
{
    for (const char* id : {"9", "777", "abc", ""}) {
        const ItemInserido i = labels::InsereProduto(*db, kEmpresa, 1, QLatin1String(id), {});
        EXPECT_FALSE(i.inserido) << id;
        EXPECT_FALSE(i.erro.isEmpty());
        EXPECT_TRUE(labels::mensagemErroInsercao(i).startsWith(
            QStringLiteral("Erro ao inserir produto para impressão!\r\n")));
    }
    EXPECT_EQ(count(QStringLiteral("produto_etiqueta")), 0);
}

// The loaded list lands in shown, and column reads one of its fields as text.
class ListTest : public LabelsDbTest
{
protected:
    MemTable shown;
    QStringList column(const char* field) { return LabelsDbTest::column(shown, field); }
};

// "B" was inserted after "A", so it is listed first; company 20's row appears only when company 20
// is loaded.
TEST_F(ListTest, EachCompanySeesOnlyItsOwnRowsNewestFirst)
{
    addItem(kEmpresa, 1, 123, 1, 5, {}, QStringLiteral("A"));
    addItem(kOutra, 9, 123, 1, 7, {}, QStringLiteral("Outra"));
    addItem(kEmpresa, 5, 77, 1, 12.9, {}, QStringLiteral("B"));
    labels::CarregarItensEtiqueta(*db, kEmpresa, shown);
    EXPECT_EQ(column("descricao"), (QStringList{"B", "A"}));
    labels::CarregarItensEtiqueta(*db, kOutra, shown);
    EXPECT_EQ(column("descricao"), (QStringList{"Outra"}));
}

// The first row keeps its own code 999 but shows product 1's current 123; the second points at
// missing product 4242 and keeps its own 31. Newest first puts 31 ahead, and a null package shows
// as "0".
TEST_F(ListTest, ARowShowsTheProductsCurrentCodeOrItsOwnWhenTheProductIsGone)
{
    addItem(kEmpresa, 1, 999, 1, 5);
    addItem(kEmpresa, 4242, 31, 1, 5);
    labels::CarregarItensEtiqueta(*db, kEmpresa, shown);
    EXPECT_EQ(column("codigo_interno"), (QStringList{"31", "123"}));
    EXPECT_EQ(column("pacote_barra_idpk"), (QStringList{"0", "0"}));
}

// The return value is the number of rows deleted, here 1; company 20's row remains.
TEST_F(ListTest, DeletingAllEmptiesOnlyTheOpenCompanysList)
{
    addItem(kEmpresa, 1, 123, 1, 5);
    addItem(kOutra, 9, 123, 1, 7);
    EXPECT_EQ(labels::excluirTodosItens(*db, kEmpresa), 1);
    EXPECT_EQ(count(QStringLiteral("produto_etiqueta")), 1);
}

// A key owned by company 20 is refused with false and left in place; only the open company's key
// is deleted.
TEST_F(ListTest, OneRowIsDeletedOnlyFromTheOpenCompany)
{
    const qint64 other = addItem(kOutra, 9, 123, 1, 7);
    const qint64 mine = addItem(kEmpresa, 1, 123, 1, 5);
    EXPECT_FALSE(labels::excluirItem(*db, kEmpresa, other));
    EXPECT_TRUE(labels::excluirItem(*db, kEmpresa, mine));
    EXPECT_EQ(count(QStringLiteral("produto_etiqueta")), 1);
}

// Description and dates are trimmed, and the validity date keeps only its first 15 characters,
// "31/12/2025 e ma"; the price is stored as a number and reads back "1234.5".
TEST_F(ListTest, AnEditIsSavedTrimmedWithDatesCutTo15Characters)
{
    const qint64 id = addItem(kEmpresa, 1, 123, 1, 5);
    labels::EdicaoItem e;
    e.idpk = id;
    e.descricao = QStringLiteral("  Sabonete novo  ");
    e.qtde = 4;
    e.preco = 1234.5;
    e.dataFabricacao = QStringLiteral(" 01/02/2024 ");
    e.dataValidade = QStringLiteral("31/12/2025 e mais texto");
    e.observacao = QStringLiteral("nota");
    labels::salvarEdicao(*db, kEmpresa, e);
    labels::CarregarItensEtiqueta(*db, kEmpresa, shown);
    EXPECT_EQ(column("descricao"), QStringList{"Sabonete novo"});
    EXPECT_EQ(column("data_fabricacao"), QStringList{"01/02/2024"});
    EXPECT_EQ(column("data_validade"), QStringList{"31/12/2025 e ma"});
    EXPECT_EQ(column("preco"), QStringList{"1234.5"});
}

// The row exists but belongs to company 20, so saving it under company 10 throws rather than
// silently updating nothing.
TEST_F(ListTest, EditingARowThatWentAwayIsRefused)
{
    const qint64 id = addItem(kOutra, 9, 123, 1, 7);
    labels::EdicaoItem e;
    e.idpk = id;
    EXPECT_THROW(labels::salvarEdicao(*db, kEmpresa, e), std::runtime_error);
}

// Raw box text and the quantity normalizarQuantidade must turn it into.
struct QuantityCase
{
    std::string name;
    QString text;
    int expected;
};
void PrintTo(const QuantityCase& c, std::ostream* os)
{
    *os << c.name;
}
class QuantityTable : public ::testing::TestWithParam<QuantityCase>
{
};
TEST_P(QuantityTable, TheQuantityBoxKeepsAWholeNumberFromOne)
{
    EXPECT_EQ(labels::normalizarQuantidade(GetParam().text), GetParam().expected);
}
// Empty, zero, negative, letters and 2147483648 (one past the largest 32-bit int) all become 1;
// only "5" is kept as typed.
INSTANTIATE_TEST_SUITE_P(Editor, QuantityTable,
                         ::testing::Values(QuantityCase{"Empty", "", 1}, QuantityCase{"Zero", "0", 1},
                                           QuantityCase{"Negative", "-2", 1},
                                           QuantityCase{"Letters", "abc", 1},
                                           QuantityCase{"Past32Bits", "2147483648", 1},
                                           QuantityCase{"Five", "5", 5}),
                         RowName{});

// Output uses dots for thousands and a comma with two decimals: 1234.5 gives "1.234,50". "1234,5"
// is read and rewritten the same way, and empty or unreadable text gives "0,00".
TEST(PriceBox, ShowsAndReadsBrazilianMoneyWhateverTheProcessLocale)
{
    EXPECT_EQ(labels::formatarPreco(1234.5), QStringLiteral("1.234,50"));
    EXPECT_EQ(labels::normalizarTextoPreco(QStringLiteral("1.234,50")), QStringLiteral("1.234,50"));
    EXPECT_EQ(labels::normalizarTextoPreco(QStringLiteral("1234,5")), QStringLiteral("1.234,50"));
    EXPECT_EQ(labels::normalizarTextoPreco(QString()), QStringLiteral("0,00"));
    EXPECT_EQ(labels::normalizarTextoPreco(QStringLiteral("abc")), QStringLiteral("0,00"));
}

// Product code, package code, and how the expected warning begins.
struct MarkCase
{
    std::string name;
    QString codigo;
    QString pacote;
    QString starts; // empty: no mark
};
void PrintTo(const MarkCase& c, std::ostream* os)
{
    *os << c.name;
}
class MarkTable : public ::testing::TestWithParam<MarkCase>
{
};
TEST_P(MarkTable, RowsThatCannotGetAnInHouseBarcodeAreExplained)
{
    const QString aviso = labels::AvisoCodigoBarras(GetParam().codigo, GetParam().pacote);
    if (GetParam().starts.isEmpty())
        EXPECT_TRUE(aviso.isEmpty());
    else
        EXPECT_TRUE(aviso.startsWith(GetParam().starts)) << aviso.toStdString();
}
// With both codes ten characters long, the package warning is the one returned, so the package
// code is checked first.
INSTANTIATE_TEST_SUITE_P(Marks, MarkTable,
                         ::testing::Values(MarkCase{"Normal", "123", "0", ""},
                                           MarkCase{"EmptyCode", "", "0",
                                                    QStringLiteral("É necessário ter um código interno")},
                                           MarkCase{"TenCharacterCode", "1234567890", "0",
                                                    QStringLiteral("Código interno do produto")},
                                           MarkCase{"TenCharacterPackageFirst", "1234567890", "1234567890",
                                                    QStringLiteral("Código do pacote barra")}),
                         RowName{});

} // namespace
} // namespace zk::test

// The product and purchase searches' listings, the adding of a purchase's
// items and the model list of the model choice, on a real database.
#include "core/base/text.h"
#include "core/store/memtable.h"
#include "core/store/query.h"
#include "labels/comprasbusca.h"
#include "labels/modeloslistados.h"
#include "labels/produtosbusca.h"
#include "labels_fixture.h"

#include <gtest/gtest.h>

namespace zk::test {
namespace {

// Product searches against the fixture's catalogue with one more product, 7, and two more
// packages, 47 and 48.
class BuscasTest : public LabelsDbTest
{
protected:
    void SetUp() override
    {
        LabelsDbTest::SetUp();
        // A second package of product 1 (24 x 5.00 at rule 1) and a product
        // with an accented name and a package.
        exec("insert into produto (pro_idpk, pro_empresa_idpk, pro_descricao, pro_codigo_interno, "
             "pro_preco_venda, pro_inativo) values (7, 10, 'Pão Francês', 88, 0.80, 1)");
        // Package 48 is 10 of product 7 at 0.80 each, which the listing shows as "7:48:8.00";
        // package 47 likewise gives 24 × 5.00 = 120.00.
        exec("insert into produto_pacote_barra (pcb_idpk, pcb_empresa_idpk, pcb_produto_idpk, "
             "pcb_produto_unidade_idpk, pcb_multiplicador, pcb_descricao, pcb_tipo_preco, pcb_valor) values "
             "(47, 10, 1, 1, 24, 'FD 24', 1, 0), (48, 10, 7, 1, 10, 'Saco', 1, 0)");
    }
    // "product:package:price" of each row.
    QStringList produtos(const QString& texto)
    {
        // Each call builds a fresh table, so rows from an earlier search never mix into the
        // result.
        MemTable t;
        labels::criarTabelaProdutosBusca(t);
        labels::ListarProdutosBusca(*db, kEmpresa, texto, t);
        QStringList out;
        // Columns 0, 4 and 3 are the product, the package (0 for the product's own row) and the
        // label price, printed with two decimals.
        for (int r = 0; r < t.recordCount(); ++r)
            out << QStringLiteral("%1:%2:%3")
                       .arg(t.rowValue(r, 0).toString(), t.rowValue(r, 4).toString())
                       .arg(t.rowValue(r, 3).toDouble(), 0, 'f', 2);
        return out;
    }
};

struct ProdutoCase
{
    const char* name;
    const char* texto;
    QStringList linhas;
};

class ProdutoBuscaTable : public BuscasTest, public ::testing::WithParamInterface<ProdutoCase>
{
};

TEST_P(ProdutoBuscaTable, ListsTheRowsOfTheOpenCompanyWithTheirLabelPrice)
{
    // Both lists are sorted, because the order of the listing is not what is being checked.
    QStringList got = produtos(QString::fromUtf8(GetParam().texto));
    QStringList want = GetParam().linhas;
    got.sort();
    want.sort();
    EXPECT_EQ(got, want);
}

// "45" finds nothing although 45 is a package key, and "1234" gives package 46 the product's 2.50;
// the empty text lists ten rows, and product 4 is not among them.
INSTANTIATE_TEST_SUITE_P(
    Rows, ProdutoBuscaTable,
    ::testing::Values(
        ProdutoCase{"CodeListsTheProductAndEachPackage", "123", {"1:0:5.00", "1:45:33.00", "1:47:120.00"}},
        ProdutoCase{"RuleFourWithoutValueFallsBackToTheProductPrice", "1234", {"2:0:2.50", "2:46:2.50"}},
        ProdutoCase{"PackageBarcodeFindsOnlyThePackage", "17891000315504", {"1:45:33.00"}},
        ProdutoCase{"NumericSkuContainingTheText", "9988", {"6:0:0.35"}},
        ProdutoCase{"PackageIdsAreNotSearched", "45", {}},
        ProdutoCase{
            "NameFindsProductAndPackagesActiveOnly", "SABONETE", {"1:0:5.00", "1:45:33.00", "1:47:120.00"}},
        ProdutoCase{"AccentFreeTextFindsTheProductAndItsPackage", "pao", {"7:0:0.80", "7:48:8.00"}},
        ProdutoCase{"AccentedTextFindsTheProductAndItsPackage", "francês", {"7:0:0.80", "7:48:8.00"}},
        ProdutoCase{"ThePackagesOwnNameTypedWithAccentsItHasNot", "pão francês sacó", {"7:48:8.00"}},
        ProdutoCase{"BlanksAroundANameGo", "  pao francês ", {"7:0:0.80", "7:48:8.00"}},
        ProdutoCase{"BlanksAroundACodeGo", " 123\t", {"1:0:5.00", "1:45:33.00", "1:47:120.00"}},
        ProdutoCase{"ApostropheIsText", "d'agua", {"2:0:2.50", "2:46:2.50"}},
        ProdutoCase{"SqlTextIsOnlyText", "'; drop table produto; --", {}},
        ProdutoCase{"EmptyTextListsEveryActiveRow",
                    "",
                    {"1:0:5.00", "2:0:2.50", "3:0:1.00", "5:0:12.90", "6:0:0.35", "7:0:0.80", "1:45:33.00",
                     "2:46:2.50", "1:47:120.00", "7:48:8.00"}},
        ProdutoCase{"EmojiAndNothingFound", "😀 sabão", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The names a shop searches, each letter stored and typed with its accent
// or without.
TEST_F(BuscasTest, ANameIsFoundHoweverItsAccentsAreTypedInTheProductAndThePackage)
{
    // Products 20 and 21 each get a package, 49 and 50; product 22 has none, so its searches list
    // only "22:0".
    exec("insert into produto (pro_idpk, pro_empresa_idpk, pro_descricao, pro_codigo_interno, "
         "pro_preco_venda, "
         "pro_inativo) values (20, 10, 'AÇÚCAR CRISTAL', 200, 1, 1), (21, 10, 'Salsicha Müller', 210, 1, 1), "
         "(22, 10, 'Pimenta Jalapeño', 220, 1, 1)");
    exec("insert into produto_pacote_barra (pcb_idpk, pcb_empresa_idpk, pcb_produto_idpk, "
         "pcb_produto_unidade_idpk, pcb_multiplicador, pcb_descricao, pcb_tipo_preco, pcb_valor) values "
         "(49, 10, 20, 1, 1, 'Saco 5 kg', 1, 0), (50, 10, 21, 1, 1, 'Embalagem Econômica', 1, 0)");
    const struct
    {
        const char* name;
        const char* digitado;
        QStringList linhas;
    } casos[] = {
        {"AcuteUAndCedillaTyped", "açúcar", {"20:0:1.00", "20:49:1.00"}},
        {"TypedWithoutAccentsToThePackage", "acucar cristal saco", {"20:49:1.00"}},
        {"DiaeresisTypedWithoutIt", "MULLER", {"21:0:1.00", "21:50:1.00"}},
        {"DiaeresisTyped", "müller", {"21:0:1.00", "21:50:1.00"}},
        {"ThePackagesAccentTypedWithoutIt", "economica", {"21:50:1.00"}},
        {"NTildeTypedWithoutIt", "jalapeno", {"22:0:1.00"}},
        {"NTildeTypedInCapitals", "JALAPEÑO", {"22:0:1.00"}},
    };
    // Each expectation carries the case's name, so a failure points to the case that broke.
    for (const auto& c : casos) {
        QStringList linhas = produtos(QString::fromUtf8(c.digitado));
        linhas.sort();
        EXPECT_EQ(linhas, c.linhas) << c.name;
    }
}

TEST_F(BuscasTest, TheLongestTextIsSearchedAndALongerOneRefused)
{
    // Texts of exactly kMaximoTextoBusca letters, plain, accented or '[', are searched and find
    // nothing rather than being refused.
    for (const QChar letra : {QChar(u'a'), QChar(u'ã'), QChar(u'[')})
        EXPECT_EQ(produtos(QString(kMaximoTextoBusca, letra)), QStringList()) << QString(letra).toStdString();
    MemTable t;
    labels::criarTabelaProdutosBusca(t);
    // The first search leaves 3 rows in t; the too-long text then throws TextoBuscaLongo and
    // leaves those 3 rows as they were.
    labels::ListarProdutosBusca(*db, kEmpresa, QStringLiteral("123"), t);
    EXPECT_THROW(labels::ListarProdutosBusca(*db, kEmpresa, QString(32767, QChar(u'ü')), t), TextoBuscaLongo);
    EXPECT_EQ(t.recordCount(), 3);
}

TEST_F(BuscasTest, AFailingSearchKeepsThePreviousRows)
{
    MemTable t;
    labels::criarTabelaProdutosBusca(t);
    labels::ListarProdutosBusca(*db, kEmpresa, QStringLiteral("123"), t);
    // Dropping the package table makes the next search fail in the database, after a search that
    // found 3 rows.
    exec("drop table produto_pacote_barra");
    EXPECT_ANY_THROW(labels::ListarProdutosBusca(*db, kEmpresa, QStringLiteral("vela"), t));
    // The table keeps the earlier 3 rows, and produto still has 8 rows (the fixture's 7 plus
    // product 7), so nothing was deleted.
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(count("produto"), 8);
}

class ComprasTest : public LabelsDbTest
{
protected:
    // Invoice 6 carries a time of day, 3 is not released ('A'), 4 belongs to company 20, and 5
    // falls after the default period.
    void SetUp() override
    {
        LabelsDbTest::SetUp();
        exec("insert into compra (com_idpk, com_empresa_idpk, com_data, com_status, com_numero, com_serie, "
             "com_fornecedor_razao_social, com_valor_total) values "
             "(6, 10, '2026-03-05 10:30:00', 'L', '81', '1', 'Horário Gravado', 9), "
             "(1, 10, '2026-03-01', 'L', '1001', '1', 'Distribuidora São João', 100), "
             "(2, 10, '2026-03-05', 'L', '77', '2', 'Atacado 1001 Ltda', 50), "
             "(3, 10, '2026-03-05', 'A', '78', '1', 'Ainda Aberta', 10), "
             "(4, 20, '2026-03-05', 'L', '79', '1', 'Outra Empresa', 10), "
             "(5, 10, '2026-03-10', 'L', '80', '1', 'Fora do Período', 10)");
    }
    // The default period runs from 1 to 5 March; invoice 6, at 10:30 on the 5th, is still listed,
    // so the end date takes in its whole day.
    QStringList compras(const QString& texto, QDate inicio = {2026, 3, 1}, QDate fim = {2026, 3, 5})
    {
        MemTable t;
        labels::criarTabelaCompras(t);
        labels::ListarCompras(*db, kEmpresa, inicio, fim, texto, t);
        return column(t, "com_idpk");
    }
};

struct CompraCase
{
    const char* name;
    const char* texto;
    QStringList idpks;
};

class CompraBuscaTable : public ComprasTest, public ::testing::WithParamInterface<CompraCase>
{
};

TEST_P(CompraBuscaTable, ListsTheOpenCompanysReleasedInvoicesOfThePeriodByKey)
{
    EXPECT_EQ(compras(QString::fromUtf8(GetParam().texto)), GetParam().idpks);
}

// "1001" finds only invoice 1 by its number, although supplier 2's name also contains 1001; "0"
// matches no invoice number, so it searches the supplier names and finds "Atacado 1001 Ltda".
INSTANTIATE_TEST_SUITE_P(
    Filters, CompraBuscaTable,
    ::testing::Values(CompraCase{"BlankTextListsThePeriod", "  ", {"1", "2", "6"}},
                      CompraCase{"ANumberIsTriedAsTheInvoiceNumberFirst", "1001", {"1"}},
                      CompraCase{"TextSearchesTheSupplierName", "ltda", {"2"}},
                      CompraCase{"ANumberNoInvoiceHasIsSearchedInTheSupplierName", "0", {"2"}},
                      CompraCase{"SupplierTypedWithoutAccents", "sao joao", {"1"}},
                      CompraCase{"SupplierTypedWithAccentsInCapitals", "SÃO JOÃO", {"1"}},
                      CompraCase{"SupplierTypedWithAccentsItHasNot", "hôrário", {"6"}},
                      CompraCase{"BlanksAroundANumberGo", " 1001 ", {"1"}},
                      CompraCase{"BlanksAroundTheTextGo", "  são  ", {"1"}},
                      CompraCase{"SupplierInCapitals", "ATACADO", {"2"}},
                      CompraCase{"SqlTextIsOnlyText", "' or 1=1 --", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComprasTest, TheLongestTextIsSearchedAndALongerOneRefused)
{
    EXPECT_TRUE(compras(QString(kMaximoTextoBusca, QChar(u'ã'))).isEmpty());
    EXPECT_THROW(compras(QString(32767, QChar(u'ü'))), TextoBuscaLongo);
}

TEST_F(ComprasTest, DatesInTheWrongOrderListNothing)
{
    // With the dates reversed nothing is listed; over the whole year invoice 5 joins, while 3 (not
    // released) and 4 (other company) stay out.
    EXPECT_TRUE(compras(QString(), {2026, 3, 5}, {2026, 3, 1}).isEmpty());
    EXPECT_EQ(compras(QString(), {2026, 1, 1}, {2026, 12, 31}), (QStringList{"1", "2", "5", "6"}));
}

// A purchase quantity and the whole number of labels it should give.
struct Arredondamento
{
    const char* name;
    double quantidade;
    qint64 etiquetas;
};

class ArredondamentoTable : public ::testing::TestWithParam<Arredondamento>
{
};

TEST_P(ArredondamentoTable, AHalfGoesToTheEvenNeighbour)
{
    EXPECT_EQ(labels::quantidadeEtiquetas(GetParam().quantidade), GetParam().etiquetas);
}

// A half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, 0.5 gives 0, and 2.6 gives 3.
INSTANTIATE_TEST_SUITE_P(
    Quantities, ArredondamentoTable,
    ::testing::Values(Arredondamento{"TwoAndAHalf", 2.5, 2}, Arredondamento{"ThreeAndAHalf", 3.5, 4},
                      Arredondamento{"LessThanAHalf", 0.4, 0}, Arredondamento{"ExactlyAHalf", 0.5, 0},
                      Arredondamento{"OneAndAHalf", 1.5, 2}, Arredondamento{"Fraction", 2.6, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComprasTest, EveryItemBecomesALabelRowOfTheOpenCompany)
{
    exec("insert into compra_item (coi_idpk, coi_compra_idpk, coi_produto_idpk, coi_produto_codigo_interno, "
         "coi_produto_nome, coi_quantidade, coi_preco_venda, coi_produto_cod_barra) values "
         "(1, 1, 1, 123, 'Sabonete', 2.5, 5.5, ' SEM GTIN '), "
         "(2, 1, NULL, NULL, 'Avulso <b>&', 3.5, 2, '7891000315507'), "
         "(3, 2, 5, 77, 'Outra nota', 1, 1, NULL)");
    int adicionados = 0;
    labels::AdicionarItensCompra(*db, kEmpresa, 1, QStringLiteral("1001"), adicionados);
    EXPECT_EQ(adicionados, 2);
    QStringList rows;
    // In each row the cells are joined with '|' and a null shows as empty: the loose item has no
    // code or product, and " SEM GTIN " comes out as an empty barcode, while a real barcode is
    // kept.
    Query q(*db, QStringLiteral("select descricao, qtde, preco, compra_numero, empresa_idpk, codigo_interno, "
                                "produto_idpk, cod_barra_original from produto_etiqueta order by idpk"));
    q.open();
    for (int r = 0; r < q.recordCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < q.fieldCount(); ++c)
            cells << q.rowValue(r, c).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    EXPECT_EQ(rows,
              (QStringList{"Sabonete|2|5.5|1001|10|123|1|", "Avulso <b>&|4|2|1001|10|||7891000315507"}));
}

TEST_F(ComprasTest, AFailingItemKeepsTheItemsAddedBeforeIt)
{
    exec("insert into compra_item (coi_idpk, coi_compra_idpk, coi_produto_idpk, coi_produto_nome, "
         "coi_quantidade, coi_preco_venda) values (1, 1, 1, 'Primeiro', 1, 1), (2, 1, 2, NULL, 1, 1)");
    // The trigger refuses any label whose descricao is empty; here only the second item, whose
    // name is null, trips it.
    exec("create trigger recusa before insert on produto_etiqueta when new.descricao = '' begin "
         "select raise(abort, 'recusado'); end");
    int adicionados = 0;
    EXPECT_ANY_THROW(labels::AdicionarItensCompra(*db, kEmpresa, 1, QStringLiteral("1001"), adicionados));
    // The first item's row stays in the table after the failure, and the count reports it.
    EXPECT_EQ(adicionados, 1);
    EXPECT_EQ(count("produto_etiqueta"), 1);
}

class ModelosTest : public LabelsDbTest
{
protected:
    void SetUp() override
    {
        LabelsDbTest::SetUp();
        // The select puts the same URL in front of each values row; the columns that follow are
        // the key, company, description, type, excluded flag and editable flag.
        exec("insert into relatorio_empresa (ree_caminho_url, ree_idpk, ree_empresa_idpk, ree_descricao, "
             "ree_tipo, "
             "excluido, ree_editavel) select 'http://127.0.0.1:9/m.fr3', * from (values "
             "(1, NULL, 'Bobina global', 'etiqueta bobina 1 coluna', 'N', 'N'), "
             "(2, 10, 'Bobina da empresa', 'BOBINA', 'N', 'S'), "
             "(3, 20, 'Bobina de outra', 'BOBINA', 'N', 'S'), "
             "(4, '', 'Bobina sem empresa', 'Bobina', 'N', 'N'), "
             "(5, 10, 'Bobina excluída', 'BOBINA', 'S', 'S'), "
             "(6, NULL, 'Folha A4', 'A4 3 colunas', 'N', 'N'), "
             "(7, 10, 'Folha A5', 'a5', 'N', 'S'), "
             "(8, NULL, 'Carta', 'CARTA A4', 'N', 'N'))");
    }
    // Each model becomes "key:paper", sorted, with the paper taken from papelDoModelo for the roll
    // or for sheets.
    QStringList modelos(qint64 empresa, bool bobina)
    {
        QStringList out;
        for (const auto& m : labels::ListarModelosEtiqueta(*db, empresa, bobina))
            out << m.idpk + QLatin1Char(':') + labels::papelDoModelo(m, bobina);
        out.sort();
        return out;
    }
};

TEST_F(ModelosTest, TheRollListsEveryTypeNamingItOfTheCompanyOrNone)
{
    // Model 3 (company 20) and model 5 (excluded) are left out; model 4, whose company is empty
    // text, is listed like a global one.
    EXPECT_EQ(modelos(kEmpresa, true), (QStringList{"1:Bobina", "2:Bobina", "4:Bobina"}));
}

TEST_F(ModelosTest, SheetsListTypesStartingWithA4OrA5)
{
    // Model 8, whose type is "CARTA A4", does not start with A4 or A5 and is left out.
    EXPECT_EQ(modelos(kEmpresa, false), (QStringList{"6:A4", "7:A5"}));
}

TEST_F(ModelosTest, WithNoCompanyOpenOnlyTheGlobalModelsAreListed)
{
    // With company 0 only the global models 1 and 4 remain; company 10's own model 2 drops out.
    EXPECT_EQ(modelos(0, true), (QStringList{"1:Bobina", "4:Bobina"}));
}

} // namespace
} // namespace zk::test

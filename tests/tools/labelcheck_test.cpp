// labelcheck as a child process, on the sign-in synccheck keeps: adding what
// the search box would add, and printing the open company's list into a PDF
// that is read back.
#include "report_test_support.h"
#include "synccheck_fixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace zk::test {
namespace {

class LabelcheckTest : public SynccheckTest
{
protected:
    // Signs in through synccheck, then seeds the database directly. Products 1 and 2 belong to
    // company 10 and product 3 to company 20. Model 5 has no company, while model 6 belongs to
    // company 20, which is not the open company after the default login.
    void SetUp() override
    {
        SynccheckTest::SetUp();
        login();
        execute(QStringLiteral(
            "insert into produto (pro_idpk, pro_empresa_idpk, pro_descricao, pro_codigo_interno, "
            "pro_cod_barra, pro_preco_venda, pro_inativo) values "
            "(1, 10, 'Sabonete Erva Doce', 123, '7891000315507', 5, 1), "
            "(2, 10, 'Sabonete Neutro', 124, NULL, 4.5, 1), "
            "(3, 20, 'Sabonete Outro', 125, NULL, 9, 1)"));
        execute(QStringLiteral(
            "insert into relatorio_empresa (ree_idpk, ree_empresa_idpk, ree_descricao, ree_tipo, "
            "ree_caminho_url) values (5, NULL, 'Padrão', 'BOBINA', ''), "
            "(6, 20, 'Da outra', 'BOBINA', '')"));
    }
    // Runs the labelcheck binary with the fixture's child environment, collecting its exit code,
    // stdout and stderr.
    Outcome labelcheck(const QStringList& args) const { return runTool(QStringLiteral(ZK_LABELCHECK), args); }
};

TEST_F(LabelcheckTest, AddsOneMatchListsSeveralAndTellsNone)
{
    // In the count*term form, count is the quantity. A barcode matching one product stores qtde 3.
    // A word matching two company-10 products prints a search line instead of adding anything.
    // Text matching nothing exits 3 and leaves all three products in place.
    const Outcome one = labelcheck({QStringLiteral("add"), QStringLiteral("3*7891000315507")});
    EXPECT_EQ(one.code, 0) << one.err.toStdString();
    EXPECT_TRUE(one.out.startsWith(QStringLiteral("added "))) << one.out.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select qtde from produto_etiqueta")).toInt(), 3);

    const Outcome several = labelcheck({QStringLiteral("add"), QStringLiteral("2*sabonete")});
    EXPECT_EQ(several.code, 0);
    EXPECT_EQ(several.out.trimmed(), QStringLiteral("search sabonete 2"));

    const Outcome none = labelcheck({QStringLiteral("add"), QStringLiteral("'; drop table produto; --")});
    EXPECT_EQ(none.code, 3);
    EXPECT_EQ(none.out.trimmed(), QStringLiteral("none"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from produto")).toInt(), 3);
}

TEST_F(LabelcheckTest, PrintsThePricedListIntoAPdfWithReadableBarcodes)
{
    // Two labels are queued first, so printing has a non-empty list.
    ASSERT_EQ(labelcheck({QStringLiteral("add"), QStringLiteral("2*7891000315507")}).code, 0);
    const QString pdf = path(QStringLiteral("out.pdf"));
    // Model 5 with a 10 discount and two installments. The PDF text must hold the product name,
    // and its barcode must decode as an EAN-13 with the given value.
    const Outcome r =
        labelcheck({QStringLiteral("print"), QStringLiteral("--model"), QStringLiteral("5"),
                    QStringLiteral("--discount"), QStringLiteral("10"), QStringLiteral("--installments"),
                    QStringLiteral("2"), QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Sabonete Erva Doce")));
    EXPECT_TRUE(decodeBarcodes(pdf).contains(QStringLiteral("EAN-13:2990000001238")));
}

TEST_F(LabelcheckTest, RefusesWhatItCannotDoWithTheContractsExitCodes)
{
    const QString pdf = path(QStringLiteral("out.pdf"));
    struct Row
    {
        const char* name;
        QStringList args;
        int code;
    };
    // Exit code 3 means the label list is empty. Exit code 1 covers everything else refused: an
    // invalid, unknown or other-company model, an unknown printer, no output target, discount
    // together with increase, or an unknown command.
    const Row rows[] = {
        {"EmptyList", {"print", "--model", "5", "--pdf", pdf}, 3},
        {"BrokenTemplate", {"print", "--model", "-1", "--pdf", pdf}, 1},
        {"UnknownModel", {"print", "--model", "99", "--pdf", pdf}, 1},
        {"AnotherCompanysModel", {"print", "--model", "6", "--pdf", pdf}, 1},
        {"UnknownPrinter", {"print", "--model", "5", "--printer", "NoSuchPrinter"}, 1},
        {"NoOutput", {"print", "--model", "5"}, 1},
        {"BothPriceRules", {"print", "--model", "5", "--discount", "1", "--increase", "1", "--pdf", pdf}, 1},
        {"UnknownCommand", {"delete"}, 1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(labelcheck(row.args).code, row.code) << row.name;
}

TEST_F(LabelcheckTest, WithoutASignedInUserNothingRuns)
{
    // Removing the signed-in row makes even a plain add exit with 1.
    execute(QStringLiteral("delete from usuario_logado"));
    EXPECT_EQ(labelcheck({QStringLiteral("add"), QStringLiteral("123")}).code, 1);
}

} // namespace
} // namespace zk::test

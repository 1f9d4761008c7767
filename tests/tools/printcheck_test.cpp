// printcheck as a child process, on the sign-in synccheck keeps: one queue
// row previewed into a PDF that is read back, and the contract's exit codes.
#include "report_test_support.h"
#include "synccheck_fixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace zk::test {
namespace {

class PrintcheckTest : public SynccheckTest
{
protected:
    void SetUp() override
    {
        SynccheckTest::SetUp();
        login();
        const QString modelo = path(QStringLiteral("venda.fr3"));
        QFile::copy(QStringLiteral(ZK_RESOURCES_DIR "/autoprint/venda_automatica.fr3"), modelo);
        execute(QStringLiteral(
                    "insert into relatorio_empresa (ree_idpk, ree_empresa_idpk, ree_descricao, ree_tipo, "
                    "ree_caminho_url, caminho_relatorio_personalizado) values "
                    "(5, NULL, 'Venda', 'VENDA_AUTOMATICA', '', '%1')")
                    .arg(modelo));
        execute(QStringLiteral(
            "insert into fila_impressao (idpk, empresa_idpk, imp_status, doc_tipo, doc_status, doc_numero, "
            "doc_origem, doc_origem_id, doc_ultima_alteracao, doc_dados) values (41, 10, 1, 'venda', "
            "'Aberta', "
            "'1001', 1, '501', '2026-01-04 08:00:00', '{\"ven_idpk\": 501, \"ven_numero\": \"1001\", "
            "\"ven_tipo\": \"venda\", \"ven_cliente_nome\": \"[Date] <b>x</b>\", \"ven_valor_total\": 12.5, "
            "\"itens\": [{\"vei_produto_nome\": \"Cafe\", \"vei_quantidade\": 1, \"vei_valor_total\": "
            "12.5}]}')"));
    }
    Outcome printcheck(const QStringList& args) const { return runTool(QStringLiteral(ZK_PRINTCHECK), args); }
};

TEST_F(PrintcheckTest, PreviewsARowIntoAPdfAndLeavesItPending)
{
    const QString pdf = path(QStringLiteral("venda.pdf"));
    const Outcome r = printcheck({"print", "41", "--model", "venda", "--pdf", pdf});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("41 venda 1001 visualizado"));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("VENDA N. 1001"))) << text.toStdString();
    // Outside text is drawn as it is, never read as an expression or markup.
    EXPECT_TRUE(text.contains(QStringLiteral("[Date] <b>x</b>"))) << text.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select imp_status from fila_impressao where idpk = 41")).toInt(), 1);
}

struct CodeCase
{
    const char* name;
    QStringList args;
    int code;
};

TEST_F(PrintcheckTest, ExitCodesFollowTheContract)
{
    const QString pdf = path(QStringLiteral("x.pdf"));
    const CodeCase cases[] = {
        {"no_command", {}, 1},
        {"unknown_command", {"imprimir"}, 1},
        {"row_not_a_number", {"print", "41 or 1=1", "--model", "venda"}, 1},
        {"unknown_model", {"print", "41", "--model", "recibo"}, 1},
        {"no_model", {"print", "41"}, 1},
        {"unwritable_output", {"print", "41", "--model", "venda", "--pdf", "/nao/existe/x.pdf"}, 1},
        {"bad_ticks", {"cycle", "--ticks", "0"}, 1},
        {"row_not_found_is_a_toast", {"print", "999", "--model", "venda", "--pdf", pdf}, 3},
        {"no_printer_configured", {"print", "41", "--model", "venda"}, 3},
        {"search_off", {"cycle"}, 3},
    };
    for (const CodeCase& c : cases) {
        const Outcome r = printcheck(c.args);
        EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err.toStdString();
    }
    EXPECT_EQ(scalar(QStringLiteral("select imp_status from fila_impressao where idpk = 41")).toInt(), 1);
}

} // namespace
} // namespace zk::test

// printcheck as a child process, on the sign-in synccheck keeps: one queue
// row previewed into a PDF that is read back, the contract's exit codes, and
// a cycle killed in the middle of its pass on a private print queue.
#include "core/store/database.h"
#include "core/store/statement.h"
#include "cups_fixture.h"
#include "report_test_support.h"
#include "support/event_wait.h"
#include "synccheck_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/types.h>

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

// Twelve sales of company 10 waiting on the queue, dated after any moment
// the cycle's print mark can take, printed on "ZK_PDF" while the print
// system's default printer is another queue.
class PrintcheckKillTest : public PrintcheckTest
{
protected:
    static constexpr int kVendas = 12;

    void SetUp() override
    {
        PrintcheckTest::SetUp();
        try {
            cups = std::make_unique<PrivateCups>();
            cups->criarFilaPadrao();
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        settings(R"({"usa_impressao_automatica": "S", "impressora_documentos_padrao": "ZK_PDF",
                     "venda": {"origem_todas": "S"}})");
        execute(QStringLiteral("delete from fila_impressao")); // only this test's sales
        for (int i = 1; i <= kVendas; ++i) {
            QString itens;
            for (int j = 1; j <= 8; ++j)
                itens += QStringLiteral(R"(%1{"vei_produto_nome": "Produto %2", "vei_quantidade": 1,
                                           "vei_valor_total": 2.5})")
                             .arg(j > 1 ? QStringLiteral(",") : QString())
                             .arg(j);
            execute(QStringLiteral("insert into fila_impressao (idpk, empresa_idpk, imp_status, doc_tipo, "
                                   "doc_status, doc_numero, doc_origem, doc_origem_id, doc_ultima_alteracao, "
                                   "doc_dados) values (%1, 10, 1, 'venda', 'Finalizada', '%2', 1, '%1', "
                                   "'2099-01-01 10:00:%3', '{\"ven_idpk\": %1, \"ven_numero\": \"%2\", "
                                   "\"ven_tipo\": \"venda\", \"ven_cliente_nome\": \"Cliente %1\", "
                                   "\"ven_valor_total\": 20, \"itens\": [%4]}')")
                        .arg(100 + i)
                        .arg(5000 + i)
                        .arg(i, 2, 10, QLatin1Char('0'))
                        .arg(itens));
        }
    }
    void TearDown() override
    {
        cups.reset();
        PrintcheckTest::TearDown();
    }

    // Stops the child and waits until the system shows it stopped.
    static bool parar(qint64 pid)
    {
        ::kill(static_cast<pid_t>(pid), SIGSTOP);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < zk::test::kEventWaitMs) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                return false;
            const QByteArray linha = stat.readAll();
            const qsizetype fim = linha.lastIndexOf(')'); // the state follows the program's name
            if (fim > 0 && linha.mid(fim + 2, 1) == "T")
                return true;
            QThread::usleep(200);
        }
        return false;
    }

    std::unique_ptr<PrivateCups> cups;
};

TEST_F(PrintcheckKillTest, ACycleKilledMidPassLeavesEveryPrintedRowMarkedAndTheNextRunPrintsOnlyTheRest)
{
    ASSERT_TRUE(cups);
    Database db(path(QStringLiteral("DatabaseEtiquetas/database.db")));
    const auto impressas = [&db] {
        return db.scalar(QStringLiteral("select count(*) from fila_impressao where imp_status = 3")).toInt();
    };

    QProcess child;
    child.setProcessEnvironment(childEnvironment());
    child.start(QStringLiteral(ZK_PRINTCHECK), {"cycle"});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 pid = child.processId();

    // The kill falls once the first row is written back, while the pass goes
    // on with the next ones. The one moment no program can make safe is
    // between the print system taking a job and the row's write-back (the job
    // prints, the row says pending); the kill waits until no job is in that
    // state, so it lands anywhere else: loading, filling, drawing or between
    // rows.
    QElapsedTimer t;
    t.start();
    while (impressas() < 1) {
        ASSERT_FALSE(child.waitForFinished(0)) << child.readAllStandardError().toStdString();
        ASSERT_LT(t.elapsed(), zk::test::kEventWaitMs) << "no row printed";
        QThread::usleep(500);
    }
    for (;;) {
        ASSERT_TRUE(parar(pid));
        const int gravadas = impressas();
        if (cups->trabalhosAceitos() == gravadas)
            break;
        ::kill(static_cast<pid_t>(pid), SIGCONT);
        while (impressas() == gravadas && !child.waitForFinished(0))
            QThread::usleep(200);
    }
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(zk::test::kEventWaitMs));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    const int antes = impressas();
    ASSERT_GE(antes, 1);
    ASSERT_LT(antes, kVendas) << "the pass ended before the kill";
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from fila_impressao where imp_status = 2")).toInt(),
              0);
    ASSERT_TRUE(cups->aguardarTrabalhos(antes));

    // The next run prints the rows left pending, oldest first, and only them.
    QStringList esperadas;
    Statement pendentes(db, QStringLiteral("select idpk, doc_numero from fila_impressao where imp_status = 1 "
                                           "order by doc_ultima_alteracao"));
    while (pendentes.step())
        esperadas << QStringLiteral("%1 venda %2 impresso")
                         .arg(pendentes.columnInt64(0))
                         .arg(pendentes.columnText(1));
    const Outcome r = printcheck({"cycle"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines(), esperadas) << r.err.toStdString();

    ASSERT_TRUE(cups->aguardarTrabalhos(kVendas));
    EXPECT_FALSE(cups->aguardarTrabalhos(kVendas + 1, 1500)) << "a sale printed twice";
    QMap<QString, int> porDocumento;
    for (const QString& pdf : cups->trabalhos())
        ++porDocumento[cups->titulo(pdf)];
    for (int i = 1; i <= kVendas; ++i) {
        const QString titulo = QStringLiteral("venda %1").arg(5000 + i);
        EXPECT_EQ(porDocumento.value(titulo), 1) << titulo.toStdString();
    }
    EXPECT_TRUE(cups->trabalhosNaPadrao().isEmpty()) << "a job went to the default printer";

    EXPECT_EQ(impressas(), kVendas);
    EXPECT_EQ(
        db.scalar(QStringLiteral("select count(*) from fila_impressao where imp_data_hora is null")).toInt(),
        0);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from fila_impressao")).toInt(), kVendas);
    EXPECT_EQ(db.scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
}

} // namespace
} // namespace zk::test

// What a missing or broken template does to a print: the DANFE, drawn by our
// own layout, prints without a template row; any other kind stops with its
// toast on the timer's path too, leaving the row pending while the next
// document prints; and a preview that fails leaves the row as it was.
#include "autoprint/executorimpressao.h"
#include "cenario_impressao.h"
#include "core/store/datamodule.h"
#include "cups_fixture.h"
#include "documentos_fixture.h"
#include "fake_cloud.h"
#include "impressora_fixture.h"
#include "report_test_support.h"
#include "support/named_rows.h"

#include <QDir>
#include <fstream>
#include <sstream>

namespace zk::test {
namespace {

using autoprint::ExecutorImpressao;
using autoprint::ImpressaoDocumento;
using autoprint::ResultadoImpressao;
using autoprint::TModeloImpressao;
using Desfecho = ResultadoImpressao::Desfecho;

// The toast expected when a document kind has no template file.
const QString kSemArquivo = QStringLiteral("Não foi encontrado o arquivo de impressão!");

// The first argument of each ExibirMensagemAviso call, in the order of the calls.
QStringList avisosDe(const RecordingScreenServices& screens)
{
    QStringList out;
    for (const ScreenCall& c : screens.callsOf(QStringLiteral("ExibirMensagemAviso")))
        out << c.args.value(0);
    return out;
}

// An invoice whose XML the fake service serves, and no NFE_DANFE_A4 row.
class DanfeSemModeloTest : public ImpressoraDbTest
{
protected:
    // Serves the sample NF-e XML from the fake service and sends A4 documents to ZK_PDF. It then
    // adds an invoice row whose data embed the service's base URL, which is read after start().
    void SetUp() override
    {
        ImpressoraDbTest::SetUp();
        std::ifstream in(ZK_FAKECLOUD_SAMPLE_DIR "/files/nfe-1201.xml", std::ios::binary);
        std::ostringstream xml;
        xml << in.rdbuf();
        cloud.putFile("nfe-1201.xml", xml.str());
        cloud.start();
        definirParametros({{"impressora_documentos_A4", "ZK_PDF"}});
        nota = addFila(QStringLiteral("nota fiscal"), QStringLiteral("1201"),
                       QStringLiteral(R"({"nof_numero": 1201, "nof_data_emissao": "04/01/2026",
                                         "nof_nfe_xml": "%1/files/nfe-1201.xml"})")
                           .arg(QString::fromStdString(cloud.baseUrl())));
    }
    void TearDown() override
    {
        // The fake service is stopped before the database fixture is torn down.
        cloud.stop();
        ImpressoraDbTest::TearDown();
    }

    fake::FakeCloud cloud;
    qint64 nota = 0;
};

TEST_F(DanfeSemModeloTest, TheDanfePrintsAndPreviewsWithNoTemplateRow)
{
    ASSERT_TRUE(cups);
    // No template rows at all, so the DANFE must come from its built-in layout.
    ASSERT_EQ(scalar(QStringLiteral("select count(*) from relatorio_empresa")).toInt(), 0);
    ExecutorImpressao executor(ambiente());

    const QString pdf = path(QStringLiteral("out/danfe.pdf"));
    QDir().mkpath(path(QStringLiteral("out")));
    // A preview written to a PDF file.
    const ResultadoImpressao previa =
        executor.ImprimirDocumento(pedido(nota, TModeloImpressao::miNfeRetrato, true, pdf));
    ASSERT_EQ(previa.desfecho, Desfecho::Visualizado) << previa.mensagem.toStdString();
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("DANFE")));
    // The preview leaves the row pending (status 1).
    EXPECT_EQ(filaValor(nota, "imp_status").toInt(), 1);

    const ResultadoImpressao r = executor.ImprimirDocumento(pedido(nota, TModeloImpressao::miNfeRetrato));
    ASSERT_EQ(r.desfecho, Desfecho::Impresso) << r.mensagem.toStdString();
    // The real print marks the row printed (status 3).
    EXPECT_EQ(filaValor(nota, "imp_status").toInt(), 3);
    ASSERT_TRUE(cups->aguardarTrabalhos(1));
    const QString texto = pdfText(cups->trabalhos().first());
    // The title, the issuer's name and the access key printed in groups of four digits must appear
    // in the printed job.
    for (const char* esperado :
         {"DANFE", "Mercearia São João Ltda", "3524 0512 3456 7800 0199 5500 1000 0000 0110 0000 0010"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
    // The DANFE path never shows the missing-file toast.
    EXPECT_FALSE(avisosDe(screens).contains(kSemArquivo));
}

// A preview whose template cannot be loaded prints nothing: the row keeps
// its state, time and message, and the reason is only shown.
struct PreviaCase
{
    const char* name;
    // The imp_status value the row holds before the preview.
    int status;
    const char* dataHora; // null: none
    const char* erro;     // null: none
};
void PrintTo(const PreviaCase& c, std::ostream* os)
{
    *os << c.name;
}

class PreviaQuebradaTable : public AutoprintDbTest, public ::testing::WithParamInterface<PreviaCase>
{
};

TEST_P(PreviaQuebradaTable, AFailedPreviewLeavesTheRowAsItWas)
{
    const PreviaCase& c = GetParam();
    const QString modelo = arquivo(QStringLiteral("quebrado.fr3"));
    // A template file whose XML never closes, registered for the sale kind.
    writeFile(modelo, "<TfrxReport><nao fecha");
    addModelo(1, QVariant(), QStringLiteral("VENDA_AUTOMATICA"), modelo);
    definirParametros({{"impressora_documentos_padrao", "ZK_PDF"}});
    const qint64 id =
        addFila(QStringLiteral("venda"), QStringLiteral("1001"), QString::fromStdString(venda().dump()));
    // A null pointer gives a null QVariant, so the checks below also prove that a NULL column
    // stays NULL.
    const auto texto = [](const char* v) {
        return v ? QVariant(QString::fromUtf8(v)) : QVariant();
    };
    exec(QStringLiteral("update fila_impressao set imp_status = :s, imp_data_hora = :d, imp_erro = :e "
                        "where idpk = :i"),
         {{":s", c.status}, {":d", texto(c.dataHora)}, {":e", texto(c.erro)}, {":i", id}});

    // A preview to a file and one without a file must both fail the same way.
    for (const bool arquivoPdf : {true, false}) {
        ImpressaoDocumento impressao(ambiente());
        const QString pdf = arquivoPdf ? path(QStringLiteral("previa.pdf")) : QString();
        const ResultadoImpressao r =
            impressao.ImprimirDocumento(pedido(id, TModeloImpressao::miVenda, true, pdf));
        // Aviso with the invalid-template message; status, time and error stay what the case set.
        EXPECT_EQ(r.desfecho, Desfecho::Aviso);
        EXPECT_TRUE(r.mensagem.startsWith(QStringLiteral("Modelo de impressão inválido")))
            << r.mensagem.toStdString();
        EXPECT_EQ(filaValor(id, "imp_status").toInt(), c.status);
        EXPECT_EQ(filaValor(id, "imp_data_hora"), texto(c.dataHora));
        EXPECT_EQ(filaValor(id, "imp_erro"), texto(c.erro));
    }
    const QStringList avisos = avisosDe(screens);
    // One toast for each of the two previews.
    ASSERT_EQ(avisos.size(), 2);
    EXPECT_TRUE(avisos[0].startsWith(QStringLiteral("Modelo de impressão inválido")));
}

const PreviaCase kPrevias[] = {
    {"Pending", 1, nullptr, nullptr},
    {"FailedBefore", 2, nullptr, "Impressora sem papel"},
    {"Printed", 3, "2024-05-11 09:05:07", nullptr},
};
INSTANTIATE_TEST_SUITE_P(Previas, PreviaQuebradaTable, ::testing::ValuesIn(kPrevias), RowName{});

// The timer's pass (the cycle through the executor) over an order whose kind
// has no template, then a sale that has one.
TEST(ModeloAusenteCicloTest, AnOrderWithoutATemplateToastsAndStaysPendingWhileTheNextSalePrints)
{
    RecordingScreenServices screens;
    std::unique_ptr<CenarioImpressao> cenario;
    try {
        // Built inside try so that a failure to set up the scenario is reported with its message;
        // FAIL() then ends the test.
        cenario = std::make_unique<CenarioImpressao>(60);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    Database& db = cenario->runtime().Dm().Conexao();
    // Inserts a pending row (imp_status 1) for company 10 numbered '77', and returns the largest
    // idpk as the new row's key.
    const auto fila = [&](const char* tipo, const char* alteracao, const std::string& dados) {
        db.execute(
            QStringLiteral("insert into fila_impressao (doc_origem_id, doc_origem, empresa_idpk, "
                           "imp_status, doc_tipo, doc_status, doc_dados, doc_ultima_alteracao, doc_numero) "
                           "values ('1', 1, 10, 1, :t, 'Finalizada', :d, :u, '77')"),
            {{QStringLiteral(":t"), QString::fromUtf8(tipo)},
             {QStringLiteral(":d"), QString::fromStdString(dados)},
             {QStringLiteral(":u"), QString::fromUtf8(alteracao)}});
        return db.scalar(QStringLiteral("select max(idpk) from fila_impressao")).toLongLong();
    };
    const std::string venda = CenarioImpressao::venda(77, 2, 0, QStringLiteral("Maria Souza")).dump();
    // The order is changed at 09:01, a minute before the sale.
    const qint64 pedido = fila("pedido", "2026-01-04 09:01:00", venda);
    const qint64 vendida = fila("venda", "2026-01-04 09:02:00", venda);

    // One pass of the timer's cycle returns a result for each row, the order's first.
    const auto linhas = cenario->ciclo().VerificarFilaImpressaoAutomatica();
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(linhas[0].resultado.desfecho, Desfecho::Aviso);
    EXPECT_EQ(linhas[1].resultado.desfecho, Desfecho::Impresso) << linhas[1].resultado.mensagem.toStdString();
    EXPECT_TRUE(avisosDe(screens).contains(kSemArquivo)) << avisosDe(screens).join(" | ").toStdString();
    const auto estado = [&](qint64 id) {
        return db
            .scalar(QStringLiteral("select imp_status from fila_impressao where idpk = :i"),
                    {{QStringLiteral(":i"), id}})
            .toInt();
    };
    // The order stays pending for a later pass while the sale is printed and its CUPS job arrives.
    EXPECT_EQ(estado(pedido), 1);
    EXPECT_EQ(estado(vendida), 3);
    ASSERT_TRUE(cenario->cups().aguardarTrabalhos(1));
}

} // namespace
} // namespace zk::test

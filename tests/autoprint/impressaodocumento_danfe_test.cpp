// An invoice the NF-e reader refuses (its use denied, its protocol of no
// key or of another environment or namespace, a field its key does not
// carry or one written twice) on the automatic printing path: nothing of
// it reaches the print queue, its row is failed with the reader's reason, and
// the next invoice prints.
#include "autoprint/executorimpressao.h"
#include "cups_fixture.h"
#include "documentos_fixture.h"
#include "fake_cloud.h"
#include "impressora_fixture.h"
#include "report_test_support.h"
#include "support/named_rows.h"

#include <fstream>
#include <sstream>

namespace zk::test {
namespace {

using autoprint::ExecutorImpressao;
using autoprint::ResultadoImpressao;
using autoprint::TModeloImpressao;
using Desfecho = ResultadoImpressao::Desfecho;

// Reads the sample authorized invoice byte for byte, in binary mode so the text replaced by each
// case is matched exactly.
std::string notaAutorizada()
{
    std::ifstream in(ZK_FAKECLOUD_SAMPLE_DIR "/files/nfe-1201.xml", std::ios::binary);
    std::ostringstream xml;
    xml << in.rdbuf();
    return xml.str();
}

// Each case replaces the first occurrence of trecho in the authorized XML with trocadoPor. Every
// entry of motivo must then appear in the failed row's imp_erro.
struct NotaRecusada
{
    const char* name;
    const char* trecho; // in the authorized invoice's XML
    const char* trocadoPor;
    QStringList motivo; // in the row's imp_erro
};

void PrintTo(const NotaRecusada& c, std::ostream* os)
{
    *os << c.name << " (" << c.trecho << " -> " << c.trocadoPor << ")";
}

class DanfeRecusadaTest : public ImpressoraDbTest, public ::testing::WithParamInterface<NotaRecusada>
{
protected:
    void SetUp() override
    {
        ImpressoraDbTest::SetUp();
        std::string recusada = notaAutorizada();
        const std::string trecho = GetParam().trecho;
        // The assertion stops a case whose fragment is not in the sample, which would otherwise
        // serve an unchanged, authorized invoice.
        const size_t at = recusada.find(trecho);
        ASSERT_NE(at, std::string::npos) << trecho;
        recusada.replace(at, trecho.size(), GetParam().trocadoPor);
        // The cloud serves both invoices, the unchanged one under its own name and the altered one
        // as nfe-recusada.xml. The files are put before the cloud starts.
        cloud.putFile("nfe-1201.xml", notaAutorizada());
        cloud.putFile("nfe-recusada.xml", recusada);
        cloud.start();
        definirParametros({{"impressora_documentos_A4", "ZK_PDF"}});
    }
    void TearDown() override
    {
        cloud.stop();
        ImpressoraDbTest::TearDown();
    }
    // Queues an invoice whose JSON gives its number unquoted, its issue date and the URL of its
    // XML on the fake cloud.
    qint64 addNota(const QString& numero, const char* arquivo)
    {
        return addFila(QStringLiteral("nota fiscal"), numero,
                       QStringLiteral(R"({"nof_numero": %1, "nof_data_emissao": "04/01/2026",
                                         "nof_nfe_xml": "%2/files/%3"})")
                           .arg(numero, QString::fromStdString(cloud.baseUrl()), QLatin1String(arquivo)));
    }

    fake::FakeCloud cloud;
};

TEST_P(DanfeRecusadaTest, NothingOfItPrintsItsRowSaysWhyAndTheNextInvoicePrints)
{
    ASSERT_TRUE(cups);
    // The refused invoice is queued and printed first, so the authorized one shows that a failure
    // does not stop the next print.
    const qint64 recusada = addNota(QStringLiteral("1202"), "nfe-recusada.xml");
    const qint64 autorizada = addNota(QStringLiteral("1201"), "nfe-1201.xml");
    ExecutorImpressao executor(ambiente());

    const ResultadoImpressao r = executor.ImprimirDocumento(pedido(recusada, TModeloImpressao::miNfeRetrato));
    EXPECT_EQ(r.desfecho, Desfecho::Falhou);
    // Status 2 is the failed state; the reader's reason is written to imp_erro.
    EXPECT_EQ(filaValor(recusada, "imp_status").toInt(), 2);
    const QString erro = filaValor(recusada, "imp_erro").toString();
    for (const QString& parte : GetParam().motivo)
        EXPECT_TRUE(erro.contains(parte)) << parte.toStdString() << " in " << erro.toStdString();

    ASSERT_EQ(executor.ImprimirDocumento(pedido(autorizada, TModeloImpressao::miNfeRetrato)).desfecho,
              Desfecho::Impresso);
    // The queue takes jobs in the order sent: the first one there is the
    // authorized invoice's.
    ASSERT_TRUE(cups->aguardarTrabalhos(1));
    // Only the authorized invoice's job may reach the queue, so the first job's title must be its
    // own.
    EXPECT_EQ(cups->titulo(cups->trabalhos().first()).toStdString(), "nota fiscal 1201");
}

// The status and reason as written in the sample, with the line break and indentation between
// them. The NoStatus case removes both.
const char* const kStatusAutorizado = "<cStat>100</cStat>\n      <xMotivo>Autorizado o uso da NF-e</xMotivo>";

// The protocol cases change the fragment inside protNFe: the tpAmb right before chNFe and the
// protNFe opening tag. The others change fields that the key also carries, or write one twice.
const NotaRecusada kNotasRecusadas[] = {
    {"UseDenied",
     kStatusAutorizado,
     "<cStat>110</cStat><xMotivo>Uso Denegado</xMotivo>",
     {QStringLiteral("status 110"), QStringLiteral("Uso Denegado")}},
    {"NoStatus", kStatusAutorizado, "", {QStringLiteral("status vazio")}},
    {"ProtocolOfNoKey",
     "<chNFe>35240512345678000199550010000000011000000010</chNFe>",
     "",
     {QStringLiteral("é de outra nota")}},
    {"ProductionInvoiceUnderATestProtocol",
     "<tpAmb>1</tpAmb>\n      <chNFe>",
     "<tpAmb>2</tpAmb>\n      <chNFe>",
     {QStringLiteral("é do ambiente 2 (homologação) e a nota, do ambiente 1 (produção)")}},
    {"NumberOtherThanTheKeys",
     "<nNF>1</nNF>",
     "<nNF>9999</nNF>",
     {QStringLiteral("não confere com o campo infNFe/ide/nNF"), QStringLiteral("a chave traz 000000001")}},
    {"IssuerOtherThanTheKeys",
     "<CNPJ>12345678000199</CNPJ>",
     "<CNPJ>55666777000188</CNPJ>",
     {QStringLiteral("não confere com o campo infNFe/emit/CNPJ")}},
    {"NumberWrittenTwice",
     "<nNF>1</nNF>",
     "<nNF>1</nNF><nNF>9999</nNF>",
     {QStringLiteral("traz 2 elementos infNFe/ide/nNF")}},
    {"ProtocolOfAnotherNamespace",
     "<protNFe versao=\"4.00\">",
     "<protNFe versao=\"4.00\" xmlns=\"http://example.com/outro\">",
     {QStringLiteral("não traz o protocolo de autorização")}},
};
INSTANTIATE_TEST_SUITE_P(Danfe, DanfeRecusadaTest, ::testing::ValuesIn(kNotasRecusadas), RowName{});

} // namespace
} // namespace zk::test

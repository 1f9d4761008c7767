/*
 * Sets up invoice printing tests whose files come from a fake service on loopback. SetUp loads
 * sample files under fixed names and starts the service. It then adds an A4 DANFE template and
 * sends A4 printing to ZK_PDF with charges printing switched on. TearDown stops the service before
 * the base teardown. The helpers add invoice queue rows and boleto and pix charges, linked through
 * origin 2 and a shared origin id, and read back the toast texts.
 */
#include "fatura_fixture.h"

#include <fstream>
#include <sstream>

namespace zk::test {

void FaturaImpressoraTest::SetUp()
{
    // The base SetUp runs first, so the database and settings exist before the template row and
    // settings below are added.
    ImpressoraDbTest::SetUp();
    cloud.putFile("nfe-1201.xml", amostra("nfe-1201.xml"));
    cloud.putFile("boleto-1201.pdf", amostra("boleto-1201.pdf"));
    // The pix file is served with the same bytes as the boleto sample.
    cloud.putFile("pix-1201.pdf", amostra("boleto-1201.pdf"));
    // A file named like a PDF whose body is HTML, for the case where a downloaded charge is not a
    // PDF.
    cloud.putFile("recibo-quebrado.pdf", "<html>nao sou um pdf</html>");
    cloud.start();
    addModelo(1, QVariant(), QStringLiteral("NFE_DANFE_A4"), QStringLiteral("danfe.fr3"));
    // This replaces the whole nota_fiscal sub-object, so only the model and imprimir_fatura keys
    // are set in it.
    definirParametros({{"impressora_documentos_A4", "ZK_PDF"},
                       {"nota_fiscal", {{"modelo_impressao_padrao", "0"}, {"imprimir_fatura", "S"}}}});
}

void FaturaImpressoraTest::TearDown()
{
    // Teardown runs in the reverse order of SetUp: the service stops before the base fixture is
    // torn down.
    cloud.stop();
    ImpressoraDbTest::TearDown();
}

// The invoice keys are repeated here because definirParametros starts again from the defaults.
// Leaving them out would switch charge printing off.
void FaturaImpressoraTest::imprimirVendasTambem()
{
    addModelo(2, QVariant(), QStringLiteral("VENDA_AUTOMATICA"), modeloVenda());
    definirParametros({{"impressora_documentos_A4", "ZK_PDF"},
                       {"impressora_documentos_padrao", "ZK_PDF"},
                       {"nota_fiscal", {{"modelo_impressao_padrao", "0"}, {"imprimir_fatura", "S"}}}});
}

std::string FaturaImpressoraTest::amostra(const char* nome)
{
    // The file is read in binary mode so the PDF bytes reach the fake service unchanged.
    std::ifstream in(std::string(ZK_FAKECLOUD_SAMPLE_DIR "/files/") + nome, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

QString FaturaImpressoraTest::url(const char* arquivo) const
{
    return QString::fromStdString(cloud.baseUrl()) + QStringLiteral("/files/") + QLatin1String(arquivo);
}

// numero goes into the JSON unquoted, as a number, while xml is a quoted string, usually a url()
// of the service.
qint64 FaturaImpressoraTest::addNota(const QString& numero, const QString& origemId, const QString& xml)
{
    const qint64 id = addFila(QStringLiteral("nota fiscal"), numero,
                              QStringLiteral(R"({"nof_numero": %1, "nof_data_emissao": "04/01/2026",
                                                "nof_nfe_xml": "%2"})")
                                  .arg(numero, xml));
    // The row moves to origin 2 with the given origin id, the same pair that addBoleto and addPix
    // store, which links the charges to this invoice.
    exec(QStringLiteral("update fila_impressao set doc_origem = 2, doc_origem_id = :o where idpk = :i"),
         {{":o", origemId}, {":i", id}});
    return id;
}

void FaturaImpressoraTest::addBoleto(int idpk, const QString& origemId, const QString& link)
{
    exec(QStringLiteral("insert into financeiro_movimento_boleto (fmb_idpk, fmb_origem, fmb_origem_id, "
                        "fmb_link_url, fmb_data) values (:i, 2, :o, :l, '2026-01-04 09:35:00')"),
         {{":i", idpk}, {":o", origemId}, {":l", link}});
}

void FaturaImpressoraTest::addPix(int idpk, const QString& origemId, const QString& link)
{
    exec(QStringLiteral("insert into financeiro_movimento_pix (fmp_idpk, fmp_origem, fmp_origem_id, "
                        "fmp_link_url, fmp_data) values (:i, 2, :o, :l, '2026-01-04 09:36:00')"),
         {{":i", idpk}, {":o", origemId}, {":l", link}});
}

// Only the first argument of each call is kept, which is the toast's text.
QStringList FaturaImpressoraTest::avisos() const
{
    QStringList out;
    for (const ScreenCall& c : screens.callsOf(QStringLiteral("ExibirMensagemAviso")))
        out << c.args.value(0);
    return out;
}

} // namespace zk::test

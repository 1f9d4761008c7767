// The document reports the main thread shows: the sale model in the
// template editor when no sale is queued (its sample holds the names of the
// texts and no numbers), and the preview of a charge that is not a PDF.
#include "autoprint/relatoriodocumento.h"
#include "documentos_fixture.h"
#include "report/screens/designcanvas.h"
#include "report/screens/editormodelodialog.h"
#include "report_test_support.h"

#include <QTemporaryDir>

namespace zk::test {
namespace {

using autoprint::TModeloImpressao;

class RelatorioDocumentoTest : public AutoprintDbTest
{
};

// The default sale model shows every field in the editor: the texts by
// their sample names, the numbers (which the sample leaves empty) and the
// formatted totals by their expressions, never as nothing or as zero.
TEST_F(RelatorioDocumentoTest, TheSaleModelInTheEditorShowsItsNumbersByTheirExpressions)
{
    const auto report = autoprint::novoRelatorioDocumento(*db, kEmpresa, TModeloImpressao::miVenda);
    report->loadFromFile(QStringLiteral(ZK_RESOURCES_DIR "/autoprint/venda_automatica.fr3"));
    report::EditorModeloDialog dialog(*report);
    const report::DesignView& view = dialog.findChild<report::DesignCanvas*>()->view();
    QTemporaryDir dir;
    const QString text =
        paintedText(dir.filePath(QStringLiteral("editor.pdf")), view.sizeMm(), [&](QPainter& painter) {
            view.paint(painter);
        }).simplified();
    for (const char* shown :
         {"Cliente: ven_cliente_nome",
          "[FrxDsVendaItens.\"vei_quantidade\"] x vei_produto_nome = [FormatFloat('#,##0.00',",
          "TOTAL R$ [FormatFloat('#,##0.00', <frxDsVenda.\"ven_valor_total\">)]"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << "\nin: " << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("0,00"))) << text.toStdString();
}

TEST_F(RelatorioDocumentoTest, AChargeThatIsNotAPdfIsNotOpenedAndItsToastSaysSo)
{
    const QString pagina = arquivo(QStringLiteral("boleto.pdf"));
    ASSERT_TRUE(writeFile(pagina, "<html>nao sou um pdf</html>"));
    autoprint::ResultadoImpressao visualizacao;
    visualizacao.desfecho = autoprint::ResultadoImpressao::Desfecho::Visualizado;
    visualizacao.pdfsFatura = {pagina};
    autoprint::VisualizarDocumento(visualizacao, nullptr);
    const auto toasts = screens.callsOf(QStringLiteral("ExibirMensagemAviso"));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0].args.value(0), QStringLiteral("Não foi possível abrir o PDF!\r\n\r\n") + pagina);
}

} // namespace
} // namespace zk::test

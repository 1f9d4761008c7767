// Both label screens driven with QTest on a real database: the list's
// search box, marks, deletions and editor; the print screen's printers,
// setting, background print, preview and customisation.
#include "core/session/documentsearch.h"
#include "core/session/memorysecretstore.h"
#include "core/session/parametros.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "core/store/transaction.h"
#include "labels/frm_impressao.h"
#include "labels/frm_insercao_itens_impressao.h"
#include "report/report.h"
#include "report/templateedit.h"
#include "screens_fixture.h"
#include "shell/clickable_panel.h"
#include "shell/routes.h"
#include "support/event_wait.h"
#include "support/named_rows.h"
#include "support/recording_screen_services.h"
#include "support/temp_data_root.h"
#include "sync/runtime.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace zk::test {
namespace {

using labels::TFrmImpressao;
using labels::TFrmInsercaoItensImpressao;

// With the paper-type setting at "1" and model 5 passed in, the list shows row 5's description,
// its "Bobina" label and the selected-model panel. OnEnter switches the document search off
// exactly once, so `busca.calls` holds a single "off".
TEST_F(LabelScreensTest, TheListShowsTheChosenModelAndPaperTypeAndSwitchesTheDocumentSearchOff)
{
    setSetting("impressao_etiquetas.tipo_impressao", QStringLiteral("1"));
    TFrmInsercaoItensImpressao tela(ctx);
    tela.SetParams(params({{"acao", "escolha_etiqueta"}, {"etiqueta_selecionada", "5"}}));
    tela.OnEnter();
    EXPECT_EQ(tela.LbModeloEtiquetaSelecionado()->text(), QStringLiteral("Padrão 100x60"));
    EXPECT_FALSE(tela.PnModeloEtiquetaSelecionada()->isHidden());
    EXPECT_EQ(tela.LbTipoImpressao()->text(), QStringLiteral("Bobina"));
    EXPECT_EQ(busca.calls, QStringList{"off"});
}

// Only SetParams is called here: with no `etiqueta_selecionada` it sends the user straight to the
// model choice with the choose action. `abertas()` records that route with its params as compact
// JSON.
TEST_F(LabelScreensTest, AMissingModelSendsTheUserBackToTheModelChoice)
{
    TFrmInsercaoItensImpressao tela(ctx);
    tela.SetParams(params({{"acao", "escolha_etiqueta"}}));
    EXPECT_EQ(abertas(),
              QStringList{QStringLiteral("ROUTE/MODELOETIQUETA {\"acao\":\"escolher_modelo_etiqueta\"}")});
}

// "3*7891000315507" puts the quantity before the asterisk. The barcode matches only product 1, so
// it is added at once: column 2 holds the quantity 3 and column 3 the price 5 as "R$ 5,00". The
// box is then cleared and enabled again.
TEST_F(LabelScreensTest, TheSearchBoxAddsOneMatchWithItsQuantityAndOpensTheSearchForSeveral)
{
    TFrmInsercaoItensImpressao tela(ctx);
    tela.SetParams(params({}));
    type(tela.edtBuscarProduto(), QStringLiteral("3*7891000315507"));
    ASSERT_EQ(tela.dbGridProdutos()->rowCount(), 1);
    EXPECT_EQ(tela.dbGridProdutos()->item(0, 2)->text(), QStringLiteral("3"));
    EXPECT_EQ(tela.dbGridProdutos()->item(0, 3)->text(), QStringLiteral("R$ 5,00"));
    EXPECT_TRUE(tela.edtBuscarProduto()->text().isEmpty());
    EXPECT_TRUE(tela.edtBuscarProduto()->isEnabled());

    // "sabonete" matches products 1 and 2, so nothing is added. The product search opens with the
    // text and the quantity 2 as a number, and the box keeps what was typed.
    type(tela.edtBuscarProduto(), QStringLiteral("2*sabonete"));
    EXPECT_EQ(abertas().value(0), QStringLiteral("ROUTE/PRODUTOBUSCA {\"acao\":\"produto_insercao\","
                                                 "\"parametro_busca\":\"sabonete\",\"qtde_produto\":2}"));
    EXPECT_EQ(tela.edtBuscarProduto()->text(), QStringLiteral("2*sabonete"));
}

// 32767 characters is far past the 1,000 allowed. The text is set at once and only Enter is
// pressed, rather than typing each character.
TEST_F(LabelScreensTest, ASearchTextTooLongIsRefusedWithAPlainMessage)
{
    TFrmInsercaoItensImpressao tela(ctx);
    tela.SetParams(params({}));
    // Drops the calls recorded while the screen was set up, so the toast count below covers only
    // the refused search.
    screens.clear();
    tela.edtBuscarProduto()->setText(QString(32767, QChar(u'ü')));
    QTest::keyClick(tela.edtBuscarProduto(), Qt::Key_Return);
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_EQ(toasts()[0], QStringLiteral("O texto da busca é longo demais: use até 1.000 caracteres."));
    EXPECT_TRUE(tela.edtBuscarProduto()->isEnabled());
    EXPECT_EQ(tela.dbGridProdutos()->rowCount(), 0);
}

// These are the params the product search sends back: product 2, a barcode key of "0" and the
// quantity 4. Row 0's quantity cell must show that 4.
TEST_F(LabelScreensTest, AProductChosenOnTheSearchComesBackWithTheTypedQuantity)
{
    TFrmInsercaoItensImpressao tela(ctx);
    tela.SetParams(
        params({{"acao", "adicionar_produto"}, {"pro_idpk", "2"}, {"pcb_idpk", "0"}, {"qtde_produto", 4}}));
    ASSERT_EQ(tela.dbGridProdutos()->rowCount(), 1);
    EXPECT_EQ(tela.dbGridProdutos()->item(0, 2)->text(), QStringLiteral("4"));
}

// Product 3's in-house code 1234567890 has ten digits. Its row's first cell is painted pure red,
// and clicking the row explains why in a toast.
TEST_F(LabelScreensTest, ARowWithoutAnInHouseBarcodeIsRedAndExplained)
{
    TFrmInsercaoItensImpressao tela(ctx);
    tela.SetParams(params({{"acao", "adicionar_produto"}, {"pro_idpk", "3"}, {"pcb_idpk", ""}}));
    ASSERT_EQ(tela.dbGridProdutos()->rowCount(), 1);
    EXPECT_EQ(tela.dbGridProdutos()->item(0, 0)->background().color(), QColor(255, 0, 0));
    // Clears what was recorded while loading, so only the click's explanation is counted.
    screens.clear();
    tela.dbGridProdutosCellClick(0);
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_TRUE(toasts()[0].startsWith(QStringLiteral("Código interno do produto com tamanho maior que 9")));
}

// With no rows, continue, edit and delete each give their own toast, in this order. The editor
// panel stays hidden and no screen opens.
TEST_F(LabelScreensTest, AnEmptyListWarnsInsteadOfActing)
{
    TFrmInsercaoItensImpressao tela(ctx);
    tela.SetParams(params({}));
    tela.PnBtnContinuarImpressaoClick();
    tela.dbGridProdutosDblClick();
    tela.ExcluirItemClick();
    EXPECT_EQ(toasts(),
              (QStringList{"Informe produtos antes de imprimir etiquetas!", "Nenhum produto para edição!",
                           "Nenhum produto selecionado para excluir!"}));
    EXPECT_TRUE(tela.pnEditarItem()->isHidden());
    EXPECT_TRUE(abertas().isEmpty());
}

// One row belongs to company 20 and one to the open company 10, so the grid lists only one.
TEST_F(LabelScreensTest, DeletingAllAsksAndKeepsTheOtherCompanysList)
{
    exec("insert into produto_etiqueta (empresa_idpk, descricao, qtde, preco, codigo_interno, produto_idpk) "
         "values (20, 'Outra', 1, 1, 9, 9), (10, 'Minha', 1, 1, 123, 1)");
    TFrmInsercaoItensImpressao tela(ctx);
    tela.SetParams(params({}));
    ASSERT_EQ(tela.dbGridProdutos()->rowCount(), 1);
    // No answer is queued yet, so the question it asks is not answered yes and the row stays.
    tela.PnBtnExcluirClick();
    EXPECT_EQ(tela.dbGridProdutos()->rowCount(), 1);
    // Queues a yes for the next question. The second click deletes only company 10's rows, so the
    // other company's 'Outra' is still in the table.
    screens.responderPerguntas({true});
    tela.PnBtnExcluirClick();
    const auto perguntas = screens.callsOf(QStringLiteral("Perguntar"));
    ASSERT_EQ(perguntas.size(), 2u);
    // The question's recorded args are its text, its title and the icon as an int.
    EXPECT_EQ(perguntas[1].args, (QStringList{"Deseja realmente excluir todos itens?", "Pergunta",
                                              QString::number(int(IconeMensagem::Pergunta))}));
    EXPECT_EQ(tela.dbGridProdutos()->rowCount(), 0);
    EXPECT_EQ(scalar("select descricao from produto_etiqueta").toString(), QStringLiteral("Outra"));
}

// Double-clicking opens the editor on product 1 and disables the background panel until the editor
// closes.
TEST_F(LabelScreensTest, TheEditorSavesNormalisedValuesThroughItsKeys)
{
    TFrmInsercaoItensImpressao tela(ctx);
    tela.SetParams(params({{"acao", "adicionar_produto"}, {"pro_idpk", "1"}, {"pcb_idpk", ""}}));
    tela.show();
    tela.dbGridProdutosDblClick();
    ASSERT_FALSE(tela.pnEditarItem()->isHidden());
    EXPECT_FALSE(tela.PnFundo()->isEnabled());
    EXPECT_EQ(tela.edtPrecoProduto()->text(), QStringLiteral("5,00"));
    tela.edtPrecoProduto()->clear();
    // Typed keys go through the price field's filter. Here the letter and the thousands dot are
    // dropped, so "a1.234,5" becomes "1234,5".
    QTest::keyClicks(tela.edtPrecoProduto(), QStringLiteral("a1.234,5"));
    EXPECT_EQ(tela.edtPrecoProduto()->text(), QStringLiteral("1234,5"));
    // setText skips the key filter, so the 23-character text reaches the save. Only its first 15
    // characters, "31/12/2025 e ma", are stored.
    tela.edtDataValidadeProduto()->setText(QStringLiteral("31/12/2025 e mais texto"));
    tela.edtQtdeProduto()->clear();
    // A quantity of 0 is stored as 1. Enter in the quantity field saves all three fields and
    // closes the editor.
    QTest::keyClicks(tela.edtQtdeProduto(), QStringLiteral("0"));
    QTest::keyClick(tela.edtQtdeProduto(), Qt::Key_Return);
    EXPECT_TRUE(tela.pnEditarItem()->isHidden());
    EXPECT_TRUE(tela.PnFundo()->isEnabled());
    EXPECT_EQ(scalar("select qtde || '|' || preco || '|' || data_validade from produto_etiqueta").toString(),
              QStringLiteral("1|1234.5|31/12/2025 e ma"));
    // The stored 1234.5 comes back in the grid formatted as "R$ 1.234,50".
    EXPECT_EQ(tela.dbGridProdutos()->item(0, 3)->text(), QStringLiteral("R$ 1.234,50"));
}

// Builds the print screen with a given printer list and system default, instead of the machine's
// printers.
class PrintScreenTest : public LabelScreensTest
{
protected:
    // Each call makes a fresh screen on model 5. The printer sources are set before SetParams, and
    // the tests read the combo right after this returns.
    std::unique_ptr<TFrmImpressao> tela(const QStringList& printers, const QString& padrao)
    {
        auto t = std::make_unique<TFrmImpressao>(ctx);
        t->setFonteImpressoras([printers] { return printers; }, [padrao] { return padrao; });
        t->SetParams(params({{"etiqueta_selecionada", "5"}}));
        return t;
    }
    // Reads the flattened copy of the setting that `setSetting` refreshes.
    QString printerSetting()
    {
        return rt->Sessao().Parametros().GetValueByProperty(
            QStringLiteral("impressao_etiquetas.impressora_etiqueta_padrao"));
    }
    void setPrinter(const QString& name)
    {
        setSetting("impressao_etiquetas.impressora_etiqueta_padrao", name);
    }
};

// With no stored printer, the system default "Outra" is picked. A stored "ZK_PDF" wins over that
// default. A stored name missing from the list leaves nothing selected (index -1) rather than
// falling back to the default.
TEST_F(PrintScreenTest, ThePrinterChoiceFollowsTheSettingElseTheSystemDefault)
{
    const QStringList printers{QStringLiteral("ZK_PDF"), QStringLiteral("Outra")};
    EXPECT_EQ(tela(printers, QStringLiteral("Outra"))->cbImpressoras()->currentText(),
              QStringLiteral("Outra"));
    setPrinter(QStringLiteral("ZK_PDF"));
    EXPECT_EQ(tela(printers, QStringLiteral("Outra"))->cbImpressoras()->currentText(),
              QStringLiteral("ZK_PDF"));
    setPrinter(QStringLiteral("Sumida"));
    EXPECT_EQ(tela(printers, QStringLiteral("Outra"))->cbImpressoras()->currentIndex(), -1);
}

// Nothing is selected, so printing only asks for a printer. The stored "Sumida" is not overwritten
// and no print starts.
TEST_F(PrintScreenTest, PrintingWithoutAPrinterAsksForOneAndChangesNothing)
{
    setPrinter(QStringLiteral("Sumida"));
    auto t = tela({QStringLiteral("ZK_PDF")}, {});
    t->PnBtnImprimirClick();
    EXPECT_EQ(avisos(), QStringList{"Selecione uma impressora!"});
    EXPECT_EQ(printerSetting(), QStringLiteral("Sumida"));
    EXPECT_FALSE(t->imprimindo());
}

// The setting is empty, so the combo takes the default ZK_PDF. The click saves that choice into
// the document even though no products are listed. The finished signal still fires, and the
// waiting overlay is not left on screen.
TEST_F(PrintScreenTest, AnEmptyListStillSavesTheChangedPrinterAndSaysSo)
{
    setPrinter(QString());
    auto t = tela({QStringLiteral("ZK_PDF")}, QStringLiteral("ZK_PDF"));
    QSignalSpy done(t.get(), &TFrmImpressao::impressaoConcluida);
    t->PnBtnImprimirClick();
    ASSERT_TRUE(done.wait(kEventWaitMs));
    EXPECT_TRUE(rt->Sessao().Parametros().GetJsonArr().contains(
        QStringLiteral("\"impressora_etiqueta_padrao\":\"ZK_PDF\"")))
        << rt->Sessao().Parametros().GetJsonArr().toStdString();
    EXPECT_TRUE(toasts().contains(QStringLiteral("Informe produtos antes de imprimir etiquetas!")));
    EXPECT_FALSE(screens.overlayShown());
}

// A printer name that does not exist makes the background print fail. `imprimindo()` is already
// true right after the click, and only one finished signal arrives.
TEST_F(PrintScreenTest, AFailedPrintIsReportedAsAnErrorNeverAsDone)
{
    exec("insert into produto_etiqueta (empresa_idpk, descricao, qtde, preco, codigo_interno, produto_idpk) "
         "values (10, 'Minha', 3, 5, 123, 1)");
    auto t = tela({QStringLiteral("Impressora inexistente")}, QStringLiteral("Impressora inexistente"));
    QSignalSpy done(t.get(), &TFrmImpressao::impressaoConcluida);
    t->PnBtnImprimirClick();
    EXPECT_TRUE(t->imprimindo());
    t->PnBtnImprimirClick(); // one at a time: the second click is ignored
    ASSERT_TRUE(done.wait(kEventWaitMs));
    EXPECT_EQ(done.count(), 1);
    const QStringList shown = toasts();
    ASSERT_FALSE(shown.isEmpty());
    // The last toast must report the error, and no success message may appear anywhere among the
    // toasts.
    EXPECT_TRUE(shown.last().startsWith(QStringLiteral("Erro ao imprimir!"))) << shown.last().toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Impressão efetuada!")));
    EXPECT_EQ(t->LbQtdeEtiquetas()->text(), QStringLiteral("3"));
}

// Only company 10's row counts: 1 product and 3 labels, while company 20's 7 are left out. No
// printer is needed for a preview, and the fixture's `visualizar` only counts previews.
TEST_F(PrintScreenTest, ThePreviewShowsThePricedRecordsAndTheirCounters)
{
    exec("insert into produto_etiqueta (empresa_idpk, descricao, qtde, preco, codigo_interno, produto_idpk) "
         "values (10, 'Minha', 3, 5, 123, 1), (20, 'Outra', 7, 5, 123, 9)");
    auto t = tela({}, {});
    t->edtValorDescAcresc()->setText(QStringLiteral("10"));
    t->PnBtnVisualizarClick();
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(t->LbQtdeProdutos()->text(), QStringLiteral("1"));
    EXPECT_EQ(t->LbQtdeEtiquetas()->text(), QStringLiteral("3"));
}

// One editor case: its printed name, and whether the editor changes the template and saves it.
struct EditCase
{
    const char* name;
    bool changeAndSave;
    // Expected both for row 6's flag and for the number of rows flagged 1.
    int flag; // the company row's sincronizacao afterwards
};

// Lets gtest print a case by its name.
void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

class EditingTheCompanysRow : public PrintScreenTest, public ::testing::WithParamInterface<EditCase>
{
};

// The standard model 5 has the company's own row 6 of its kind: the editor
// opens on row 6, which is flagged for upload only when its file changed.
TEST_P(EditingTheCompanysRow, FlagsItOnlyWhenTheEditorChangedItsFile)
{
    // Gives row 6 a real template file, a copy of the cached standard one. The inserted row stores
    // its path both as the URL and as the custom path, with sincronizacao 0.
    const QString own = CacheArquivos::pastaRelatorios() + QStringLiteral("loja.fr3");
    QFile::copy(CacheArquivos::pastaRelatorios() + QStringLiteral("padrao.fr3"), own);
    rt->Dm().Conexao().execute(
        QStringLiteral("insert into relatorio_empresa (ree_idpk, ree_empresa_idpk, ree_descricao, ree_tipo, "
                       "ree_editavel, ree_caminho_url, caminho_relatorio_personalizado, sincronizacao) "
                       "values (6, 10, 'Loja', 'BOBINA', 'S', :c, :c, 0)"),
        {{QStringLiteral(":c"), own}});
    // Only this case changes the file: the first band of the first page is set to height 33, then
    // the editor's save is called. An ASSERT failing inside the lambda returns only from the
    // lambda.
    if (GetParam().changeAndSave)
        aoEditar = [](report::Report& r, const report::EditorOptions& opcoes) {
            report::Diagnostics notes;
            report::TemplateEdit edit(*r.document(), notes);
            edit.setBandHeight(edit.model().pages.at(0).bands.at(0).node, 33);
            ASSERT_TRUE(opcoes.save);
            opcoes.save(r);
        };
    // Personalising opens the editor on the company's own file. The count check makes sure no
    // other row, such as 5, was flagged as well.
    auto t = tela({}, {});
    t->PnBtnPersonalizarClick();
    EXPECT_EQ(editados, QStringList{own});
    EXPECT_EQ(scalar("select sincronizacao from relatorio_empresa where ree_idpk = 6").toInt(),
              GetParam().flag);
    EXPECT_EQ(scalar("select count(*) from relatorio_empresa where sincronizacao = 1").toInt(),
              GetParam().flag);
}

// Just opening and closing leaves the flag at 0. Changing and saving sets it to 1.
INSTANTIATE_TEST_SUITE_P(Editor, EditingTheCompanysRow,
                         ::testing::Values(EditCase{"OpenedAndClosed", false, 0},
                                           EditCase{"ChangedAndSaved", true, 1}),
                         RowName{});

// With no company row for model 5, the editor opens on the shared standard template. Its save
// returns the new description, the standard one plus " - Personalizado". It also moves the report
// onto a new file, which the test keeps in `salvoEm`.
TEST_F(PrintScreenTest, CustomisingAStandardModelWorksOnTheCopyItsSaveMade)
{
    const QString padrao = CacheArquivos::pastaRelatorios() + QStringLiteral("padrao.fr3");
    QString salvoEm;
    aoEditar = [&salvoEm](report::Report& r, const report::EditorOptions& opcoes) {
        report::Diagnostics notes;
        report::TemplateEdit edit(*r.document(), notes);
        edit.setBandHeight(edit.model().pages.at(0).bands.at(0).node, 33);
        ASSERT_TRUE(opcoes.save);
        EXPECT_EQ(opcoes.save(r), QStringLiteral("Padrão 100x60 - Personalizado"));
        salvoEm = r.fileName();
    };
    auto t = tela({}, {});
    t->PnBtnPersonalizarClick();
    // After the save the screen works on the new local row -1.
    EXPECT_EQ(t->modeloEtiquetaIdpk(), QStringLiteral("-1"));
    // The editor showed the standard template; its save went to the copy.
    EXPECT_EQ(editados, QStringList{padrao});
    EXPECT_NE(salvoEm, padrao);
    EXPECT_TRUE(salvoEm.startsWith(CacheArquivos::pastaRelatorios()));
    // The screen's report now points at the copy, and row -1 stores the same path.
    EXPECT_EQ(t->relatorio().fileName(), salvoEm);
    EXPECT_EQ(scalar("select caminho_relatorio_personalizado from relatorio_empresa where ree_idpk = -1")
                  .toString(),
              salvoEm);
    // Going back hands the list the new key "-1" as the chosen model.
    t->PnBtnVoltarClick();
    EXPECT_EQ(
        voltas(),
        QStringList{QStringLiteral(
            "ROUTE/INSERCAOITENSIMPRESSAO {\"acao\":\"escolha_etiqueta\",\"etiqueta_selecionada\":\"-1\"}")});
}

} // namespace
} // namespace zk::test

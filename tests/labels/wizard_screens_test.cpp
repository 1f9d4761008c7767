// The label wizard's paper-type and model screens and the product and
// purchase searches, driven with QTest on a real database; and one walk
// through the whole wizard on the real router, from the paper type to a PDF.
#include "core/base/clock.h"
#include "labels/frm_card_modelo_etiqueta.h"
#include "labels/frm_compra_busca.h"
#include "labels/frm_impressao.h"
#include "labels/frm_insercao_itens_impressao.h"
#include "labels/frm_modelo_etiqueta.h"
#include "labels/frm_produto_busca.h"
#include "labels/frm_tipo_impressao.h"
#include "labels/gradebusca.h"
#include "labels/rotasetiquetas.h"
#include "report/report.h"
#include "report_test_support.h"
#include "screens_fixture.h"
#include "shell/clickable_panel.h"
#include "shell/route_control.h"
#include "shell/routes.h"
#include "support/event_wait.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QSvgWidget>

namespace zk::test {
namespace {

using namespace zk::labels;

// Screen services that open and go back on a real router and hand the rest
// to the recording ones, which they reinstall when they go.
class RouterScreens final : public IScreenServices
{
public:
    // Installs itself as the screen services on construction and puts the recording ones back on
    // destruction. The router and the recording services must therefore outlive it.
    RouterScreens(TRouteControl& router, RecordingScreenServices& rest) : router_(router), rest_(rest)
    {
        setScreenServices(this);
    }
    ~RouterScreens() override { setScreenServices(&rest_); }
    // Copies are not allowed: each copy's destructor would reinstall the recording services.
    RouterScreens(const RouterScreens&) = delete;
    RouterScreens& operator=(const RouterScreens&) = delete;

    // The waiting overlay, notices, toasts and errors still reach the recording services, so the
    // tests can check them.
    void ExibirAguardando(const QString& msg, QObject* parent) override
    {
        rest_.ExibirAguardando(msg, parent);
    }
    void FecharAguardando() override { rest_.FecharAguardando(); }
    void ExibirMensagemAviso(const QString& msg, const QString& tipo, const QString& posicao,
                             int duracao) override
    {
        rest_.ExibirMensagemAviso(msg, tipo, posicao, duracao);
    }
    void MostrarErro(const QString& msg) override { rest_.MostrarErro(msg); }
    // Opening a route really switches the router's frame instead of being recorded, with the
    // optional params converted by `routeParams`.
    void AbrirRota(const QString& route, const std::optional<Json>& params) override
    {
        router_.Open(route, routeParams(params));
    }
    // Going back works the same way, on the real router.
    void VoltarRota(const QString& route, const std::optional<Json>& params) override
    {
        router_.Back(route, routeParams(params));
    }

private:
    TRouteControl& router_;
    RecordingScreenServices& rest_;
};

// Adds a counter for marking the labels menu, and four more models. Row 250 is company 10's roll
// model, with markup, an ampersand and a size note. Row -3 is company 10's local copy, of kind
// 'Etiqueta bobina'. Row 6 is a roll model of company 20, and row 7 is a global A4 sheet. Together
// with the fixture's global roll model 5 these are all the models.
class WizardScreensTest : public LabelScreensTest
{
protected:
    void SetUp() override
    {
        LabelScreensTest::SetUp();
        ctx.marcarMenuEtiquetas = [this] {
            ++menuMarcado;
        };
        exec("insert into relatorio_empresa (ree_idpk, ree_empresa_idpk, ree_descricao, ree_tipo, "
             "ree_editavel, "
             "ree_observacao, ree_caminho_url, caminho_relatorio_personalizado) values "
             "(250, 10, 'Minha <b>etiqueta</b> & Cia', 'BOBINA', 'S', '11,1 cm x 3,4 cm', "
             "'http://127.0.0.1:9/a', "
             "NULL), "
             "(-3, 10, 'Cópia local', 'Etiqueta bobina', 'S', '', 'http://127.0.0.1:9/b', NULL), "
             "(6, 20, 'De outra empresa', 'BOBINA', 'S', '', 'http://127.0.0.1:9/c', NULL), "
             "(7, NULL, 'Folha global', 'A4 3 colunas', 'N', '', 'http://127.0.0.1:9/d', NULL)");
        // Gives row -3 a one-byte local file, so the deletion cases can check whether it is
        // removed.
        copiaLocal = CacheArquivos::pastaRelatorios() + QStringLiteral("12345.fr3");
        QFile f(copiaLocal);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        f.close();
        rt->Dm().Conexao().execute(
            QStringLiteral(
                "update relatorio_empresa set caminho_relatorio_personalizado = :p where ree_idpk = -3"),
            {{":p", copiaLocal}});
    }
    // The cards' keys, sorted so the checks do not depend on the order of the cards.
    QStringList chaves(const TFrmModeloEtiqueta& tela)
    {
        QStringList out;
        for (auto* card : tela.cards())
            out << card->ModeloEtiquetaIdpk;
        out.sort();
        return out;
    }
    // Returns nullptr when no card has that key.
    TFrmCardModeloEtiqueta* card(const TFrmModeloEtiqueta& tela, const QString& chave)
    {
        for (auto* c : tela.cards())
            if (c->ModeloEtiquetaIdpk == chave)
                return c;
        return nullptr;
    }
    // The raw settings document, searched for `"key":"value"` pairs.
    QString documento() { return rt->Sessao().Parametros().GetJsonArr(); }

    int menuMarcado = 0;
    QString copiaLocal;
};

const QString kRolo = QStringLiteral("impressao_etiquetas.tipo_impressao");
// The stored default model, which confirming a paper type clears and continuing with the default
// box ticked sets.
const char* kPadrao = "impressao_etiquetas.modelo_etiqueta_padrao";

// OnEnter switches the document search off and marks the labels menu once. Roll paper starts
// ticked.
TEST_F(WizardScreensTest, ThePaperTypeIsStoredWithTheDefaultModelClearedAndTheModelChoiceOpens)
{
    setSetting(kPadrao, QStringLiteral("250"));
    TFrmTipoImpressao tela(ctx);
    tela.OnEnter();
    EXPECT_EQ(busca.calls, QStringList{"off"});
    EXPECT_EQ(menuMarcado, 1);
    EXPECT_TRUE(tela.RbBobina()->isChecked());

    // The two radio buttons exclude each other. Confirming A4 stores "2", clears the stored
    // default 250 to an empty string and opens the model choice.
    tela.rbA4()->click();
    EXPECT_FALSE(tela.RbBobina()->isChecked());
    tela.pnBtnConfirmarClick();
    EXPECT_TRUE(documento().contains(QStringLiteral("\"tipo_impressao\":\"2\"")))
        << documento().toStdString();
    EXPECT_TRUE(documento().contains(QStringLiteral("\"modelo_etiqueta_padrao\":\"\"")));
    EXPECT_EQ(abertas(), QStringList{R"(ROUTE/MODELOETIQUETA {"acao":"escolher_modelo_etiqueta"})"});

    tela.RbBobina()->click();
    EXPECT_FALSE(tela.rbA4()->isChecked());
}

// With neither paper type ticked, confirming only shows a toast.
TEST_F(WizardScreensTest, WithNoPaperTypeTickedNothingIsStored)
{
    TFrmTipoImpressao tela(ctx);
    tela.RbBobina()->setChecked(false);
    tela.pnBtnConfirmarClick();
    EXPECT_EQ(toasts(), QStringList{"Informe um tipo de impressão!"});
    EXPECT_TRUE(abertas().isEmpty());
}

// For roll paper only company 10's rows -3 and 250 and the global row 5 are listed. Row 6 belongs
// to company 20 and row 7 is A4, so both are left out. The stored default 250 comes up ticked.
TEST_F(WizardScreensTest, TheRollCardsOfTheCompanyOrNoneAreListedWithTheStoredDefaultPicked)
{
    setSetting(kPadrao, QStringLiteral("250"));
    setSetting("impressao_etiquetas.tipo_impressao", QStringLiteral("1"));
    TFrmModeloEtiqueta tela(ctx);
    tela.SetParams(params({{"acao", "escolher_modelo_etiqueta"}}));
    tela.OnEnter();
    EXPECT_EQ(busca.calls, QStringList{"off"});
    EXPECT_EQ(tela.lblTitulo()->text(), QStringLiteral("Escolha um modelo de etiqueta bobina"));
    EXPECT_EQ(tela.lbTipoImpressao()->text(), QStringLiteral("Bobina"));
    EXPECT_EQ(chaves(tela), (QStringList{"-3", "250", "5"}));

    auto* minha = card(tela, "250");
    ASSERT_TRUE(minha);
    EXPECT_TRUE(minha->rbNomeEtiqueta()->isChecked());
    // On a button an ampersand marks a shortcut, so it is doubled to show as "&". The markup stays
    // as literal text.
    EXPECT_EQ(minha->rbNomeEtiqueta()->text(), QStringLiteral("Minha <b>etiqueta</b> && Cia"));
    EXPECT_EQ(minha->lbDimensoesEtiqueta()->text(), QStringLiteral("11,1 cm x 3,4 cm"));
    EXPECT_EQ(minha->lbTipoImpressao()->textFormat(), Qt::PlainText);
    // Only the company's own card can be deleted: its delete panel shows, while the global card
    // 5's is hidden.
    EXPECT_FALSE(minha->pnExcluirModelo()->isHidden());
    EXPECT_TRUE(card(tela, "5")->pnExcluirModelo()->isHidden());
    EXPECT_EQ(tela.modeloEtiquetaIdpk(), QStringLiteral("250"));
    EXPECT_FALSE(tela.PnModeloEtiquetaSelecionada()->isHidden());
    EXPECT_EQ(tela.LbModeloEtiquetaSelecionado()->text(), QStringLiteral("Minha <b>etiqueta</b> & Cia"));
    EXPECT_EQ(tela.LbModeloEtiquetaSelecionado()->textFormat(), Qt::PlainText);
}

// The stored default 6 belongs to another company, so it has no card. Nothing is selected, and
// continuing only asks for a model.
TEST_F(WizardScreensTest, AStoredDefaultThatIsNotListedIsNotKeptSelected)
{
    setSetting(kPadrao, QStringLiteral("6"));
    setSetting("impressao_etiquetas.tipo_impressao", QStringLiteral("1"));
    TFrmModeloEtiqueta tela(ctx);
    tela.SetParams(params({{"acao", "escolher_modelo_etiqueta"}}));
    EXPECT_TRUE(tela.modeloEtiquetaIdpk().isEmpty());
    EXPECT_TRUE(tela.PnModeloEtiquetaSelecionada()->isHidden());
    tela.PnContinuarClick();
    EXPECT_EQ(toasts(), QStringList{"Selecione um modelo de etiqueta!"});
    EXPECT_TRUE(abertas().isEmpty());
}

// Paper type "2" is shown as "Folha A4/A5" with the sheet picture. Only global row 7 is listed,
// and nothing is preselected since no default is stored.
TEST_F(WizardScreensTest, AClickedSheetCardIsStoredAsTheDefaultAndOpensTheList)
{
    setSetting("impressao_etiquetas.tipo_impressao", QStringLiteral("2"));
    TFrmModeloEtiqueta tela(ctx);
    tela.resize(900, 600);
    tela.SetParams(params({{"acao", "escolher_modelo_etiqueta"}}));
    EXPECT_EQ(tela.lblTitulo()->text(), QStringLiteral("Escolha um modelo de etiqueta A4/A5"));
    EXPECT_EQ(tela.lbTipoImpressao()->text(), QStringLiteral("Folha A4/A5"));
    EXPECT_TRUE(tela.svgBobina()->isHidden());
    EXPECT_FALSE(tela.svgFolha()->isHidden());
    ASSERT_EQ(chaves(tela), QStringList{"7"});
    auto* folha = card(tela, "7");
    EXPECT_EQ(folha->lbTipoImpressao()->text(), QStringLiteral("A4"));
    EXPECT_TRUE(tela.PnModeloEtiquetaSelecionada()->isHidden());

    // A click on the card's background ticks its radio button and shows the selected-model panel.
    QTest::mouseClick(folha->PnFundo(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(folha->rbNomeEtiqueta()->isChecked());
    EXPECT_FALSE(tela.PnModeloEtiquetaSelecionada()->isHidden());
    // With the default box as it starts, continuing stores 7 as the default and opens the list on
    // model 7.
    tela.PnContinuarClick();
    EXPECT_TRUE(documento().contains(QStringLiteral("\"modelo_etiqueta_padrao\":\"7\"")));
    EXPECT_EQ(abertas(),
              QStringList{
                  R"(ROUTE/INSERCAOITENSIMPRESSAO {"acao":"escolha_etiqueta","etiqueta_selecionada":"7"})"});
}

// Clicking card 250 unticks the stored default 5 and makes 250 the selected card.
TEST_F(WizardScreensTest, UntickingTheDefaultBoxKeepsTheStoredDefault)
{
    setSetting(kPadrao, QStringLiteral("5"));
    setSetting("impressao_etiquetas.tipo_impressao", QStringLiteral("1"));
    TFrmModeloEtiqueta tela(ctx);
    tela.SetParams(params({{"acao", "escolher_modelo_etiqueta"}}));
    card(tela, "250")->rbNomeEtiqueta()->click();
    EXPECT_FALSE(card(tela, "5")->rbNomeEtiqueta()->isChecked());
    EXPECT_EQ(tela.CardModeloSelecionado(), card(tela, "250"));
    // With the box unticked, the stored default stays "5" while the list still opens on 250.
    tela.CbDefinirEtiquetaPadrao()->setChecked(false);
    tela.PnContinuarClick();
    EXPECT_TRUE(documento().contains(QStringLiteral("\"modelo_etiqueta_padrao\":\"5\"")));
    EXPECT_EQ(
        abertas(),
        QStringList{
            R"(ROUTE/INSERCAOITENSIMPRESSAO {"acao":"escolha_etiqueta","etiqueta_selecionada":"250"})"});
}

TEST_F(WizardScreensTest, TheKeptScreenSwapsThePaperPictureWhenThePaperTypeChanges)
{
    // The router keeps the frame between visits: each visit shows only the
    // picture of the paper type stored at that moment.
    setSetting("impressao_etiquetas.tipo_impressao", QStringLiteral("2"));
    // The same frame is given params twice, with the paper type changed in between.
    TFrmModeloEtiqueta tela(ctx);
    tela.SetParams(params({{"acao", "escolher_modelo_etiqueta"}}));
    ASSERT_TRUE(tela.svgBobina()->isHidden());
    ASSERT_FALSE(tela.svgFolha()->isHidden());
    setSetting("impressao_etiquetas.tipo_impressao", QStringLiteral("1"));
    tela.SetParams(params({{"acao", "escolher_modelo_etiqueta"}}));
    EXPECT_EQ(tela.lbTipoImpressao()->text(), QStringLiteral("Bobina"));
    EXPECT_FALSE(tela.svgBobina()->isHidden());
    EXPECT_TRUE(tela.svgFolha()->isHidden());
}

// Any other action, or null params, lists no cards.
TEST_F(WizardScreensTest, AnotherActionOnlyShowsThePaperType)
{
    setSetting("impressao_etiquetas.tipo_impressao", QStringLiteral("1"));
    TFrmModeloEtiqueta tela(ctx);
    tela.SetParams(params({{"acao", "outra"}}));
    EXPECT_TRUE(tela.cards().isEmpty());
    tela.SetParams(Json());
    EXPECT_TRUE(tela.cards().isEmpty());
}

// One deletion case: the card's key, the answer given to the question, what is left afterwards,
// and whether the local copy's file stays.
struct Exclusao
{
    const char* name;
    const char* chave;
    bool resposta;
    int linhas;           // rows left with that key
    // `excluido` followed by `sincronizacao`, as a single string.
    const char* excluido; // its mark, when left
    bool arquivoFica;
};

class ExclusaoTable : public WizardScreensTest, public ::testing::WithParamInterface<Exclusao>
{
};

// The answer is queued before the screen is built, and the delete button's click asks the
// question.
TEST_P(ExclusaoTable, ACustomModelIsDeletedOnlyAfterYes)
{
    const Exclusao& c = GetParam();
    setSetting("impressao_etiquetas.tipo_impressao", QStringLiteral("1"));
    screens.responderPerguntas({c.resposta});
    TFrmModeloEtiqueta tela(ctx);
    tela.SetParams(params({{"acao", "escolher_modelo_etiqueta"}}));
    QTest::mouseClick(card(tela, c.chave)->pnBtnExcluir(), Qt::LeftButton);
    // Lets any handling the click queued run before the checks.
    QCoreApplication::processEvents();

    const Params k{{":k", QString::fromLatin1(c.chave).toLongLong()}};
    Database& db = rt->Dm().Conexao();
    EXPECT_EQ(db.scalar("select count(*) from relatorio_empresa where ree_idpk = :k", k).toInt(), c.linhas);
    if (c.linhas) {
        EXPECT_EQ(db.scalar("select excluido || sincronizacao from relatorio_empresa where ree_idpk = :k", k)
                      .toString(),
                  QString::fromLatin1(c.excluido));
    }
    EXPECT_EQ(QFile::exists(copiaLocal), c.arquivoFica);
    // The card stays listed exactly when the answer was no.
    EXPECT_EQ(chaves(tela).contains(QLatin1String(c.chave)), c.resposta == false);
}

// Yes on the local copy -3 removes its row and its file. Yes on the known model 250 keeps the row,
// marked 'S' with sincronizacao 1 for the upload, and leaves -3's file alone. No changes nothing:
// -3 reads "N0" and its file stays.
INSTANTIATE_TEST_SUITE_P(Models, ExclusaoTable,
                         ::testing::Values(Exclusao{"LocalCopyGoesWithItsFile", "-3", true, 0, "", false},
                                           Exclusao{"KnownModelIsMarkedForTheUpload", "250", true, 1, "S1",
                                                    true},
                                           Exclusao{"NoKeepsEverything", "-3", false, 1, "N0", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A refresh of the model screen, the product search or the purchase search each reopen the model
// choice. `value(2)` reads the third toast, which must explain the pending custom models.
TEST_F(WizardScreensTest, ASynchronizationAsksForTheModelAgainFromEveryLaterScreen)
{
    TFrmModeloEtiqueta modelo(ctx);
    TFrmProdutoBusca produtos(ctx);
    TFrmCompraBusca compras(ctx);
    for (TFrmPai* tela : std::initializer_list<TFrmPai*>{&modelo, &produtos, &compras})
        tela->AtualizarTela();
    const QString rota = R"(ROUTE/MODELOETIQUETA {"acao":"escolher_modelo_etiqueta"})";
    EXPECT_EQ(abertas(), (QStringList{rota, rota, rota}));
    EXPECT_EQ(toasts().value(2), QStringLiteral("Selecione novamente o modelo de etiqueta!\r\nHavia modelos "
                                                "personalizados pendentes de envio."));
}

// The text it came with is trimmed from " sabonete " to "sabonete", and products 1 and 2 match.
// Column 2 is the price: 5 shows as "R$ 5,00".
TEST_F(WizardScreensTest, TheProductSearchListsTheTextItCameWithAndGivesBackTheTypedQuantity)
{
    TFrmProdutoBusca tela(ctx);
    tela.SetParams(
        params({{"acao", "produto_insercao"}, {"parametro_busca", " sabonete "}, {"qtde_produto", 3}}));
    EXPECT_EQ(tela.EdtBuscarProduto()->text(), QStringLiteral("sabonete"));
    ASSERT_EQ(tela.dbGridProdutos()->rowCount(), 2);
    EXPECT_EQ(tela.dbGridProdutos()->item(0, 2)->text(), QStringLiteral("R$ 5,00"));
    EXPECT_EQ(tela.dbGridProdutos()->item(0, 3)->text(), QStringLiteral("0"));

    // Enter on row 1, product 2, goes back with its key, barcode key "0" and the quantity it came
    // with. The quantity arrives as the number 3 and is sent back as the string "3".
    tela.dbGridProdutos()->setCurrentCell(1, 0);
    QTest::keyClick(tela.dbGridProdutos(), Qt::Key_Return);
    EXPECT_EQ(
        voltas(),
        QStringList{
            R"(ROUTE/INSERCAOITENSIMPRESSAO {"acao":"adicionar_produto","pro_idpk":"2","pcb_idpk":"0","qtde_produto":"3"})"});
}

// Adding with an empty grid only gives a toast. Params without an action still search, and "123"
// lists one row.
TEST_F(WizardScreensTest, TheProductSearchWithoutATextKeepsItsRowsAndEnterOnABlankBoxListsAll)
{
    TFrmProdutoBusca tela(ctx);
    tela.AdicionarProduto();
    EXPECT_EQ(toasts(), QStringList{"Nenhum produto selecionado para adicionar!"});
    tela.SetParams(params({{"parametro_busca", "123"}}));
    ASSERT_EQ(tela.dbGridProdutos()->rowCount(), 1);
    // The choose action with no text clears the box but keeps the earlier row.
    tela.SetParams(params({{"acao", "produto_insercao"}}));
    EXPECT_TRUE(tela.EdtBuscarProduto()->text().isEmpty());
    EXPECT_EQ(tela.dbGridProdutos()->rowCount(), 1);
    // Enter on an empty box lists all three of company 10's products.
    type(tela.EdtBuscarProduto(), QString());
    EXPECT_EQ(tela.dbGridProdutos()->rowCount(), 3);

    tela.findChild<QLabel*>("Label2")->setFocus();
    // Clicking this label goes back with no params.
    QTest::mouseClick(tela.findChild<QLabel*>("Label2"), Qt::LeftButton);
    EXPECT_EQ(voltas(), QStringList{"ROUTE/INSERCAOITENSIMPRESSAO <none>"});
}

// Dropping a table the search reads makes the next search fail. The two rows already found stay,
// and a single toast gives the message, a blank line and then the error.
TEST_F(WizardScreensTest, AFailedProductSearchIsToldAndKeepsTheRows)
{
    TFrmProdutoBusca tela(ctx);
    tela.SetParams(params({{"parametro_busca", "sabonete"}}));
    exec("drop table produto_pacote_barra");
    type(tela.EdtBuscarProduto(), QStringLiteral("x"));
    EXPECT_EQ(tela.dbGridProdutos()->rowCount(), 2);
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_TRUE(toasts().first().startsWith(QStringLiteral("Não foi possível buscar os produtos!\r\n\r\n")));
}

// A broken picture is stored in the SVG folder under the file name of row 250's image URL.
// Building the card deletes that file, and the card is still listed.
TEST_F(WizardScreensTest, ACorruptPreviewIsDroppedAndTheCardStillShown)
{
    setSetting("impressao_etiquetas.tipo_impressao", QStringLiteral("1"));
    QDir().mkpath(CacheArquivos::pastaSvgEtiquetas());
    const QString ruim = CacheArquivos::pastaSvgEtiquetas() + QStringLiteral("ruim.svg");
    QFile f(ruim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<svg <<< not a picture");
    f.close();
    exec("update relatorio_empresa set ree_imagem_url = 'http://127.0.0.1:9/files/ruim.svg' where ree_idpk = "
         "250");
    TFrmModeloEtiqueta tela(ctx);
    tela.SetParams(params({{"acao", "escolher_modelo_etiqueta"}}));
    EXPECT_TRUE(card(tela, "250"));
    EXPECT_FALSE(QFile::exists(ruim));
}

TEST_F(WizardScreensTest, FiveThousandProductsWithLongNamesAreListedAsPlainText)
{
    // Each repeat of the pattern is 21 UTF-16 units, the emoji taking two. Eight repeats make 168,
    // and `left(150)` keeps seven whole repeats plus "<b>", so no emoji is cut in half.
    const QString longo = QStringLiteral("<b>Caf\u00e9 & P\u00e3o \U0001F600</b> ").repeated(8).left(150);
    {
        Database& db = rt->Dm().Conexao();
        // One transaction holds all 5000 inserts, with keys 1000 to 5999, instead of a commit per
        // row.
        Transaction t(db);
        for (int i = 0; i < 5000; ++i)
            db.execute(QStringLiteral(
                           "insert into produto (pro_idpk, pro_empresa_idpk, pro_descricao, "
                           "pro_codigo_interno, pro_preco_venda, pro_inativo) values (:i, 10, :d, :i, 1, 1)"),
                       {{":i", 1000 + i}, {":d", longo}});
        t.commit();
    }
    TFrmProdutoBusca tela(ctx);
    type(tela.EdtBuscarProduto(), QString());
    // 5003 is the 5000 new products plus the fixture's 3. Row 4000 must hold the exact text, so
    // the markup is not rendered.
    ASSERT_EQ(tela.dbGridProdutos()->rowCount(), 5003);
    EXPECT_EQ(tela.dbGridProdutos()->item(4000, 1)->text(), longo);
    // Adds the last new row and checks that a product key is sent back.
    tela.dbGridProdutos()->setCurrentCell(4999, 0);
    tela.AdicionarProduto();
    ASSERT_EQ(voltas().size(), 1);
    EXPECT_TRUE(voltas().first().contains(QStringLiteral("\"pro_idpk\":\"")));
}

// Purchases 1 and 4 are released today. Purchase 2 was released on an earlier day, and 3 is dated
// today but has status 'A'. Only purchase 1 has items: 2.5 of product 1 with 'SEM GTIN' and 3.5 of
// product 2 with a barcode.
class CompraScreenTest : public WizardScreensTest
{
protected:
    void SetUp() override
    {
        WizardScreensTest::SetUp();
        exec("insert into compra (com_idpk, com_empresa_idpk, com_data, com_status, com_numero, com_serie, "
             "com_fornecedor_razao_social, com_valor_total) values "
             "(1, 10, '2026-03-05', 'L', '1001', '1', 'Distribuidora São João', 1234.5), "
             "(2, 10, '2026-03-01', 'L', '77', '1', 'Antiga & Cia', 50), "
             "(3, 10, '2026-03-05', 'A', '78', '1', 'Aberta', 10), "
             "(4, 10, '2026-03-05', 'L', '79', '1', 'Sem itens', 10)");
        exec("insert into compra_item (coi_idpk, coi_compra_idpk, coi_produto_idpk, "
             "coi_produto_codigo_interno, "
             "coi_produto_nome, coi_quantidade, coi_preco_venda, coi_produto_cod_barra) values "
             "(1, 1, 1, 123, 'Sabonete Erva Doce', 2.5, 5, 'SEM GTIN'), "
             "(2, 1, 2, 124, 'Sabonete Neutro', 3.5, 4.5, '7891000315507')");
    }
    // Waits for the background adding to end (its completion included).
    void esperarAdicao(TFrmCompraBusca& tela)
    {
        ASSERT_TRUE(serveEventsUntil([&tela] { return !tela.adicionando(); }));
    }
    // Fixes "now" at 2026-03-05 09:00, so the date filters pick today's purchases.
    ScopedClock relogio{QDateTime(QDate(2026, 3, 5), QTime(9, 0))};
};

// Entering starts the date range today, so only released purchases 1 and 4 are listed. Purchase 1
// comes first, with its date, supplier and total formatted.
TEST_F(CompraScreenTest, EnteringListsTodaysReleasedInvoicesAndWiderDatesListOlderOnes)
{
    TFrmCompraBusca tela(ctx);
    tela.OnEnter();
    EXPECT_EQ(busca.calls, QStringList{}); // the document search is left as it was
    EXPECT_EQ(tela.DtInicio()->date(), QDate(2026, 3, 5));
    ASSERT_EQ(tela.DbGrid()->rowCount(), 2);
    EXPECT_EQ(tela.DbGrid()->item(0, 0)->text(), QStringLiteral("05/03/2026"));
    EXPECT_EQ(tela.DbGrid()->item(0, 1)->text(), QStringLiteral("Distribuidora São João"));
    EXPECT_EQ(tela.DbGrid()->item(0, 2)->text(), QStringLiteral("R$ 1.234,50"));

    // Widening the start to 2026-03-01 and searching "cia" leaves only 'Antiga & Cia', matched
    // regardless of case.
    tela.DtInicio()->setDate(QDate(2026, 3, 1));
    type(tela.EdtBuscar(), QStringLiteral("cia"));
    ASSERT_EQ(tela.DbGrid()->rowCount(), 1);
    EXPECT_EQ(tela.DbGrid()->item(0, 1)->text(), QStringLiteral("Antiga & Cia"));
}

// With no pause before adding, Enter on purchase 1 starts the background adding. Only one waiting
// overlay is shown and closed, then the list is reopened with empty params.
TEST_F(CompraScreenTest, AnInvoicesItemsAreAddedInTheBackgroundAndTheListShownAgain)
{
    TFrmCompraBusca tela(ctx);
    tela.setPausaAntesDeAdicionar(0);
    tela.OnEnter();
    tela.DbGrid()->setCurrentCell(0, 0);
    QTest::keyClick(tela.DbGrid(), Qt::Key_Return);
    QTest::keyClick(tela.DbGrid(), Qt::Key_Return); // a second Enter while adding adds nothing more
    EXPECT_TRUE(tela.adicionando());
    esperarAdicao(tela);
    EXPECT_EQ(screens.callsOf("ExibirAguardando").size(), 1u);
    EXPECT_EQ(screens.callsOf("ExibirAguardando").front().args.value(0),
              QStringLiteral("Adicionando itens da compra..."));
    EXPECT_EQ(screens.callsOf("FecharAguardando").size(), 1u);
    EXPECT_EQ(voltas(), QStringList{"ROUTE/INSERCAOITENSIMPRESSAO {}"});
    // The quantities 2.5 and 3.5 come out as 2 and 4, halves going to the even number. 'SEM GTIN'
    // is stored as an empty barcode, while the other item keeps its own. Both items carry the
    // purchase number 1001.
    EXPECT_EQ(scalar("select group_concat(qtde || ':' || cod_barra_original || ':' || compra_numero, ',') "
                     "from produto_etiqueta")
                  .toString(),
              QStringLiteral("2::1001,4:7891000315507:1001"));
}

// Row 1 is purchase 4, which has no items: the overlay still closes, but the search stays open.
TEST_F(CompraScreenTest, AnInvoiceWithoutItemsStaysOnTheSearch)
{
    TFrmCompraBusca tela(ctx);
    tela.setPausaAntesDeAdicionar(0);
    tela.OnEnter();
    tela.DbGrid()->setCurrentCell(1, 0);
    tela.AdicionarItensCompra();
    esperarAdicao(tela);
    EXPECT_EQ(screens.callsOf("FecharAguardando").size(), 1u);
    EXPECT_TRUE(voltas().isEmpty());
}

// No purchases fall in 2020, so neither a double-click on the empty grid nor a direct call starts
// adding or shows the overlay.
TEST_F(CompraScreenTest, AnEmptyGridAddsNothing)
{
    TFrmCompraBusca tela(ctx);
    tela.DtInicio()->setDate(QDate(2020, 1, 1));
    tela.DtFim()->setDate(QDate(2020, 1, 2));
    tela.BuscarCompras(QString());
    QTest::mouseDClick(tela.DbGrid()->viewport(), Qt::LeftButton);
    tela.AdicionarItensCompra();
    EXPECT_FALSE(tela.adicionando());
    EXPECT_TRUE(screens.callsOf("ExibirAguardando").empty());
}

// The wizard on the real router: paper, model, the list with a product by
// its in-house barcode and one by name through the product search (the
// typed quantity kept), a purchase's items, then the print screen's preview
// written to a PDF.
TEST_F(CompraScreenTest, TheWizardWalksFromThePaperTypeToAPrintedPdf)
{
    // Roll paper is stored so that model 5's card is listed. The host widget gives the router
    // somewhere to show its frames.
    setSetting("impressao_etiquetas.tipo_impressao", QStringLiteral("1"));
    QWidget host;
    host.resize(1100, 700);
    TRouteControl router(&host);
    // From here until the test ends, opening and going back switch the real router's frames.
    RouterScreens navegacao(router, screens);
    const QString pdf = path(QStringLiteral("etiquetas.pdf"));
    // The preview writes the report to a PDF in the temporary data folder instead of showing it.
    ctx.visualizar = [&](report::Report& r, std::function<void()>) {
        r.exportPdf(pdf);
    };
    for (const char* rota : {routes::TIPOIMPRESSAO, routes::MODELOETIQUETA, routes::INSERCAOITENSIMPRESSAO,
                             routes::PRODUTOBUSCA, routes::IMPRESSAO, routes::COMPRASBUSCA})
        ASSERT_TRUE(registrarRotaEtiquetas(router, QString::fromLatin1(rota), ctx));
    // Waits for any pending switch of frames, then returns the active frame's widget, or nullptr.
    auto ativa = [&]() -> QWidget* {
        EXPECT_TRUE(serveEventsUntil([&router] { return !router.SwitchPending(); }));
        return router.ActiveFrame() ? router.ActiveFrame()->getReference() : nullptr;
    };

    router.Open(QString::fromLatin1(routes::TIPOIMPRESSAO));
    auto* tipo = qobject_cast<TFrmTipoImpressao*>(ativa());
    ASSERT_TRUE(tipo);
    tipo->pnBtnConfirmarClick();

    auto* modelo = qobject_cast<TFrmModeloEtiqueta*>(ativa());
    ASSERT_TRUE(modelo);
    // Model 5's template is the one the fixture cached, so it can be rendered at the end.
    card(*modelo, "5")->rbNomeEtiqueta()->click();
    modelo->PnContinuarClick();

    auto* lista = qobject_cast<TFrmInsercaoItensImpressao*>(ativa());
    ASSERT_TRUE(lista);
    // A barcode typed without a quantity adds product 1 once. "3*sabonete" has two matches, so it
    // opens the product search.
    type(lista->edtBuscarProduto(), QStringLiteral("2990000001238"));
    type(lista->edtBuscarProduto(), QStringLiteral("3*sabonete"));

    auto* produtos = qobject_cast<TFrmProdutoBusca*>(ativa());
    ASSERT_TRUE(produtos);
    ASSERT_EQ(produtos->dbGridProdutos()->rowCount(), 2);
    // Adding row 1, product 2, goes back to the same list frame, which now holds product 1 once
    // and product 2 three times.
    produtos->dbGridProdutos()->setCurrentCell(1, 0);
    produtos->AdicionarProduto();
    ASSERT_EQ(ativa(), lista);
    EXPECT_EQ(
        scalar("select group_concat(produto_idpk || 'x' || qtde, ',') from produto_etiqueta").toString(),
        QStringLiteral("1x1,2x3"));

    // Emitting the panel's clicked signal opens the purchase search, where row 0 is today's
    // purchase 1.
    lista->findChild<ClickablePanel*>("PnBtnBuscarCompras")->clicked();
    auto* compras = qobject_cast<TFrmCompraBusca*>(ativa());
    ASSERT_TRUE(compras);
    compras->setPausaAntesDeAdicionar(0);
    compras->DbGrid()->setCurrentCell(0, 0);
    compras->AdicionarItensCompra();
    esperarAdicao(*compras);
    // Purchase 1's two items join the two rows already listed, making 4.
    ASSERT_EQ(ativa(), lista);
    EXPECT_EQ(lista->dbGridProdutos()->rowCount(), 4);

    // Continuing opens the print screen, and its preview writes the PDF. Both product names must
    // appear in its text.
    lista->PnBtnContinuarImpressaoClick();
    auto* impressao = qobject_cast<TFrmImpressao*>(ativa());
    ASSERT_TRUE(impressao);
    impressao->PnBtnVisualizarClick();
    ASSERT_TRUE(QFile::exists(pdf));
    const QString texto = pdfText(pdf);
    EXPECT_TRUE(texto.contains(QStringLiteral("Sabonete Erva Doce"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Sabonete Neutro")));
}

} // namespace
} // namespace zk::test

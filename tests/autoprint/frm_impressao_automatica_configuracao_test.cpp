// The configuration screen offscreen: the checks of "Salvar" in their order,
// the 45 keys it writes, settings read and written back unchanged, what a
// save sets going, and bad input in the interval, markers and printers.
#include "autoprint/dmimpressaoautomatica.h"
#include "configuracao_fixture.h"
#include "support/named_rows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace zk::test {
namespace {

using autoprint::ConfiguracaoImpressao;
using autoprint::TFrmImpressaoAutomaticaConfiguracao;
using Chaves = std::vector<std::pair<QString, QString>>;

// The single route expected after a successful save, as recorded through rotas().
const QString kRotaDocumentos = QStringLiteral("ROUTE/IMPRESSAOAUTOMATICADOCUMENTOS <none>");

// --- the checks of "Salvar", in order -------------------------------------------------

struct ValidacaoCaso
{
    // Gives the test's display name through PrintTo and RowName.
    std::string name;
    // Changes a state taken from the screen so that exactly the check under test is the first one
    // to fail.
    std::function<void(ConfiguracaoImpressao&)> preparar;
    QString toast;    // empty: saved
    QString controle; // the object name that takes the focus
};

// Lets gtest print a failing case by its name instead of dumping the whole struct.
void PrintTo(const ValidacaoCaso& c, std::ostream* os)
{
    *os << c.name;
}

// Turns automatic printing on and fills all three printers with "PDF", so a case can get past the
// printer checks and reach the check it is about.
void comImpressoras(ConfiguracaoImpressao& c)
{
    c.usaImpressaoAutomatica = true;
    c.impressoraBobina = c.impressoraEtiqueta = c.impressoraA4 = QStringLiteral("PDF");
}

const QString kSemIntervalo =
    QStringLiteral("É necessário informar um intervalo de tempo de busca dos documento para impressão!");
const QString kMinimo = QStringLiteral("É permitido apenas intervalos maiores que 10 segundos!");
const QString kSemBobina =
    QStringLiteral("É necessário informar uma impressora para a impressão automática!");
const QString kSemA4 = QStringLiteral("É necessário informar uma impressora para a impressão de folha A4!");
const QString kSemEtiqueta =
    QStringLiteral("É necessário informar uma impressora para a impressão de etiquetas!");

// The cases follow the order in which "Salvar" checks: interval empty, interval minimum, roll
// printer, A4 printer, label printer. A case that breaks two rules expects the earlier message.
const ValidacaoCaso kValidacao[] = {
    {"EmptyIntervalComesBeforeEveryPrinter",
     [](auto& c) {
         c.usaImpressaoAutomatica = true;
         // Automatic printing is on and, since the test clears them, no printer is chosen. The
         // empty interval still produces the message, showing the interval is checked first.
         c.tempoBusca = QString();
     },
     kSemIntervalo, "edtTempoBuscaDocumento"},
    {"BlankIntervalCountsAsEmpty", [](auto& c) { c.tempoBusca = QStringLiteral("   "); }, kSemIntervalo,
     "edtTempoBuscaDocumento"},
    {"NineSecondsIsRefusedBeforeThePrinters",
     [](auto& c) {
         c.usaImpressaoAutomatica = true;
         // With nine seconds and no printers, the minimum message appears rather than a printer
         // one.
         c.tempoBusca = QStringLiteral("9");
     },
     kMinimo, "edtTempoBuscaDocumento"},
    {"ZeroSecondsIsRefused", [](auto& c) { c.tempoBusca = QStringLiteral("0"); }, kMinimo,
     "edtTempoBuscaDocumento"},
    {"TenSecondsIsAccepted", [](auto& c) { c.tempoBusca = QStringLiteral("10"); }, {}, {}},
    {"AnIntervalBeyondAnIntegerCountsAsThirty",
     [](auto& c) { c.tempoBusca = QStringLiteral("99999999999"); },
     {},
     {}},
    {"RollPrinterComesBeforeTheInvoicePrinters",
     [](auto& c) {
         c.usaImpressaoAutomatica = true;
         // Model 0 plus one invoice type would also need an invoice printer, but the missing roll
         // printer is reported first.
         c.modeloNotaFiscal = 0;
         c.notasFiscais[autoprint::tnVenda] = true;
     },
     kSemBobina, "cbImpressorasBobina"},
    {"DanfeNeedsTheA4Printer",
     [](auto& c) {
         comImpressoras(c);
         // Model 0 with an invoice type needs the A4 printer. Only that printer is cleared here,
         // so the A4 message is expected.
         c.impressoraA4.clear();
         c.modeloNotaFiscal = 0;
         c.notasFiscais[autoprint::tnComplementar] = true;
     },
     kSemA4, "cbImpressorasA4"},
    {"VolumeLabelsNeedTheLabelPrinter",
     [](auto& c) {
         comImpressoras(c);
         c.impressoraEtiqueta.clear();
         // Model 1 with an invoice type needs the label printer instead of the A4 one.
         c.modeloNotaFiscal = 1;
         c.notasFiscais[autoprint::tnCompra] = true;
     },
     kSemEtiqueta, "cbImpressoraEtiqueta"},
    {"WithoutAnInvoiceTypeNoInvoicePrinterIsNeeded",
     [](auto& c) {
         comImpressoras(c);
         c.impressoraA4.clear();
         c.impressoraEtiqueta.clear();
         // Model 0 with no invoice type ticked needs neither invoice printer.
         c.modeloNotaFiscal = 0;
     },
     {},
     {}},
    {"WithoutAModelNoInvoicePrinterIsNeeded",
     [](auto& c) {
         comImpressoras(c);
         c.impressoraA4.clear();
         c.impressoraEtiqueta.clear();
         // A model of -1 needs no invoice printer, even with an invoice type ticked.
         c.modeloNotaFiscal = -1;
         c.notasFiscais[autoprint::tnVenda] = true;
     },
     {},
     {}},
    {"UnusedAutomaticPrintingNeedsNoPrinter",
     [](auto& c) {
         // Automatic printing is not switched on here, so with every invoice type ticked and no
         // printer at all, the save still goes through.
         c.modeloNotaFiscal = 0;
         c.notasFiscais.fill(true);
     },
     {},
     {}},
};

class Validacao : public ConfiguracaoTest, public ::testing::WithParamInterface<ValidacaoCaso>
{
};

TEST_P(Validacao, FirstFailingCheckShowsItsToastFocusesItsControlAndWritesNothing)
{
    const ValidacaoCaso& caso = GetParam();
    entrar();
    ConfiguracaoImpressao c = tela->estado();
    // All printers are cleared first, so only the case's preparar decides which printers are set.
    c.impressoraBobina = c.impressoraEtiqueta = c.impressoraA4 = QString();
    caso.preparar(c);
    tela->mostrar(c);
    // findText returns -1 for an empty printer name, and setCurrentIndex(-1) leaves that combo
    // with no selection.
    tela->CbImpressorasBobina()->setCurrentIndex(tela->CbImpressorasBobina()->findText(c.impressoraBobina));
    tela->CbImpressoraEtiqueta()->setCurrentIndex(
        tela->CbImpressoraEtiqueta()->findText(c.impressoraEtiqueta));
    tela->CbImpressorasA4()->setCurrentIndex(tela->CbImpressorasA4()->findText(c.impressoraA4));
    // A snapshot of the stored settings, used to show that a refused save writes nothing.
    const QString antes =
        scalar(QStringLiteral("select sip_dados from sistema_integrado_parametro")).toString();
    // Clears what entrar() already recorded, including its "off" search call, so only the save's
    // own effects are checked below.
    screens.clear();
    busca.chamadas.clear();

    tela->pnBtnConfirmarClick();

    // A successful save leaves no toast, flags the settings row once, turns the search on, runs
    // one sync and records the documents route.
    if (caso.toast.isEmpty()) {
        EXPECT_TRUE(toasts().isEmpty()) << toasts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(sincronizacaoLinha(), 1);
        EXPECT_EQ(busca.chamadas, QStringList{"on"});
        EXPECT_EQ(sincronizacoes, 1);
        EXPECT_EQ(rotas(), QStringList{kRotaDocumentos});
        return;
    }
    // Validation toasts are warnings at the top centre with a duration of 4.
    EXPECT_EQ(toasts(), QStringList{caso.toast + QStringLiteral("|aviso|TopCentro|4")});
    ASSERT_NE(tela->focusWidget(), nullptr);
    EXPECT_EQ(tela->focusWidget()->objectName(), caso.controle);
    EXPECT_EQ(scalar(QStringLiteral("select sip_dados from sistema_integrado_parametro")).toString(), antes);
    EXPECT_EQ(sincronizacaoLinha(), 0);
    EXPECT_TRUE(busca.chamadas.isEmpty());
    EXPECT_EQ(sincronizacoes, 0);
    EXPECT_TRUE(rotas().isEmpty());
}

// RowName{} names each instance after the case's name field.
INSTANTIATE_TEST_SUITE_P(Salvar, Validacao, ::testing::ValuesIn(kValidacao), RowName{});

// --- the 45 keys ------------------------------------------------------------------------

struct ChaveEsperada
{
    // The name shown by SCOPED_TRACE.
    const char* name;
    // The key without its "impressao_automatica." prefix.
    const char* chave;
    // The exact text expected in storage. Inner, leading and doubled spaces in printer names and
    // markers are kept as they are.
    const char* valor;
};

// A configuration where each key has a value of its own (see the screen
// set-up in the test), in the order "Salvar" writes them.
const ChaveEsperada kChaves[] = {
    {"UsaImpressaoAutomatica", "usa_impressao_automatica", "S"},
    {"ModeloNotaFiscal", "nota_fiscal.modelo_impressao_padrao", "1"},
    {"ImprimirFatura", "nota_fiscal.imprimir_fatura", "S"},
    {"CanceladosExcluidos", "imprimir_documentos_cancelados_excluidos", "N"},
    {"TempoBusca", "tempo_busca_documentos", "45"},
    {"ImpressoraBobina", "impressora_documentos_padrao", "Térmica  Balcão 80mm"},
    {"ImpressoraEtiqueta", "impressora_documentos_etiqueta", "Zebra ZD220"},
    {"ImpressoraA4", "impressora_documentos_A4", " HP LaserJet (Sala 2)"},
    {"VendaTodas", "venda.origem_todas", "S"},
    {"VendaWeb", "venda.origem_web", "S"},
    {"VendaCatalogo", "venda.origem_catalogo", "S"},
    {"VendaPdv", "venda.origem_pdv", "S"},
    {"VendaPos", "venda.origem_pos", "S"},
    {"VendaApp", "venda.origem_zelkoriaapp", "S"},
    {"VendaMarcadores", "venda.marcadores", "1,2,a'b"},
    {"PedidoTodas", "pedido.origem_todas", "N"},
    {"PedidoWeb", "pedido.origem_web", "S"},
    {"PedidoCatalogo", "pedido.origem_catalogo", "N"},
    {"PedidoPdv", "pedido.origem_pdv", "N"},
    {"PedidoPos", "pedido.origem_pos", "N"},
    {"PedidoApp", "pedido.origem_zelkoriaapp", "N"},
    {"PedidoMarcadores", "pedido.marcadores", " 00001 "},
    {"OrcamentoTodas", "orcamento.origem_todas", "N"},
    {"OrcamentoWeb", "orcamento.origem_web", "N"},
    {"OrcamentoCatalogo", "orcamento.origem_catalogo", "S"},
    {"OrcamentoPdv", "orcamento.origem_pdv", "N"},
    {"OrcamentoPos", "orcamento.origem_pos", "N"},
    {"OrcamentoApp", "orcamento.origem_zelkoriaapp", "N"},
    {"OrcamentoMarcadores", "orcamento.marcadores", ""},
    {"BonificacaoTodas", "bonificacao.origem_todas", "N"},
    {"BonificacaoWeb", "bonificacao.origem_web", "N"},
    {"BonificacaoCatalogo", "bonificacao.origem_catalogo", "N"},
    {"BonificacaoPdv", "bonificacao.origem_pdv", "S"},
    {"BonificacaoPos", "bonificacao.origem_pos", "S"},
    {"BonificacaoApp", "bonificacao.origem_zelkoriaapp", "S"},
    {"BonificacaoMarcadores", "bonificacao.marcadores", "7"},
    {"NotaTodas", "nota_fiscal.tipo_todas", "N"},
    {"NotaCompra", "nota_fiscal.tipo_compra", "N"},
    {"NotaVenda", "nota_fiscal.tipo_venda", "S"},
    {"NotaRemessa", "nota_fiscal.tipo_remessa", "N"},
    {"NotaRetorno", "nota_fiscal.tipo_retorno", "S"},
    {"NotaDevolucao", "nota_fiscal.tipo_devolucao", "N"},
    {"NotaAjuste", "nota_fiscal.tipo_ajuste", "N"},
    {"NotaComplementar", "nota_fiscal.tipo_complementar", "S"},
    {"NotaRomaneio", "nota_fiscal.pertence_romaneio", "S"},
};

TEST_F(ConfiguracaoTest, SalvarWritesTheFortyFiveKeysInOrderWithTheControlsValues)
{
    using namespace autoprint;
    entrar();
    tela->CbUsaImpressaoAutomatica()->setChecked(true);
    // Selects button 1 of the model group, which the table expects to be stored as "1".
    tela->RgModeloImpressaoNfe()->button(1)->setChecked(true);
    tela->findChild<QCheckBox*>(QStringLiteral("cbImprimirFaturaNfe"))->setChecked(true);
    tela->findChild<QCheckBox*>(QStringLiteral("cbImprimirDocumentosCancExclu"))->setChecked(false);
    tela->EdtTempoBuscaDocumento()->setText(QStringLiteral("45"));
    tela->CbImpressorasBobina()->setCurrentText(QStringLiteral("Térmica  Balcão 80mm"));
    tela->CbImpressoraEtiqueta()->setCurrentText(QStringLiteral("Zebra ZD220"));
    tela->CbImpressorasA4()->setCurrentText(QStringLiteral(" HP LaserJet (Sala 2)"));
    tela->origem(tdVenda, orTodas)->setChecked(true); // ticks the five others
    tela->marcadores(tdVenda)->setText(QStringLiteral("1,2,a'b"));
    tela->origem(tdPedido, orWeb)->setChecked(true);
    tela->marcadores(tdPedido)->setText(QStringLiteral(" 00001 "));
    tela->origem(tdOrcamento, orCatalogo)->setChecked(true);
    for (auto o : {orPdv, orPos, orZelkoriaApp})
        tela->origem(tdBonificacao, o)->setChecked(true);
    tela->marcadores(tdBonificacao)->setText(QStringLiteral("7"));
    for (auto t : {tnVenda, tnRetorno, tnComplementar})
        tela->tipoNotaFiscal(t)->setChecked(true);
    tela->TsBuscarNfeRomaneio()->setChecked(true);

    // The key list is checked in order against the table before saving. Each key carries the
    // "impressao_automatica." prefix.
    const auto chaves = chavesConfiguracao(tela->estado());
    ASSERT_EQ(chaves.size(), std::size(kChaves));
    for (std::size_t i = 0; i < chaves.size(); ++i) {
        SCOPED_TRACE(kChaves[i].name);
        EXPECT_EQ(chaves[i].first,
                  QStringLiteral("impressao_automatica.") + QString::fromUtf8(kChaves[i].chave));
    }

    // With these values every check passes, so the save must run without any toast before the
    // stored values are compared.
    tela->pnBtnConfirmarClick();
    ASSERT_TRUE(toasts().isEmpty()) << toasts().join(QLatin1Char('\n')).toStdString();
    for (const ChaveEsperada& k : kChaves) {
        SCOPED_TRACE(k.name);
        // salvo reads a stored value by its short key, so all 45 keys are compared text for text.
        EXPECT_EQ(salvo(QString::fromUtf8(k.chave)), QString::fromUtf8(k.valor));
    }
    // The settings in force are the saved ones, and the row waits for upload.
    EXPECT_EQ(
        sessao->Parametros().GetValueByProperty(QStringLiteral("impressao_automatica.venda.marcadores")),
        QStringLiteral("1,2,a'b"));
    EXPECT_EQ(sincronizacaoLinha(), 1);
}

// --- read on entry, written back by "Salvar" ------------------------------------------------

struct IdaVoltaCaso
{
    std::string name;
    // Each pair is a short key and a value, written by gravarParametros before the screen is
    // entered.
    Chaves guardado; // stored before entering
    // Only these keys are expected to change. Every other key must come back exactly as it was
    // stored.
    Chaves esperado; // what "Salvar" changes; every other key comes back as it was
};

void PrintTo(const IdaVoltaCaso& c, std::ostream* os)
{
    *os << c.name;
}

// DefaultSettings stores nothing, so all three printers come back as "PDF", the system's printer
// the screen picks when none is saved.
const IdaVoltaCaso kIdaVolta[] = {
    {"DefaultSettings",
     {},
     {{"impressora_documentos_padrao", "PDF"},
      {"impressora_documentos_etiqueta", "PDF"},
      {"impressora_documentos_A4", "PDF"}}},
    {"EverySettingOfItsOwn",
     {{"usa_impressao_automatica", "S"},
      {"impressora_documentos_padrao", "Térmica  Balcão 80mm"},
      {"impressora_documentos_etiqueta", "Zebra ZD220"},
      {"impressora_documentos_A4", " HP LaserJet (Sala 2)"},
      {"tempo_busca_documentos", "99999999999"},
      {"imprimir_documentos_cancelados_excluidos", "N"},
      {"nota_fiscal.imprimir_fatura", "S"},
      {"nota_fiscal.modelo_impressao_padrao", "1"},
      {"pedido.origem_web", "S"},
      {"pedido.origem_pos", "S"},
      {"bonificacao.marcadores", "1,2,a'b"},
      {"nota_fiscal.tipo_venda", "S"},
      {"nota_fiscal.tipo_retorno", "S"},
      {"nota_fiscal.pertence_romaneio", "S"}},
     {}},
    {"TodosTicksEveryOriginAndWritesThemAll",
     {{"venda.origem_todas", "S"}, {"impressora_documentos_padrao", "PDF"}},
     {{"venda.origem_web", "S"},
      {"venda.origem_catalogo", "S"},
      {"venda.origem_pdv", "S"},
      {"venda.origem_pos", "S"},
      {"venda.origem_zelkoriaapp", "S"},
      {"impressora_documentos_etiqueta", "PDF"},
      {"impressora_documentos_A4", "PDF"}}},
    {"TodasTicksEveryInvoiceType",
     {{"nota_fiscal.tipo_todas", "S"}, {"impressora_documentos_padrao", "PDF"}},
     {{"nota_fiscal.tipo_compra", "S"},
      {"nota_fiscal.tipo_venda", "S"},
      {"nota_fiscal.tipo_remessa", "S"},
      {"nota_fiscal.tipo_retorno", "S"},
      {"nota_fiscal.tipo_devolucao", "S"},
      {"nota_fiscal.tipo_ajuste", "S"},
      {"nota_fiscal.tipo_complementar", "S"},
      {"impressora_documentos_etiqueta", "PDF"},
      {"impressora_documentos_A4", "PDF"}}},
    {"MarkersAreTrimmedOnEntry",
     {{"venda.marcadores", "  1,2,a'b  "}, {"impressora_documentos_padrao", "PDF"}},
     {{"venda.marcadores", "1,2,a'b"},
      {"impressora_documentos_etiqueta", "PDF"},
      {"impressora_documentos_A4", "PDF"}}},
    {"AModelThatIsNotANumberReadsAsDanfe",
     {{"nota_fiscal.modelo_impressao_padrao", "x"}, {"impressora_documentos_padrao", "PDF"}},
     {{"nota_fiscal.modelo_impressao_padrao", "0"},
      {"impressora_documentos_etiqueta", "PDF"},
      {"impressora_documentos_A4", "PDF"}}},
    {"RomaneioWithoutAnInvoiceTypeKeepsTheToggleOff",
     {{"nota_fiscal.pertence_romaneio", "S"}, {"impressora_documentos_padrao", "PDF"}},
     {{"nota_fiscal.pertence_romaneio", "N"},
      {"impressora_documentos_etiqueta", "PDF"},
      {"impressora_documentos_A4", "PDF"}}},
    {"APrinterTheSystemLacksIsNotKept",
     {{"impressora_documentos_padrao", "Antiga"},
      {"impressora_documentos_etiqueta", "térmica  balcão 80mm"},
      {"impressora_documentos_A4", "Zebra ZD220 "}},
     {{"impressora_documentos_padrao", ""},
      {"impressora_documentos_etiqueta", ""},
      {"impressora_documentos_A4", ""}}},
};

class IdaVolta : public ConfiguracaoTest, public ::testing::WithParamInterface<IdaVoltaCaso>
{
};

TEST_P(IdaVolta, SalvarWithoutChangesWritesBackWhatWasRead)
{
    const IdaVoltaCaso& caso = GetParam();
    Chaves guardado;
    for (const auto& [k, v] : caso.guardado)
        guardado.emplace_back(k, v);
    // Stores the case's settings, then salvos() reads every key as stored. That full list, with
    // the case's overrides applied by matching the prefixed key, is the expected result.
    gravarParametros(guardado);
    Chaves esperado = salvos();
    for (auto& [chave, valor] : esperado)
        for (const auto& [k, v] : caso.esperado)
            if (chave == QStringLiteral("impressao_automatica.") + k)
                valor = v;

    entrar();
    // Saved with no change on the screen, so any difference from what was read comes from reading
    // or writing the settings.
    tela->pnBtnConfirmarClick();

    ASSERT_TRUE(toasts().isEmpty()) << toasts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(salvos(), esperado);
}

INSTANTIATE_TEST_SUITE_P(Configuracao, IdaVolta, ::testing::ValuesIn(kIdaVolta), RowName{});

// --- entering the screen --------------------------------------------------------------------

TEST_F(ConfiguracaoTest, EnteringMarksTheMenuStopsTheSearchAndDropsWhatWasNotSaved)
{
    // Stores a web origin and a 60-second interval, then checks that entering reads them.
    gravarParametros({{"venda.origem_web", "S"}, {"tempo_busca_documentos", "60"}});
    entrar();
    // Entering marks the menu once and turns the search off.
    EXPECT_EQ(menuMarcado, 1);
    EXPECT_EQ(busca.chamadas, QStringList{"off"});
    EXPECT_TRUE(tela->origem(autoprint::tdVenda, autoprint::orWeb)->isChecked());
    EXPECT_FALSE(tela->origem(autoprint::tdVenda, autoprint::orTodas)->isChecked());
    EXPECT_EQ(tela->EdtTempoBuscaDocumento()->text(), "60");

    // These changes are not saved. Entering again at 740 must bring back the stored values, with
    // the pedido group unchecked, web ticked again and 60 seconds.
    tela->origem(autoprint::tdPedido, autoprint::orTodas)->setChecked(true);
    tela->origem(autoprint::tdVenda, autoprint::orWeb)->setChecked(false);
    tela->EdtTempoBuscaDocumento()->setText(QStringLiteral("15"));
    tela->TsBuscarNfeRomaneio()->setChecked(true);
    entrar();

    // Each entry turns the search off again, so two entries record two "off" calls.
    EXPECT_EQ(busca.chamadas, (QStringList{"off", "off"}));
    EXPECT_TRUE(tela->origem(autoprint::tdVenda, autoprint::orWeb)->isChecked());
    for (int o = 0; o < autoprint::kOrigens; ++o)
        EXPECT_FALSE(
            tela->origem(autoprint::tdPedido, static_cast<autoprint::OrigemDocumento>(o))->isChecked());
    EXPECT_EQ(tela->EdtTempoBuscaDocumento()->text(), "60");
    // With no invoice type stored, the toggle keeps the state it had.
    EXPECT_TRUE(tela->TsBuscarNfeRomaneio()->isChecked());
    // The toggle's text follows its state: "Sim" while it is on.
    EXPECT_EQ(tela->TsBuscarNfeRomaneio()->text(), "Sim");
}

TEST_F(ConfiguracaoTest, TodosAndTodasCarryTheirStateToTheirGroup)
{
    using namespace autoprint;
    entrar();
    // A click on orTodas ticks every origin of its own group and leaves the other groups alone. A
    // second click clears that group again.
    tela->origem(tdOrcamento, orTodas)->click();
    for (int o = 0; o < kOrigens; ++o)
        EXPECT_TRUE(tela->origem(tdOrcamento, static_cast<OrigemDocumento>(o))->isChecked());
    EXPECT_FALSE(tela->origem(tdVenda, orWeb)->isChecked());
    tela->origem(tdOrcamento, orTodas)->click();
    for (int o = 0; o < kOrigens; ++o)
        EXPECT_FALSE(tela->origem(tdOrcamento, static_cast<OrigemDocumento>(o))->isChecked());

    // tnTodas works the same way for the invoice types.
    tela->tipoNotaFiscal(tnTodas)->click();
    for (int t = 0; t < kTiposNotaFiscal; ++t)
        EXPECT_TRUE(tela->tipoNotaFiscal(static_cast<TipoNotaFiscal>(t))->isChecked());
}

TEST_F(ConfiguracaoTest, PrinterChoicesListTheSystemsPrintersAndAtualizarListaReadsThemAgain)
{
    gravarParametros({{"impressora_documentos_padrao", "Térmica  Balcão 80mm"},
                      {"impressora_documentos_A4", " HP LaserJet (Sala 2)"}});
    entrar();
    // The fixture's impressoras list stands for the system printers, and each combo lists all of
    // them. The stored roll and A4 printers are selected by their exact text.
    EXPECT_EQ(tela->CbImpressorasBobina()->count(), impressoras.size());
    EXPECT_EQ(tela->CbImpressorasBobina()->currentText(), "Térmica  Balcão 80mm");
    EXPECT_EQ(tela->CbImpressoraEtiqueta()->currentText(), "PDF"); // nothing saved: the system's printer
    EXPECT_EQ(tela->CbImpressorasA4()->currentText(), " HP LaserJet (Sala 2)");

    // Adds a printer to the system list. The refresh button next to the label combo then fills the
    // A4 combo too, and the roll selection is kept.
    impressoras << QStringLiteral("Nova");
    tela->findChild<QPushButton*>(QStringLiteral("pnAtualizarListaImpressorascbImpressoraEtiqueta"))->click();
    EXPECT_EQ(tela->CbImpressorasA4()->count(), impressoras.size());
    EXPECT_EQ(tela->CbImpressorasA4()->itemText(impressoras.size() - 1), "Nova");
    EXPECT_EQ(tela->CbImpressorasBobina()->currentText(), "Térmica  Balcão 80mm");
}

// --- the interval -----------------------------------------------------------------------------

struct IntervaloCaso
{
    std::string name;
    // The text typed key by key, so the edit's own input rules apply.
    QString digitado;
    // The text left in the edit after the exit handler runs.
    QString fica;
    // Whether the minimum-interval toast is expected.
    bool aviso;
};

void PrintTo(const IntervaloCaso& c, std::ostream* os)
{
    *os << c.name;
}

// Empty becomes 30 without a toast, and values below 10 become 10 with one. Letters never reach
// the edit, so "1a2" is entered as "12". A value beyond an integer stays as typed.
const IntervaloCaso kIntervalos[] = {
    {"EmptyBecomesThirty", "", "30", false},
    {"NineBecomesTenWithAToast", "9", "10", true},
    {"ZeroBecomesTenWithAToast", "0", "10", true},
    {"TenStays", "10", "10", false},
    {"LettersAreNotTyped", "1a2", "12", false},
    {"BeyondAnIntegerStays", "99999999999", "99999999999", false},
};

class Intervalo : public ConfiguracaoTest, public ::testing::WithParamInterface<IntervaloCaso>
{
};

TEST_P(Intervalo, LeavingTheEditKeepsAtLeastTenSeconds)
{
    const IntervaloCaso& caso = GetParam();
    entrar();
    QLineEdit* edit = tela->EdtTempoBuscaDocumento();
    edit->clear();
    // The edit is cleared and then typed into, so the typed text replaces the old value instead of
    // adding to it.
    QTest::keyClicks(edit, caso.digitado);
    // Calls the exit handler directly rather than moving the focus away.
    tela->edtTempoBuscaDocumentoExit();
    EXPECT_EQ(edit->text(), caso.fica);
    EXPECT_EQ(toasts(),
              caso.aviso ? QStringList{kMinimo + QStringLiteral("|aviso|TopCentro|4")} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Edit, Intervalo, ::testing::ValuesIn(kIntervalos), RowName{});

TEST_F(ConfiguracaoTest, AHugeIntervalIsSavedAsTypedAndTheSearchRunsEveryThirtySeconds)
{
    entrar();
    tela->EdtTempoBuscaDocumento()->clear();
    QTest::keyClicks(tela->EdtTempoBuscaDocumento(), QStringLiteral("99999999999"));
    tela->pnBtnConfirmarClick();
    EXPECT_EQ(salvo(QStringLiteral("tempo_busca_documentos")), "99999999999");
    // IntervaloBusca gives milliseconds, so the 30-second fallback reads as 30000.
    EXPECT_EQ(
        autoprint::TDmImpressaoAutomatica::IntervaloBusca(salvo(QStringLiteral("tempo_busca_documentos"))),
        30000);
}

TEST_F(ConfiguracaoTest, ClickingSalvarWithNineSecondsInTheEditShowsOneToastAndWritesNothing)
{
    entrar();
    // The screen is shown and the focus placed in the edit, so a real mouse click on the button
    // runs everything the click runs as the focus leaves the edit.
    tela->show();
    QLineEdit* edit = tela->EdtTempoBuscaDocumento();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("9"));
    screens.clear();
    QTest::mouseClick(tela->findChild<QPushButton*>(QStringLiteral("pnBtnConfirmar")), Qt::LeftButton);
    // Only one toast is shown for nine seconds, and no setting is written. The stored interval
    // keeps the "30" it had before the click.
    EXPECT_EQ(toasts(), QStringList{kMinimo + QStringLiteral("|aviso|TopCentro|4")});
    EXPECT_EQ(sincronizacaoLinha(), 0);
    EXPECT_EQ(salvo(QStringLiteral("tempo_busca_documentos")), "30");
}

TEST_F(ConfiguracaoTest, TypedMarkersAreStoredAsTyped)
{
    entrar();
    // The pedido markers are typed into the edit, then saved and read back on entry with the same
    // text, comma and quote included.
    QTest::keyClicks(tela->marcadores(autoprint::tdPedido), QStringLiteral("1,2,a'b"));
    tela->pnBtnConfirmarClick();
    EXPECT_EQ(salvo(QStringLiteral("pedido.marcadores")), "1,2,a'b");
    entrar();
    EXPECT_EQ(tela->marcadores(autoprint::tdPedido)->text(), "1,2,a'b");
}

TEST_F(ConfiguracaoTest, ASaveThatFailsIsReportedAndNothingFollowsIt)
{
    entrar();
    screens.clear();
    // With the fixture's device id cleared, the settings row cannot be written.
    dispositivos.dispositivo.clear(); // no device id: the settings row cannot be written
    tela->pnBtnConfirmarClick();
    // A failed write shows an error toast, not a warning.
    EXPECT_EQ(toasts(), QStringList{QStringLiteral(
                            "Não foi possível salvar as configurações de impressão!|erro|TopCentro|4")});
    // The search is not turned on after a failed save. Only the "off" from entry was recorded,
    // because busca was not cleared. No sync runs and no route is recorded.
    EXPECT_EQ(busca.chamadas, QStringList{"off"});
    EXPECT_EQ(sincronizacoes, 0);
    EXPECT_TRUE(rotas().isEmpty()) << rotas().join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace zk::test

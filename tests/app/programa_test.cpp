// The program as main builds it (app/programa.h), against the fake service
// in this process and a private print system: the automatic printing runs
// on its own timer and prints on "ZK_PDF", the documents screen on its route
// switches the search on and shows what came down, the logoff switches it
// off, a click on the update panel runs the self-update, and a cycle still
// running when the program ends neither hangs the end nor runs on freed
// objects.
#include "autoprint/dmimpressaoautomatica.h"
#include "autoprint/frm_impressao_automatica_configuracao.h"
#include "autoprint/frm_impressao_automatica_documentos.h"
#include "autoprint/temporizadorimpressao.h"
#include "cenario_impressao.h"
#include "core/base/ed25519.h"
#include "core/base/mythread.h"
#include "core/session/memorysecretstore.h"
#include "core/session/sessao.h"
#include "programa_fixture.h"
#include "report_test_support.h"
#include "shell/clickable_panel.h"
#include "shell/dialogos.h"
#include "shell/frm_background.h"
#include "shell/routes.h"
#include "support/named_rows.h"
#include "sync/runtime.h"
#include "update/atualizacao.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace zk::test {
namespace {

using namespace autoprint;

TEST_F(ProgramaTest, ASaleAddedOnceTheDocumentsScreenIsOpenPrintsOnTheNextCycleAndIsListed)
{
    ASSERT_TRUE(programa);
    TFrmImpressaoAutomaticaDocumentos* tela = abrirDocumentos();
    ASSERT_NE(tela, nullptr);
    ASSERT_TRUE(buscaAtiva());
    ASSERT_EQ(programa->modulo().ImpressaoAutomaticaStatus(), TStatusImpressaoAutomatica::siaAtivada);

    cenario->cloud().addRecord("venda", CenarioImpressao::venda(501, 1, 0, QStringLiteral("Maria Souza")));
    ASSERT_TRUE(aguardar([this] { return !ciclos.empty(); }));
    ASSERT_EQ(ciclos[0].linhas.size(), 1u) << ciclos[0].sincronizacao.reason.toStdString();
    EXPECT_EQ(ciclos[0].linhas[0].resultado.desfecho, ResultadoImpressao::Desfecho::Impresso)
        << ciclos[0].linhas[0].resultado.mensagem.toStdString();
    ASSERT_TRUE(cenario->cups().aguardarTrabalhos(1));
    const QString texto = pdfText(cenario->cups().trabalhos().first());
    for (const char* esperado : {"VENDA N. 501", "Maria Souza", "Arroz Tipo 1 5kg", "TOTAL R$ 36,39"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();

    // The cycle asked the window to refresh the documents screen.
    EXPECT_TRUE(aguardar([tela] {
        for (const DocumentoListado& d : tela->lista().linhas())
            if (d.numero == QLatin1String("501"))
                return true;
        return false;
    }));
}

TEST_F(ProgramaTest, TheConfigurationRouteStopsTheSearchAndSalvarRestartsItOnTheDocumentsScreen)
{
    ASSERT_TRUE(programa);
    programa->modulo().AtivarDesativarBuscaDocumentos(true);
    ASSERT_TRUE(buscaAtiva());
    auto* tela = abrir<TFrmImpressaoAutomaticaConfiguracao>(routes::IMPRESSAOAUTOMATICACONFIGURACAO);
    ASSERT_NE(tela, nullptr);
    EXPECT_FALSE(buscaAtiva());

    // Whatever printers this machine lists, none is required without
    // automatic printing; the scenario's 2 s interval is below the screen's
    // least.
    tela->CbUsaImpressaoAutomatica()->setChecked(false);
    tela->EdtTempoBuscaDocumento()->setText(QStringLiteral("10"));
    tela->pnBtnConfirmarClick();

    EXPECT_TRUE(buscaAtiva());
    EXPECT_TRUE(aguardar([this] {
        return rotaAtiva() == QLatin1String(routes::IMPRESSAOAUTOMATICADOCUMENTOS);
    })) << rotaAtiva().toStdString();
    EXPECT_EQ(programa->runtime().Sessao().Parametros().GetValueByProperty(
                  QStringLiteral("impressao_automatica.usa_impressao_automatica")),
              QStringLiteral("N"));
}

// What the program switches the document search off with: the logoff (the
// timer would sign the removed user in again) and the label wizard.
struct CasoDesligamento
{
    const char* name;
    void (*desligar)(TFrmBackGround& janela);
};

class BuscaDesligada : public ProgramaTest, public ::testing::WithParamInterface<CasoDesligamento>
{
};

TEST_P(BuscaDesligada, SwitchesTheDocumentSearchAndItsTimerOff)
{
    ASSERT_TRUE(programa);
    ASSERT_NE(abrirDocumentos(), nullptr);
    ASSERT_TRUE(buscaAtiva());
    ASSERT_TRUE(programa->modulo().timer().isActive());
    GetParam().desligar(programa->Janela());
    EXPECT_TRUE(aguardar([this] { return !buscaAtiva(); }));
    EXPECT_FALSE(programa->modulo().timer().isActive());
}

INSTANTIATE_TEST_SUITE_P(
    Programa, BuscaDesligada,
    ::testing::Values(CasoDesligamento{"TheLogoff",
                                       [](TFrmBackGround& janela) {
                                           janela.pnBtnDeslogarClick();
                                       }},
                      CasoDesligamento{"TheLabelWizard",
                                       [](TFrmBackGround& janela) {
                                           janela.Route().Open(QString::fromLatin1(routes::TIPOIMPRESSAO));
                                       }}),
    [](const ::testing::TestParamInfo<CasoDesligamento>& info) { return std::string(info.param.name); });

// The bar's automatic-printing line while the program's screens switch the
// document search: a shop reads from it whether its sales print now.
QString statusImpressao(Programa& programa)
{
    return programa.Janela().lbStatusImpressaoAuto()->text();
}

const QString kImprimindo = QStringLiteral("Status impressão automática: ATIVA");
const QString kPausada = QStringLiteral("Status impressão automática: PAUSADA");

// The screens that switch the search off on their way in, and the user's
// way back to the search from each.
struct CasoPausa
{
    const char* name;
    const char* rota;
    void (*retomar)(ProgramaTest& t);
};

void PrintTo(const CasoPausa& c, std::ostream* os)
{
    *os << c.name;
}

void abrirImpressoes(ProgramaTest& t)
{
    t.programa->Janela().pnBtnImpressaoAutoClick();
}

const CasoPausa kPausas[] = {
    {"ThePaperTypeScreen", routes::TIPOIMPRESSAO, abrirImpressoes},
    {"TheLabelModelScreen", routes::MODELOETIQUETA, abrirImpressoes},
    {"TheLabelItemsScreen", routes::INSERCAOITENSIMPRESSAO, abrirImpressoes},
    // "Impressões" is the highlighted entry there: its "Salvar" goes back.
    {"TheConfigurationScreen", routes::IMPRESSAOAUTOMATICACONFIGURACAO,
     [](ProgramaTest& t) {
         auto* tela = qobject_cast<TFrmImpressaoAutomaticaConfiguracao*>(
             t.programa->Janela().Route().ActiveFrame()->getReference());
         ASSERT_NE(tela, nullptr);
         // The scenario's 2 s interval is below the screen's least.
         tela->EdtTempoBuscaDocumento()->setText(QStringLiteral("10"));
         tela->pnBtnConfirmarClick();
     }},
};

class StatusPausado : public ProgramaTest, public ::testing::WithParamInterface<CasoPausa>
{
};

TEST_P(StatusPausado, ReadsPausedWhileTheSearchIsOffAndActiveAgainOnItsWayBack)
{
    ASSERT_TRUE(programa);
    ASSERT_NE(abrirDocumentos(), nullptr);
    ASSERT_TRUE(buscaAtiva());
    EXPECT_EQ(statusImpressao(*programa), kImprimindo);

    ASSERT_TRUE(abrirRota(GetParam().rota));
    EXPECT_FALSE(buscaAtiva()); // the switch stays as it was
    EXPECT_EQ(programa->modulo().ImpressaoAutomaticaStatus(), TStatusImpressaoAutomatica::siaAtivada);
    EXPECT_EQ(statusImpressao(*programa), kPausada);
    EXPECT_EQ(programa->Janela().pnStatusImpressaoAutomatica()->toolTip(),
              TFrmBackGround::kDicaImpressaoPausada);

    ASSERT_NO_FATAL_FAILURE(GetParam().retomar(*this));
    EXPECT_TRUE(aguardar([this] {
        return rotaAtiva() == QLatin1String(routes::IMPRESSAOAUTOMATICADOCUMENTOS);
    })) << rotaAtiva().toStdString();
    EXPECT_TRUE(buscaAtiva());
    EXPECT_EQ(statusImpressao(*programa), kImprimindo);
    EXPECT_EQ(programa->Janela().pnStatusImpressaoAutomatica()->toolTip(), QString());
}

INSTANTIATE_TEST_SUITE_P(Programa, StatusPausado, ::testing::ValuesIn(kPausas), RowName{});

// A shop whose program opens on "Etiquetas": the company opening switches the
// search on and the label screen at once off again.
class InicioEmEtiquetas : public ProgramaTest
{
public:
    void prepararServico(fake::FakeCloud& cloud) override
    {
        fake::Json linhas = cloud.records("sistema_integrado_parametro");
        for (auto& linha : linhas) {
            fake::Json& s = linha["sip_dados"][0]["configuracoes"][0];
            s["primeira_abertura"] = "N";
            s["tela_abertura"] = "etiqueta";
            s["impressao_etiquetas"]["tipo_impressao"] = "1";
        }
        cloud.setRecords("sistema_integrado_parametro", linhas);
    }
};

TEST_F(InicioEmEtiquetas, ReadsPausedUntilImpressoesIsOpened)
{
    ASSERT_TRUE(programa);
    EXPECT_TRUE(aguardar([this] { return rotaAtiva() == QLatin1String(routes::MODELOETIQUETA); }))
        << rotaAtiva().toStdString();
    EXPECT_FALSE(buscaAtiva());
    EXPECT_FALSE(programa->modulo().timer().isActive());
    EXPECT_EQ(statusImpressao(*programa), kPausada);

    programa->Janela().pnBtnImpressaoAutoClick();
    EXPECT_TRUE(aguardar([this] {
        return rotaAtiva() == QLatin1String(routes::IMPRESSAOAUTOMATICADOCUMENTOS);
    })) << rotaAtiva().toStdString();
    EXPECT_TRUE(buscaAtiva());
    EXPECT_EQ(statusImpressao(*programa), kImprimindo);
}

TEST_F(ProgramaTest, ACycleRunningWhenTheProgramEndsDoesNotHangTheEndAndPrintsNothing)
{
    ASSERT_TRUE(programa);
    programa->modulo().AtivarDesativarBuscaDocumentos(true);
    programa->modulo().pararTimer(); // the tick is the test's
    cenario->cloud().addRecord("venda", CenarioImpressao::venda(502, 2, 0, QStringLiteral("João Lima")));
    // The cycle's synchronization is still waiting for the service's answer
    // when the program ends.
    cenario->cloud().addFault("Venda/Venda", fake::Fault::slow(1500).always());
    const size_t pedidosAntes = cenario->cloud().requestsTo("Venda/Venda").size();
    programa->temporizador().timerTimer();
    ASSERT_TRUE(programa->temporizador().emCiclo());
    ASSERT_TRUE(aguardar([&] { return cenario->cloud().requestsTo("Venda/Venda").size() > pedidosAntes; }));

    // All background work ended: the end did not wait for ever on it.
    EXPECT_TRUE(encerrar());
    EXPECT_TRUE(ciclos.empty()); // the completion never ran on the freed objects
    EXPECT_TRUE(cenario->cups().trabalhos().isEmpty());
}

TEST_F(ProgramaTest, AClickOnTheShownUpdatePanelOffersTheVerifiedNewVersion)
{
    ASSERT_TRUE(programa);
    const QByteArray pacote = "a package of a later version";
    const QByteArray versao =
        QByteArray(R"({"version": "9.9.9.9", "sha256": {"Linux64/ZelkoriaImpressao.zip": ")") +
        QCryptographicHash::hash(pacote, QCryptographicHash::Sha256).toHex() + "\"}}\n";
    fake::FakeCloud& loja = cenario->cloud();
    loja.putFile("zelkoriaImpressao/version.json", versao.toStdString());
    loja.putFile("zelkoriaImpressao/version.json.sig",
                 assinarEd25519(kChaveLoja, versao).toBase64().toStdString());
    loja.putFile("zelkoriaImpressao/Linux64/ZelkoriaImpressao.zip", pacote.toStdString());
    // The verified package is kept beside the program: here, the test's own
    // folder, cleaned afterwards.
    const QDir pastaPrograma(QCoreApplication::applicationDirPath());
    const QStringList antes = pastaPrograma.entryList({QStringLiteral("*.zip")}, QDir::Files);

    auto* atualizacao = programa->runtime().encontrar<update::TAtualizacao>();
    ASSERT_NE(atualizacao, nullptr);
    atualizacao->verificarVersao();
    EXPECT_TRUE(atualizacao->AtualizacaoDisponivel());
    ClickablePanel* painel = programa->Janela().pnAtualizar();
    EXPECT_TRUE(aguardar([painel] { return !painel->isHidden(); }));

    // The click runs the update, which asks first in a box on the window
    // (or says what still waits for upload); answered No.
    QStringList perguntas;
    QTimer responder;
    QObject::connect(&responder, &QTimer::timeout, [&perguntas] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            perguntas << box->windowTitle() + QLatin1Char('|') + box->text();
            QAbstractButton* resposta = box->button(QMessageBox::No);
            (resposta ? resposta : box->button(QMessageBox::Ok))->click();
        }
    });
    responder.start(20);
    QTest::mouseClick(painel, Qt::LeftButton);
    responder.stop();
    ASSERT_EQ(perguntas.size(), 1);
    EXPECT_TRUE(perguntas[0].contains(QStringLiteral("|Nova versão disponível! (9999)")))
        << perguntas[0].toStdString();

    for (const QString& nome : pastaPrograma.entryList({QStringLiteral("*.zip")}, QDir::Files))
        if (!antes.contains(nome))
            QFile::remove(pastaPrograma.filePath(nome));
}

} // namespace
} // namespace zk::test

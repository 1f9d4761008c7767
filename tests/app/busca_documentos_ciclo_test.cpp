// The documents screen's search box in the assembled program while the
// printing timer's cycle brings new documents: every key typed reaches the
// box, in order, whether it is typed while the sales download is under way
// (its busy overlay shown), while the cycle's steps and the screen's refresh
// run, or after; the box keeps the keyboard and the new rows are listed.
// The sales request is held by the fake service until the keys are typed,
// so no timing decides where they land.
#include "autoprint/dmimpressaoautomatica.h"
#include "autoprint/frm_impressao_automatica_documentos.h"
#include "autoprint/temporizadorimpressao.h"
#include "core/session/parametros.h"
#include "core/session/sessao.h"
#include "programa_fixture.h"
#include "shell/frm_aguardando.h"
#include "support/event_wait.h"
#include "support/named_rows.h"
#include "sync/runtime.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWindow>
#include <ostream>

namespace zk::test {
namespace {

using namespace autoprint;

struct DigitacaoCase
{
    const char* name;
    int novos; // sales that arrive in the tick
};
void PrintTo(const DigitacaoCase& c, std::ostream* os)
{
    *os << c.name;
}

class DigitacaoCicloTest : public ProgramaTest, public ::testing::WithParamInterface<DigitacaoCase>
{
public:
    void SetUp() override
    {
        ProgramaTest::SetUp();
        if (HasFatalFailure())
            return;
        // Ticks are driven here; the search stays on and nothing prints, so
        // the cycle is the synchronization and the screen's refresh.
        TParametros& parametros = programa->runtime().Sessao().Parametros();
        parametros.UpdateJsonValue(QStringLiteral("impressao_automatica.tempo_busca_documentos"),
                                   QStringLiteral("3600"));
        parametros.UpdateJsonValue(QStringLiteral("impressao_automatica.usa_impressao_automatica"),
                                   QStringLiteral("N"));
        tela = abrirDocumentos();
        ASSERT_NE(tela, nullptr);
        programa->modulo().AtivarDesativarBuscaDocumentos(true);
        ASSERT_TRUE(buscaAtiva());
        TFrmBackGround& janela = programa->Janela();
        QApplication::setActiveWindow(&janela);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela, kEventWaitMs));
        // A first tick lists a few documents: later ones go on top of them.
        for (int i = 0; i < 3; ++i)
            novaVenda(600 + i);
        const size_t ciclosAntes = ciclos.size();
        programa->temporizador().timerTimer();
        ASSERT_TRUE(
            aguardar([&] { return ciclos.size() > ciclosAntes && tela->lista().linhas().size() == 3; }));
        tela->EdtBuscarDocumentos()->setFocus();
        ASSERT_TRUE(tela->EdtBuscarDocumentos()->hasFocus());
    }
    void novaVenda(int idpk)
    {
        cenario->cloud().addRecord("venda", CenarioImpressao::venda(idpk, 10 + idpk % 40, idpk % 60,
                                                                    QStringLiteral("Cliente %1").arg(idpk)));
    }
    // Keys as the user types them: to the window, which hands them to
    // whatever holds its keyboard.
    void digitar(const QString& texto)
    {
        for (const QChar c : texto)
            QTest::keyClick(programa->Janela().windowHandle(), c.toLatin1());
    }
    // Keys typed while the main thread serves whatever the cycle queued.
    void digitarEntreEventos(const QString& texto)
    {
        for (const QChar c : texto)
            QMetaObject::invokeMethod(
                qApp, [this, c] { digitar(QString(c)); }, Qt::QueuedConnection);
    }

    TFrmImpressaoAutomaticaDocumentos* tela = nullptr;
};

TEST_P(DigitacaoCicloTest, EveryKeyTypedWhileATickBringsDocumentsReachesTheBox)
{
    ASSERT_TRUE(programa);
    const int novos = GetParam().novos;
    for (int i = 0; i < novos; ++i)
        novaVenda(700 + i);
    cenario->cloud().addFault("Venda/Venda", fake::Fault::stall().times(1));
    const size_t linhas = tela->lista().linhas().size();
    const size_t ciclosAntes = ciclos.size();

    programa->temporizador().timerTimer();
    // The sales download is under way: its text is on the overlay.
    ASSERT_TRUE(aguardar([this] { return cenario->cloud().stalledRequests() >= 1; }));
    ASSERT_FALSE(programa->Janela().Aguardando()->isHidden());
    digitar(QStringLiteral("joao"));
    cenario->cloud().releaseStalls();
    digitarEntreEventos(QStringLiteral(" da"));
    ASSERT_TRUE(aguardar([&] { return ciclos.size() > ciclosAntes; }));
    ASSERT_TRUE(aguardar([&] { return tela->lista().linhas().size() == linhas + novos; }))
        << tela->lista().linhas().size();
    digitar(QStringLiteral(" silva"));

    // The keys queued before the cycle's end have been served by now.
    EXPECT_EQ(tela->EdtBuscarDocumentos()->text().toStdString(), "joao da silva");
    EXPECT_TRUE(tela->EdtBuscarDocumentos()->hasFocus());
    EXPECT_TRUE(programa->Janela().Aguardando()->isHidden());
}

const DigitacaoCase kDigitacaoCases[] = {
    {"OneNewDocument", 1},
    {"TenNewDocuments", 10},
    {"AHundredNewDocuments", 100},
};
INSTANTIATE_TEST_SUITE_P(Programa, DigitacaoCicloTest, ::testing::ValuesIn(kDigitacaoCases), RowName{});

} // namespace
} // namespace zk::test

// The main window refreshes its active screen on request from any thread:
// only the screen of the route asked for (any screen when none is named),
// on the main thread, without the caller waiting, and nothing once the
// program is ending or the window is gone.
#include "shell/frm_background.h"
#include "shell/frm_pai.h"
#include "shell/routes.h"
#include "support/event_wait.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace zk::test {
namespace {

const QString kDocumentos = QString::fromLatin1(routes::IMPRESSAOAUTOMATICADOCUMENTOS);
const QString kInicio = QString::fromLatin1(routes::INICIO);

// Counts its refreshes and the thread they ran on.
class TelaContada : public TFrmPai
{
public:
    using TFrmPai::TFrmPai;
    void AtualizarTela() override
    {
        ++atualizacoes;
        naThreadPrincipal = naThreadPrincipal && QThread::currentThread() == qApp->thread();
    }
    int atualizacoes = 0;
    bool naThreadPrincipal = true;
};

class AtualizarTelaAtivaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        janela = std::make_unique<TFrmBackGround>();
        janela->setRegistroRotas([this](TRouteControl& router) {
            for (const QString& rota : {QString::fromLatin1(routes::SPLASH), kInicio, kDocumentos})
                router.Add(rota, [this, rota](QWidget* owner) -> QWidget* {
                    auto* tela = new TelaContada(owner);
                    telas[rota] = tela;
                    return tela;
                });
        });
        janela->show();
    }
    // Opens the screens in turn; the last one stays active.
    void abrir(const QStringList& rotas)
    {
        for (const QString& rota : rotas) {
            janela->Route().Open(rota);
            ASSERT_TRUE(serveEventsUntil([this, &rota] {
                return janela->Route().ActiveFrame() && janela->Route().ActiveFrame()->getRoute() == rota;
            })) << rota.toStdString();
        }
    }
    int atualizacoes(const QString& rota) const
    {
        return telas.contains(rota) ? telas[rota]->atualizacoes : 0;
    }

    std::unique_ptr<TFrmBackGround> janela;
    QMap<QString, TelaContada*> telas;
};

struct CasoAtualizacao
{
    const char* name;
    QStringList abertas; // the last one is active
    QString pedida;
    bool deOutraThread;
    bool servicosEncerrados;
    int atualizacoesDocumentos;
    int atualizacoesInicio;
};

class AtualizacaoPorRota : public AtualizarTelaAtivaTest,
                           public ::testing::WithParamInterface<CasoAtualizacao>
{
};

TEST_P(AtualizacaoPorRota, RefreshesOnlyTheActiveScreenOfTheRouteAsked)
{
    const CasoAtualizacao& c = GetParam();
    abrir(c.abertas);
    if (c.servicosEncerrados)
        janela->EncerrarServicos();
    if (c.deOutraThread) {
        // The caller does not wait for the main thread: it returns while
        // the main thread is not serving events.
        std::thread worker([this, &c] { janela->AtualizarTelaAtiva(c.pedida); });
        worker.join();
    } else {
        janela->AtualizarTelaAtiva(c.pedida);
        // Queued, never in the caller's stack.
        EXPECT_EQ(atualizacoes(kDocumentos) + atualizacoes(kInicio), 0);
    }
    // The refresh asked for, if any, was queued before this.
    ASSERT_TRUE(servePostedEvents());
    EXPECT_EQ(atualizacoes(kDocumentos), c.atualizacoesDocumentos);
    EXPECT_EQ(atualizacoes(kInicio), c.atualizacoesInicio);
    for (TelaContada* tela : telas)
        EXPECT_TRUE(tela->naThreadPrincipal);
}

INSTANTIATE_TEST_SUITE_P(
    Rotas, AtualizacaoPorRota,
    ::testing::Values(
        CasoAtualizacao{"TheDocumentsScreenActive", {kDocumentos}, kDocumentos, false, false, 1, 0},
        CasoAtualizacao{"AskedFromAWorkerThread", {kDocumentos}, kDocumentos, true, false, 1, 0},
        CasoAtualizacao{
            "NoRouteNamedRefreshesWhateverIsActive", {kDocumentos, kInicio}, QString(), false, false, 0, 1},
        CasoAtualizacao{"AnotherRouteActiveLeavesTheDocumentsScreenAlone",
                        {kDocumentos, kInicio},
                        kDocumentos,
                        true,
                        false,
                        0,
                        0},
        CasoAtualizacao{"NothingOnceTheProgramIsEnding", {kDocumentos}, kDocumentos, true, true, 0, 0}),
    [](const ::testing::TestParamInfo<CasoAtualizacao>& info) { return std::string(info.param.name); });

TEST_F(AtualizarTelaAtivaTest, ARefreshQueuedWhenTheWindowGoesIsDropped)
{
    abrir({kDocumentos});
    std::thread worker([this] { janela->AtualizarTelaAtiva(kDocumentos); });
    worker.join();
    janela.reset();
    ASSERT_TRUE(servePostedEvents()); // the queued refresh finds no window and does nothing
    SUCCEED();
}

} // namespace
} // namespace zk::test

// After a successful update the program ends through the event loop's exit,
// with the real main window on screen: the window refuses a close (it asks
// first), so ending by closing windows would leave the program running.
#include "core/base/mythread.h"
#include "shell/dialogos.h"
#include "shell/frm_background.h"
#include "shell/frm_pai.h"
#include "shell/routes.h"
#include "support/event_wait.h"
#include "support/recording_screen_services.h"
#include "update/atualizacao.h"
#include "update_fixture.h"

#include <QCoreApplication>
#include <QTimer>

namespace zk::test {
namespace {

class RecordingDialogs final : public IDialogos
{
public:
    bool Perguntar(QWidget*, const QString& titulo, const QString&) override
    {
        asked << titulo;
        return false;
    }
    void Informar(QWidget*, const QString& titulo, const QString&) override { asked << titulo; }
    QStringList asked;
};

class UpdateEnd : public UpdateStore
{
};

TEST_F(UpdateEnd, TheProgramEndsThroughTheEventLoopWhileTheWindowStaysOpen)
{
    RecordingDialogs dialogs;
    int windowEnds = 0;
    TFrmBackGround window;
    window.setDialogos(&dialogs);
    window.setEncerrar([&windowEnds] { ++windowEnds; });
    window.setRegistroRotas([](TRouteControl& router) {
        router.Add(QString::fromLatin1(routes::SPLASH),
                   [](QWidget* owner) -> QWidget* { return new TFrmPai(owner); });
    });
    window.show();
    RecordingScreenServices screen;
    screen.responderPerguntas({true});

    publish("1.0.0.2", packageV2());
    auto o = options();
    o.encerrar = nullptr; // the program's own end
    update::TAtualizacao atualizacao(o);
    atualizacao.verificarVersao();
    ASSERT_TRUE(atualizacao.AtualizacaoDisponivel());

    QTimer::singleShot(0, [&atualizacao] { atualizacao.EfetuarAtualizacaoZelkoria(); });
    QTimer::singleShot(kEventWaitMs, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(TMyThread::WaitForAll(kEventWaitMs));

    EXPECT_TRUE(dialogs.asked.isEmpty());
    EXPECT_EQ(windowEnds, 0);
    EXPECT_FALSE(window.isHidden());
    EXPECT_EQ(run(program()), QStringLiteral("1.0.0.2"));
}

} // namespace
} // namespace zk::test

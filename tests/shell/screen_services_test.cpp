/*
 * Tests the main window's screen services: toasts, the waiting overlay, error boxes, menu
 * highlight, status labels, version text and opening routes. Calls made from worker threads queue
 * a step on the main thread and block until it runs. The tests therefore pump the main event loop
 * with serveEventsUntil until an atomic flag shows the worker returned. pendingCalls and
 * maxPendingCalls expose that queue. Other tests destroy the window, shut down background work or
 * call EncerrarServicos while workers wait, and expect every caller to be released.
 * screenServices() points at the live window and stops pointing at it after the window is
 * destroyed.
 */
#include "core/base/datefmt.h"
#include "core/base/device.h"
#include "core/base/mythread.h"
#include "qt_printers.h"
#include "recording_frame.h"
#include "shell/frm_background.h"
#include "shell/painted_icon.h"
#include "support/event_wait.h"
#include "support/named_rows.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace zk {
namespace {

class ScreenServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets a fresh window. The 1000-pixel width is what the toast position numbers
        // below rely on.
        window = std::make_unique<TFrmBackGround>();
        window->resize(1000, 700);
    }

    TFrmMensagemAviso& toast() { return *window->MensagemAviso(); }
    TFrmAguardando* overlay() { return window->Aguardando(); }

    // Runs the main thread's event loop until done is set (a worker's call
    // returned), with a bound.
    void pumpUntil(const std::atomic<bool>& done)
    {
        // A bounded wait makes a worker that never returns fail the test instead of hanging it.
        ASSERT_TRUE(test::serveEventsUntil([&] { return done.load(); }));
    }

    // Held by unique_ptr so a test can destroy the window mid-test with reset() or build another
    // with SetUp().
    std::unique_ptr<TFrmBackGround> window;
};

struct KindCase
{
    const char* tipo;
    const char* titulo;
    const char* icone;
};

TEST_F(ScreenServicesTest, ToastKindsGiveTitleAndIcon)
{
    // Unknown kinds fall back to the warning title and icon. These include the capitalised
    // "Sucesso" and the empty string, so kind matching is exact.
    const KindCase cases[] = {
        {"sucesso", "Sucesso!", "svgSucesso"}, {"aplicado", "Feito!", "svgSucesso"},
        {"erro", "Erro", "svgErro"},           {"info", "Informação", "svgInformacao"},
        {"aviso", "Aviso!", "svgAviso"},       {"Aviso", "Aviso!", "svgAviso"},
        {"Sucesso", "Aviso!", "svgAviso"},     {"", "Aviso!", "svgAviso"},
    };
    for (const auto& c : cases) {
        window->ExibirMensagemAviso("mensagem", QString::fromUtf8(c.tipo), "TopCentro", 3);
        EXPECT_EQ(toast().Titulo(), QString::fromUtf8(c.titulo)) << c.tipo;
        EXPECT_EQ(toast().IconeVisivel(), QString::fromUtf8(c.icone)) << c.tipo;
        EXPECT_FALSE(toast().isHidden());
    }
    // The two success kinds share the green check mark.
    auto* sucesso = toast().findChild<PaintedIcon*>("svgSucesso");
    EXPECT_EQ(sucesso->color(), QColor(0x41, 0xB8, 0x83));
}

TEST_F(ScreenServicesTest, ToastPositions)
{
    // The toast is 400 wide, so centred gives (1000 − 400) / 2 = 300, right gives 1000 − 400 − 10
    // = 590, and left gives 10.
    ASSERT_EQ(window->width(), 1000);
    window->ExibirMensagemAviso("m", "info", "TopCentro", 0);
    EXPECT_EQ(toast().pos(), QPoint(300, 10));
    window->ExibirMensagemAviso("m", "info", "TopDireita", 0);
    EXPECT_EQ(toast().pos(), QPoint(590, 10));
    window->ExibirMensagemAviso("m", "info", "TopEsquerda", 0);
    EXPECT_EQ(toast().pos(), QPoint(10, 10));
    // Anything else: centred by the window, previous top.
    window->ExibirMensagemAviso("m", "info", "BottomCentro", 0);
    EXPECT_EQ(toast().pos(), QPoint(300, 10));

    window->resize(901, 700);
    window->ExibirMensagemAviso("m", "info", "TopCentro", 0);
    EXPECT_EQ(toast().pos(), QPoint(250, 10)); // 501 / 2 truncated
}

TEST_F(ScreenServicesTest, LongMessageMakesTheToastTaller)
{
    window->ExibirMensagemAviso("Curta.", "info", "TopCentro", 0);
    // A short message gives the base height of 110. A long one grows only in height, and the width
    // stays 400.
    EXPECT_EQ(toast().height(), 110);
    QString longa;
    for (int i = 0; i < 30; ++i)
        longa += QStringLiteral("Não foi possível verificar a atualização. ");
    window->ExibirMensagemAviso(longa, "erro", "TopCentro", 0);
    EXPECT_GT(toast().height(), 160);
    EXPECT_EQ(toast().width(), 400);
    // A short one afterwards goes back to 110.
    window->ExibirMensagemAviso("Curta.", "info", "TopCentro", 0);
    EXPECT_EQ(toast().height(), 110);
}

TEST_F(ScreenServicesTest, ToastDurationAndReplacement)
{
    window->ExibirMensagemAviso("primeira", "aviso", "TopCentro", 5);
    EXPECT_TRUE(toast().Timer().isActive());
    // The duration is given in seconds and becomes a millisecond interval: 5 gives 5000.
    EXPECT_EQ(toast().Timer().interval(), 5000);

    // After 300 ms the old timer would have under 4700 ms left. More than 5500 left therefore
    // proves the new toast restarted it with 6000.
    QTest::qWait(300);
    window->ExibirMensagemAviso("segunda", "aviso", "TopCentro", 6);
    EXPECT_EQ(toast().Mensagem(), "segunda");
    EXPECT_EQ(toast().Timer().interval(), 6000);
    EXPECT_GT(toast().Timer().remainingTime(), 5500); // restarted from the new toast

    window->ExibirMensagemAviso("fica", "aviso", "TopCentro", 0);
    // A zero duration leaves the toast up with no timer running.
    EXPECT_FALSE(toast().Timer().isActive());

    window->ExibirMensagemAviso("some", "aviso", "TopCentro", 1);
    // A one-second toast hides itself once its timer fires.
    EXPECT_TRUE(test::serveEventsUntil([this] { return toast().isHidden(); }));
}

TEST_F(ScreenServicesTest, CloseCrossHidesTheToast)
{
    window->show();
    window->ExibirMensagemAviso("m", "erro", "TopCentro", 5);
    auto* fechar = toast().findChild<PaintedIcon*>("svgFechar");
    ASSERT_NE(fechar, nullptr);
    // Clicking the close icon must both hide the toast and stop its timer, so no later timeout
    // acts on a hidden toast.
    QTest::mouseClick(fechar, Qt::LeftButton);
    EXPECT_TRUE(toast().isHidden());
    EXPECT_FALSE(toast().Timer().isActive());
}

TEST_F(ScreenServicesTest, OutsideTextIsShownAsPlainText)
{
    window->ExibirMensagemAviso("<b>ACME</b> & <i>filhos</i>", "info", "TopCentro", 0);
    window->ExibirAguardando("<h1>x</h1>");
    // Every label in the window, including those of the toast and the overlay, must show outside
    // text literally rather than as markup.
    for (QLabel* label : window->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    EXPECT_EQ(toast().Mensagem(), "<b>ACME</b> & <i>filhos</i>");
}

TEST_F(ScreenServicesTest, OverlayHasNoNestingCount)
{
    window->ExibirAguardando("Primeiro");
    window->ExibirAguardando("Segundo");
    EXPECT_EQ(overlay()->Descricao(), "Segundo");
    // With no parent given, the overlay sits on pnFundoFrames and covers its whole rectangle.
    EXPECT_EQ(overlay()->parentWidget(), window->pnFundoFrames());
    EXPECT_EQ(overlay()->geometry(), window->pnFundoFrames()->rect());
    window->FecharAguardando();
    EXPECT_TRUE(overlay()->isHidden());
    // Closing again does nothing.
    window->FecharAguardando();
    EXPECT_TRUE(overlay()->isHidden());
}

TEST_F(ScreenServicesTest, OverlayOverAnotherParentAndOneThatWentAway)
{
    window->show();
    auto* painel = new QWidget(window->pnFundoFrames());
    painel->setGeometry(10, 10, 300, 200);
    painel->show();
    window->ExibirAguardando("Sobre o painel", painel);
    EXPECT_EQ(overlay()->parentWidget(), painel);
    EXPECT_EQ(overlay()->geometry(), painel->rect());
    painel->resize(320, 240);
    // The overlay follows its parent's resize and keeps covering the parent exactly.
    EXPECT_EQ(overlay()->geometry(), painel->rect());

    // The panel takes the overlay with it; the next call builds a new one.
    delete painel;
    window->ExibirAguardando("De volta");
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(overlay()->parentWidget(), window->pnFundoFrames());
    EXPECT_FALSE(overlay()->isHidden());

    // A parent that is not a widget falls back to the frame area.
    QObject naoWidget;
    window->ExibirAguardando("x", &naoWidget);
    EXPECT_EQ(overlay()->parentWidget(), window->pnFundoFrames());
}

TEST_F(ScreenServicesTest, ToastStaysInFrontOfTheOverlay)
{
    window->show();
    // The bar is shown so the toast's area has real content under it. The overlay opened after the
    // toast must still not cover it.
    window->ControleBarra(true);
    window->ExibirMensagemAviso("m", "info", "TopCentro", 0);
    window->ExibirAguardando("Aguarde");
    const QPoint centre = toast().geometry().center();
    QWidget* top = window->childAt(centre);
    ASSERT_NE(top, nullptr);
    // Whatever widget is hit at the toast's centre must be the toast itself or one of its
    // children.
    EXPECT_TRUE(top == &toast() || toast().isAncestorOf(top)) << top->objectName().toStdString();
}

TEST_F(ScreenServicesTest, CallsFromAWorkerRunOnTheMainThreadAndWait)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        window->ExibirMensagemAviso("do worker", "sucesso", "TopDireita", 4);
        done = true;
    });
    pumpUntil(done);
    // The call returned only after the main thread had shown the toast.
    EXPECT_EQ(toast().Mensagem(), "do worker");
    // The position from a worker matches the main-thread case: 1000 − 400 − 10 = 590.
    EXPECT_EQ(toast().pos(), QPoint(590, 10));
    worker.join();

    done = false;
    std::thread worker2([&] {
        // Each of the three calls waits for its own step, so they run in order and leave the
        // overlay shown with the last text.
        window->ExibirAguardando("Sincronizando");
        window->FecharAguardando();
        window->ExibirAguardando("De novo");
        done = true;
    });
    pumpUntil(done);
    EXPECT_FALSE(overlay()->isHidden());
    EXPECT_EQ(overlay()->Descricao(), "De novo");
    worker2.join();
}

TEST_F(ScreenServicesTest, ManyWorkersAtOnceKeepTheQueueBounded)
{
    // Twelve workers make 40 toast calls each. Every fifth call also opens and closes the overlay,
    // so many steps compete for the main thread at once.
    constexpr int kThreads = 12;
    constexpr int kCalls = 40;
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                window->ExibirMensagemAviso(QStringLiteral("t%1 #%2").arg(t).arg(i), "info", "TopCentro", 3);
                if (i % 5 == 0) {
                    window->ExibirAguardando(QStringLiteral("t%1").arg(t));
                    window->FecharAguardando();
                }
            }
            ++finished;
        });
    }
    EXPECT_TRUE(test::serveEventsUntil([&] { return finished.load() == kThreads; }));
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(finished.load(), kThreads);
    // Every caller waits for its own step: never more steps in flight than callers.
    EXPECT_LE(window->maxPendingCalls(), kThreads);
    EXPECT_GE(window->maxPendingCalls(), 1);
    // All queued steps were drained once every worker finished.
    EXPECT_EQ(window->pendingCalls(), 0);
    // The last toast shown came from some worker, but which one is not fixed.
    EXPECT_TRUE(toast().Mensagem().startsWith('t'));
    // Each opening is followed by a closing from the same worker, so the overlay ends hidden.
    EXPECT_TRUE(overlay()->isHidden());
}

TEST_F(ScreenServicesTest, CallsWhileTheWindowIsHidden)
{
    // The window was never shown, yet the worker's step still runs and returns.
    ASSERT_TRUE(window->isHidden());
    std::atomic<bool> done{false};
    std::thread worker([&] {
        window->ExibirMensagemAviso("escondida", "erro", "TopCentro", 2);
        done = true;
    });
    pumpUntil(done);
    worker.join();
    EXPECT_EQ(toast().Mensagem(), "escondida");
}

// A worker waiting in a call while the window goes away, in the two ways a
// program ends: the event loop still turns (the queued step is skipped), or it
// has ended and the background work is shut down. Either way the worker gets
// out and the main thread never waits for it.
TEST_F(ScreenServicesTest, WorkerWaitingWhileTheWindowGoesIsReleased)
{
    for (const bool loopEnded : {false, true}) {
        // SetUp is called again on each pass, so each ending gets its own new window.
        SetUp();
        std::atomic<bool> returned{false};
        std::thread worker([&] {
            window->ExibirMensagemAviso("no fim", "info", "TopCentro", 3);
            returned = true;
        });
        // Wait until the worker's step is queued and it waits for it (the
        // main thread serves no event meanwhile, or the step would run).
        const auto bound = std::chrono::steady_clock::now() + test::kEventWait;
        // Only polls the counter. Serving events here would run the queued step and remove the
        // case under test.
        while (window->pendingCalls() == 0 && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(window->pendingCalls(), 1);
        // Destroys the window while the worker still waits on its step.
        window.reset();
        if (loopEnded) {
            // beginShutdown releases the waiting worker without any event loop. It is called again
            // with false only after the worker has been joined.
            TMyThread::beginShutdown();
            worker.join();
            TMyThread::beginShutdown(false);
        } else {
            EXPECT_TRUE(test::serveEventsUntil([&] { return returned.load(); }));
            worker.join();
        }
        EXPECT_TRUE(returned.load()) << loopEnded;
    }
}

TEST_F(ScreenServicesTest, ShuttingDownMakesLaterCallsReturnAtOnce)
{
    // Services are shut down before any call, so the worker's later calls find nothing to queue
    // onto.
    window->EncerrarServicos();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        window->ExibirAguardando("tarde demais");
        window->ExibirMensagemAviso("tarde", "erro", "TopCentro", 3);
        done = true;
    });
    worker.join(); // no event loop runs: the calls must not wait for it
    EXPECT_TRUE(done.load());
    // The toast call was dropped, so the toast never appeared.
    EXPECT_TRUE(toast().isHidden());
}

TEST_F(ScreenServicesTest, ErrorBoxFromAWorkerShowsPlainTextAndWaits)
{
    // The box runs its own modal loop on the main thread; a timer inside that
    // loop reads it and closes it.
    QString title, text;
    // Starts as rich text, so the check passes only if the box itself was set to plain text.
    Qt::TextFormat format = Qt::RichText;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // The timer fires inside the box's own modal loop, where activeModalWidget finds the box
        // to read and accept.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            format = box->textFormat();
            box->accept();
        }
    });
    closer.start(20);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        window->MostrarErro("<b>Falha</b> ao imprimir");
        done = true;
    });
    // Pumping the loop lets the worker's MostrarErro open the box on the main thread. The worker
    // stays blocked until the box is accepted.
    pumpUntil(done);
    worker.join();
    EXPECT_EQ(title, "Erro");
    EXPECT_EQ(text, "<b>Falha</b> ao imprimir");
    EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(ScreenServicesTest, OverlayTakesTheKeyboardFromTheCoveredScreen)
{
    auto* campo = new QLineEdit(window->pnFundoFrames());
    window->show();
    // The window must be active for focus changes and key clicks to be delivered.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), test::kEventWaitMs));
    campo->setFocus();
    ASSERT_TRUE(campo->hasFocus());
    window->ExibirAguardando("Aguarde");
    // The overlay takes focus, so typed keys never reach the covered field.
    EXPECT_TRUE(overlay()->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), "abc");
    EXPECT_EQ(campo->text(), "");
    // A second message keeps the overlay; closing it gives the keyboard back.
    window->ExibirAguardando("Ainda");
    window->FecharAguardando();
    EXPECT_TRUE(campo->hasFocus());
}

TEST_F(ScreenServicesTest, MenuHighlight)
{
    // Hides the plain icon, shows the highlighted one and bolds the label. The next call with
    // another item restores this one.
    window->AtualizaMenuClicado(window->svgEtiquetas(), window->svgEtiquetasClicadas(),
                                window->lbEtiquetas());
    EXPECT_TRUE(window->svgEtiquetas()->isHidden());
    EXPECT_FALSE(window->svgEtiquetasClicadas()->isHidden());
    EXPECT_TRUE(window->lbEtiquetas()->font().bold());
    EXPECT_FALSE(window->lbImpressaoAuto()->font().bold());

    window->AtualizaMenuClicado(window->svgImpressaoAuto(), window->svgImpressaoAutoClicado(),
                                window->lbImpressaoAuto());
    EXPECT_FALSE(window->svgEtiquetas()->isHidden());
    EXPECT_TRUE(window->svgEtiquetasClicadas()->isHidden());
    EXPECT_FALSE(window->lbEtiquetas()->font().bold());
    EXPECT_TRUE(window->lbImpressaoAuto()->font().bold());

    // Already highlighted: nothing changes, even a label made plain meanwhile.
    QFont plain = window->lbImpressaoAuto()->font();
    plain.setBold(false);
    window->lbImpressaoAuto()->setFont(plain);
    window->AtualizaMenuClicado(window->svgImpressaoAuto(), window->svgImpressaoAutoClicado(),
                                window->lbImpressaoAuto());
    EXPECT_FALSE(window->lbImpressaoAuto()->font().bold());
}

TEST_F(ScreenServicesTest, TopBarAndUserPanel)
{
    // The top bar and the side menu start hidden.
    EXPECT_TRUE(window->pnBarra()->isHidden());
    EXPECT_TRUE(window->pnMenu()->isHidden());
    window->ControleBarra(true);
    EXPECT_FALSE(window->pnBarra()->isHidden());
    window->pnDadosUsuario()->show();
    window->ControleBarra(false);
    EXPECT_TRUE(window->pnBarra()->isHidden());
    // Hiding the bar also hides the user data panel, which was shown by hand just before.
    EXPECT_TRUE(window->pnDadosUsuario()->isHidden());
    window->ExibirMenuLateral();
    EXPECT_FALSE(window->pnMenu()->isHidden());
    window->OcultarMenuLateral();
    EXPECT_TRUE(window->pnMenu()->isHidden());
}

TEST_F(ScreenServicesTest, SynchronizationStatusLabels)
{
    window->AtualizarStatusSincronizacao(false);
    EXPECT_EQ(window->lbStatusSinc()->text(), "Tudo em ordem por aqui!");
    window->AtualizarStatusSincronizacao(true);
    EXPECT_EQ(window->lbStatusSinc()->text(), "Pendências de sincronização...");

    // Leaves the status with no pending flag before the date tests.
    window->AtualizarStatusSincronizacao(false);

    window->AtualizarUltimaSincronizacao(QDateTime(QDate(2024, 1, 5), QTime(8, 3, 59)));
    // Only minutes are shown, so 08:03:59 becomes 08:03.
    EXPECT_EQ(window->lbUltimaSinc()->text(), "Última sincronização: 05/01/2024 08:03");
    // never synchronized: no date, or the zero moment the stored mark holds
    for (const QDateTime& nunca : {QDateTime(), DateFmt::zero()}) {
        // A real date is set first, so the empty text proves the earlier date was cleared.
        window->AtualizarUltimaSincronizacao(QDateTime(QDate(2024, 1, 5), QTime(8, 3, 59)));
        window->AtualizarUltimaSincronizacao(nunca);
        EXPECT_EQ(window->lbUltimaSinc()->text(), "") << nunca.toString(Qt::ISODate).toStdString();
    }

    // The stored sync time is separate from the label and stays invalid until set through its
    // setter.
    EXPECT_FALSE(window->DataHoraUltimaSincronizacao().isValid());
    const QDateTime when(QDate(2024, 2, 1), QTime(10, 0));
    window->setDataHoraUltimaSincronizacao(when);
    EXPECT_EQ(window->DataHoraUltimaSincronizacao(), when);
}

TEST_F(ScreenServicesTest, RecordsTheLocalDatabaseRefusesAreNeverAllInOrder)
{
    const QColor verde(0, 150, 70), vermelho(210, 30, 30);
    const QString motivo = QStringLiteral("1 registro recusado pela base local; o primeiro, pro_idpk 3: "
                                          "UNIQUE constraint failed: produto.pro_descricao");
    struct Row
    {
        const char* name;
        bool pendente;
        QString incompleta;
        QString texto;
        QColor cor;
    };
    const Row rows[] = {
        {"AllInOrder", false, QString(), QStringLiteral("Tudo em ordem por aqui!"), verde},
        {"Refused", false, motivo, QStringLiteral("Sincronização incompleta: ") + motivo, vermelho},
        {"RefusedAndUploadsWaiting", true, motivo, QStringLiteral("Sincronização incompleta: ") + motivo,
         vermelho},
        {"UploadsWaiting", true, QString(), QStringLiteral("Pendências de sincronização..."), vermelho},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The refusal reason is set before the status. When present it wins over the pending flag,
        // giving the "incompleta" text in red with the full text as tooltip.
        window->AtualizarSincronizacaoIncompleta(row.incompleta);
        window->AtualizarStatusSincronizacao(row.pendente);
        EXPECT_EQ(window->lbStatusSinc()->text(), row.texto);
        EXPECT_EQ(window->lbStatusSinc()->palette().color(QPalette::WindowText), row.cor);
        // A tooltip appears only when there is a refusal reason.
        EXPECT_EQ(window->lbStatusSinc()->toolTip(), row.incompleta.isEmpty() ? QString() : row.texto);
    }
}

TEST_F(ScreenServicesTest, AutomaticPrintingStatusPanelFromTheMainThreadAndAWorker)
{
    const QColor verde(0, 150, 70), vermelho(210, 30, 30);
    const QDateTime quando(QDate(2026, 1, 4), QTime(9, 5, 7));
    // Passing true shows the panel. The last print time includes seconds, unlike the sync label.
    window->AtualizarStatusImpressaoAutomatica(true, SituacaoImpressaoAutomatica::Ativa, quando);
    EXPECT_FALSE(window->pnStatusImpressaoAutomatica()->isHidden());
    EXPECT_EQ(window->lbStatusImpressaoAuto()->text(), "Status impressão automática: ATIVA");
    EXPECT_EQ(window->lbStatusImpressaoAuto()->palette().color(QPalette::WindowText), verde);
    EXPECT_EQ(window->lbUltimaImpressao()->text(), "Última impressão: 04/01/2026 09:05:07");

    std::atomic<bool> done{false};
    std::thread worker([&] {
        // Goes through screenServices(), which is the live window, from another thread.
        screenServices().AtualizarStatusImpressaoAutomatica(true, SituacaoImpressaoAutomatica::Desativada,
                                                            quando.addSecs(60));
        done = true;
    });
    pumpUntil(done);
    worker.join();
    EXPECT_EQ(window->lbStatusImpressaoAuto()->text(), "Status impressão automática: DESATIVADA");
    EXPECT_EQ(window->lbStatusImpressaoAuto()->palette().color(QPalette::WindowText), vermelho);
    // 60 seconds after 09:05:07 gives 09:06:07.
    EXPECT_EQ(window->lbUltimaImpressao()->text(), "Última impressão: 04/01/2026 09:06:07");

    // Passing false hides the panel whatever the state.
    window->AtualizarStatusImpressaoAutomatica(false, SituacaoImpressaoAutomatica::Ativa, quando);
    EXPECT_TRUE(window->pnStatusImpressaoAutomatica()->isHidden());
}

struct SituacaoCase
{
    const char* name;
    SituacaoImpressaoAutomatica situacao;
    const char* texto;
    QColor cor;
    bool dica; // the hint that opening "Impressões" resumes it
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const SituacaoCase& c, std::ostream* os)
{
    *os << c.name;
}

class SituacaoImpressaoTest : public ScreenServicesTest, public ::testing::WithParamInterface<SituacaoCase>
{
};

// Each state is reached from the paused one and the paused one from each:
// the hint and the warning colour never stay behind on another state.
TEST_P(SituacaoImpressaoTest, TheStatusLineSaysWhetherDocumentsPrintNow)
{
    const SituacaoCase& c = GetParam();
    const QDateTime quando(QDate(2026, 1, 4), QTime(9, 5, 7));
    QLabel* status = window->lbStatusImpressaoAuto();
    for (SituacaoImpressaoAutomatica antes :
         {SituacaoImpressaoAutomatica::Pausada, SituacaoImpressaoAutomatica::Ativa,
          SituacaoImpressaoAutomatica::Desativada}) {
        window->AtualizarStatusImpressaoAutomatica(true, antes, quando);
        // Moving from each earlier state to the tested one must fully replace the text, colour and
        // tooltip.
        window->AtualizarStatusImpressaoAutomatica(true, c.situacao, quando);
        EXPECT_EQ(status->text(), QString::fromUtf8(c.texto));
        EXPECT_EQ(status->palette().color(QPalette::WindowText), c.cor);
        EXPECT_EQ(window->pnStatusImpressaoAutomatica()->toolTip(),
                  c.dica ? TFrmBackGround::kDicaImpressaoPausada : QString());
    }
    // The hint tells the user to open "Impressões".
    EXPECT_TRUE(TFrmBackGround::kDicaImpressaoPausada.contains(QStringLiteral("Abra \"Impressões\"")));
}

INSTANTIATE_TEST_SUITE_P(
    Bar, SituacaoImpressaoTest,
    ::testing::Values(SituacaoCase{"Printing", SituacaoImpressaoAutomatica::Ativa,
                                   "Status impressão automática: ATIVA", QColor(0, 150, 70), false},
                      SituacaoCase{"PausedWhileTheSearchIsOff", SituacaoImpressaoAutomatica::Pausada,
                                   "Status impressão automática: PAUSADA", QColor(230, 120, 0), true},
                      SituacaoCase{"Off", SituacaoImpressaoAutomatica::Desativada,
                                   "Status impressão automática: DESATIVADA", QColor(210, 30, 30), false}),
    test::RowName{});

TEST_F(ScreenServicesTest, VersionLabel)
{
    // Any integer is formatted, including −1.
    EXPECT_EQ(TextoVersao(1000), "Versão (1000)");
    EXPECT_EQ(TextoVersao(-1), "Versão (-1)"); // version unreadable
    EXPECT_EQ(window->lblVersao()->text(), TextoVersao(ObterVersaoAplicativo()));
}

TEST_F(ScreenServicesTest, OpeningARouteFromAWorker)
{
    QStringList log;
    // Each factory builds a RecordingFrame that logs its lifecycle calls into the local list.
    window->Route().Add(
        "ROUTE/A", [&log](QWidget* owner) -> QWidget* { return new test::RecordingFrame(owner, "A", &log); });
    window->Route().Add(
        "ROUTE/B", [&log](QWidget* owner) -> QWidget* { return new test::RecordingFrame(owner, "B", &log); });
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // With no parameters, A gets no SetParams call; B's empty object still gets one with {}.
        screenServices().AbrirRota("ROUTE/A", std::nullopt);
        screenServices().AbrirRota("ROUTE/B", Json::object());
        done = true;
    });
    pumpUntil(done);
    worker.join();
    // The switch finishes after the worker's call returns, so the test waits for SwitchPending to
    // clear.
    ASSERT_TRUE(test::serveEventsUntil([this] { return !window->Route().SwitchPending(); }));
    EXPECT_EQ(window->Route().ActiveFrame()->getRoute(), "ROUTE/B");
    // No parameters for A, an empty object for B; the switches ran in order.
    EXPECT_EQ(log.filter("SetParams"), QStringList({"B.SetParams {}"}));
    EXPECT_EQ(log.filter("OnE"), QStringList({"A.OnEnter", "A.OnExit", "B.OnEnter"}));
    // The frames write into the local log, so the window goes before the log leaves scope.
    window.reset();
}

TEST_F(ScreenServicesTest, GoingBackToARouteFromAWorkerHandsItTheParameters)
{
    QStringList log;
    for (const char* name : {"A", "B"}) {
        window->Route().Add(QStringLiteral("ROUTE/") + QLatin1String(name),
                            [&log, name](QWidget* owner) -> QWidget* {
                                return new test::RecordingFrame(owner, QLatin1String(name), &log);
                            });
        // Opening A then B leaves B active with A reachable to go back to.
        window->Route().Open(QStringLiteral("ROUTE/") + QLatin1String(name));
        ASSERT_TRUE(test::serveEventsUntil([this] { return !window->Route().SwitchPending(); }));
    }
    log.clear();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // Going back passes its parameters through SetOnReturn, not SetParams.
        screenServices().VoltarRota("ROUTE/A", Json{{"pro_idpk", "7"}});
        done = true;
    });
    pumpUntil(done);
    worker.join();
    ASSERT_TRUE(test::serveEventsUntil([this] { return !window->Route().SwitchPending(); }));
    EXPECT_EQ(window->Route().ActiveFrame()->getRoute(), "ROUTE/A");
    EXPECT_EQ(log.filter("SetOnReturn"), QStringList({R"(A.SetOnReturn {"pro_idpk":"7"})"}));
    window.reset();
}

TEST(MainWindowTest, OpeningARouteBeforeTheFirstShowIsIgnored)
{
    TFrmBackGround window;
    // Opening a route before the first show does nothing, even after events are processed.
    window.AbrirRota("ROUTE/SIGNIN", std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.Route().ActiveFrame());
}

TEST(MainWindowTest, StartsAndEndsCleanly)
{
    {
        TFrmBackGround window;
        // Closing with no screen shown ends the program: a real request to
        // end would make every later event loop of this process (a box's)
        // return at once.
        window.setEncerrar([] {});
        // While the window exists, screenServices() is this window.
        EXPECT_EQ(&screenServices(), &window);
        EXPECT_EQ(window.windowTitle(), "Zelkória Impressão");
        window.show();
        QTest::qWait(20);
        // Showing the window shows the frame area, but no route is active until one is opened.
        EXPECT_FALSE(window.pnFundoFrames()->isHidden());
        EXPECT_EQ(window.Route().ActiveFrame(), nullptr);
        window.close();
    }
    // The screen services fall back to the log once the window is gone.
    EXPECT_EQ(dynamic_cast<TFrmBackGround*>(&screenServices()), nullptr);
}

} // namespace
} // namespace zk

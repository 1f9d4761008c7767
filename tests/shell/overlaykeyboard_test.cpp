// Whether the busy overlay takes the keyboard is said by the thread whose
// work shows it: the printing timer's synchronization shows it from a
// worker thread inside OverlayLeavesKeyboard, and the window, which shows
// it on the main thread, must go by that worker's word, not by the main
// thread's; nor may a worker's word reach the user's own work shown
// meanwhile on the main thread.
#include "aguardando_fixture.h"
#include "core/base/overlaykeyboard.h"
#include "shell/frm_aguardando.h"
#include "shell/frm_background.h"
#include "support/event_wait.h"
#include "support/named_rows.h"

#include <QTest>
#include <atomic>
#include <future>
#include <memory>
#include <ostream>
#include <thread>

namespace zk::test {
namespace {

enum class Exibicao
{
    FundoNumaThread,   // the timer's work, on its worker thread
    UsuarioNumaThread, // the user's own work, on a worker thread
    // The user's own work on the main thread while a worker is inside the
    // timer's scope.
    UsuarioComFundoNoutraThread,
};

struct TecladoThreadCase
{
    const char* name;
    Exibicao exibicao;
    bool campoRecebe; // the keys typed under the overlay reach the field
};
void PrintTo(const TecladoThreadCase& c, std::ostream* os)
{
    *os << c.name;
}

class TecladoThreadTable : public ::testing::TestWithParam<TecladoThreadCase>
{
protected:
    // Shows the overlay from a worker thread, inside the timer's scope or
    // not, and waits on the main thread until the worker has shown it.
    static void exibirNumaThread(TFrmBackGround& janela, bool fundo)
    {
        std::atomic<bool> exibido = false;
        std::thread worker([&] {
            std::unique_ptr<OverlayLeavesKeyboard> teclado;
            if (fundo)
                teclado = std::make_unique<OverlayLeavesKeyboard>();
            janela.ExibirAguardando(QStringLiteral("Sincronizando vendas..."));
            exibido = true;
        });
        EXPECT_TRUE(serveEventsUntil([&] { return exibido.load(); }));
        worker.join();
    }
};

TEST_P(TecladoThreadTable, TheOverlayGoesByTheWordOfTheThreadThatShowsIt)
{
    const TecladoThreadCase& c = GetParam();
    JanelaComCampo t;
    ASSERT_NO_FATAL_FAILURE(t.abrir());

    if (c.exibicao == Exibicao::UsuarioComFundoNoutraThread) {
        std::promise<void> dentro;
        std::promise<void> fim;
        std::thread worker([&] {
            const OverlayLeavesKeyboard teclado;
            dentro.set_value();
            fim.get_future().wait();
        });
        dentro.get_future().wait();
        t.janela->ExibirAguardando(QStringLiteral("Carregando empresa..."));
        t.digitar();
        fim.set_value();
        worker.join();
    } else {
        exibirNumaThread(*t.janela, c.exibicao == Exibicao::FundoNumaThread);
        t.digitar();
    }
    EXPECT_EQ(t.campo->text(), c.campoRecebe ? QStringLiteral("ab") : QString());
    EXPECT_EQ(t.janela->Aguardando()->hasFocus(), !c.campoRecebe);

    t.fecharAguardando();
}

const TecladoThreadCase kTecladoThreadCases[] = {
    {"TheTimersWorkOnItsThread", Exibicao::FundoNumaThread, true},
    {"TheUsersWorkOnAWorkerThread", Exibicao::UsuarioNumaThread, false},
    {"TheUsersWorkOnTheMainThreadWhileTheTimersRuns", Exibicao::UsuarioComFundoNoutraThread, false},
};
INSTANTIATE_TEST_SUITE_P(Aguardando, TecladoThreadTable, ::testing::ValuesIn(kTecladoThreadCases), RowName{});

} // namespace
} // namespace zk::test

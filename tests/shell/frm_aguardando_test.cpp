// Who has the keyboard while the busy overlay is shown by work the user did
// not start (inside OverlayLeavesKeyboard), by the user's own work, or by
// both one after the other: the keys typed land where the work allows, and
// the field typed in has the keyboard again once the overlay hides.
#include "core/base/overlaykeyboard.h"
#include "shell/frm_aguardando.h"
#include "shell/frm_background.h"
#include "support/event_wait.h"
#include "support/named_rows.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <ostream>

namespace zk::test {
namespace {

// Shows the overlay's text as background work (the printing timer's
// synchronization) or as the user's own work.
enum class Trabalho
{
    Fundo,
    Usuario,
};

void exibirComo(TFrmBackGround& janela, Trabalho trabalho, const QString& msg)
{
    if (trabalho == Trabalho::Fundo) {
        const OverlayLeavesKeyboard teclado;
        janela.ExibirAguardando(msg);
    } else {
        janela.ExibirAguardando(msg);
    }
}

struct TecladoCase
{
    const char* name;
    Trabalho primeiro, segundo; // the two texts shown, in this order
    bool campoRecebe;           // the keys typed under the overlay reach the field
};
void PrintTo(const TecladoCase& c, std::ostream* os)
{
    *os << c.name;
}

class TecladoAguardandoTable : public ::testing::TestWithParam<TecladoCase>
{
};

TEST_P(TecladoAguardandoTable, TheKeysLandWhereTheWorkShowingTheOverlayAllows)
{
    const TecladoCase& c = GetParam();
    auto janela = std::make_unique<TFrmBackGround>();
    janela->resize(1000, 700);
    auto* campo = new QLineEdit(janela->pnFundoFrames());
    janela->show();
    QApplication::setActiveWindow(janela.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get(), kEventWaitMs));
    campo->setFocus();
    ASSERT_TRUE(campo->hasFocus());

    exibirComo(*janela, c.primeiro, QStringLiteral("Sincronizando vendas..."));
    exibirComo(*janela, c.segundo, QStringLiteral("Sincronizando notas fiscais..."));
    ASSERT_FALSE(janela->Aguardando()->isHidden());
    QTest::keyClick(janela->windowHandle(), 'a');
    QTest::keyClick(janela->windowHandle(), 'b');
    EXPECT_EQ(campo->text(), c.campoRecebe ? QStringLiteral("ab") : QString());
    EXPECT_EQ(janela->Aguardando()->hasFocus(), !c.campoRecebe);

    janela->FecharAguardando();
    EXPECT_TRUE(janela->Aguardando()->isHidden());
    EXPECT_TRUE(campo->hasFocus());
}

const TecladoCase kTecladoCases[] = {
    {"BackgroundWorkOnly", Trabalho::Fundo, Trabalho::Fundo, true},
    {"UsersWorkOnly", Trabalho::Usuario, Trabalho::Usuario, false},
    // The user's work takes the keyboard from the field even when the
    // overlay was already up, and gives it back there.
    {"UsersWorkAfterBackgroundWork", Trabalho::Fundo, Trabalho::Usuario, false},
    {"BackgroundWorkAfterUsersWork", Trabalho::Usuario, Trabalho::Fundo, false},
};
INSTANTIATE_TEST_SUITE_P(Aguardando, TecladoAguardandoTable, ::testing::ValuesIn(kTecladoCases), RowName{});

} // namespace
} // namespace zk::test

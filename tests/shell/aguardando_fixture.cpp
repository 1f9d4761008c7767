/*
 * Opens the main window with a line edit placed inside its frames panel, makes the window active
 * and gives the edit the focus. Keys are then sent to the window handle while the busy overlay
 * shows, and closing the overlay must hide it and return the focus to the edit.
 */
#include "aguardando_fixture.h"

#include "shell/frm_aguardando.h"
#include "support/event_wait.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace zk::test {

void JanelaComCampo::abrir()
{
    janela = std::make_unique<TFrmBackGround>();
    janela->resize(1000, 700);
    campo = new QLineEdit(janela->pnFundoFrames());
    janela->show();
    QApplication::setActiveWindow(janela.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get(), kEventWaitMs));
    campo->setFocus();
    ASSERT_TRUE(campo->hasFocus());
}

void JanelaComCampo::digitar()
{
    ASSERT_FALSE(janela->Aguardando()->isHidden());
    QTest::keyClick(janela->windowHandle(), 'a');
    QTest::keyClick(janela->windowHandle(), 'b');
}

void JanelaComCampo::fecharAguardando()
{
    janela->FecharAguardando();
    EXPECT_TRUE(janela->Aguardando()->isHidden());
    EXPECT_TRUE(campo->hasFocus());
}

} // namespace zk::test

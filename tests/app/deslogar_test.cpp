// "Desconectar usuário" through the window as the user clicks it: the
// sign-in screen comes back with no message nobody asked for and without
// the password of whoever signed in last, and the blank-fields message still
// comes when the user tries to sign in without typing.
#include "programa_fixture.h"
#include "shell/clickable_panel.h"
#include "shell/frm_background.h"
#include "shell/frm_mensagem_aviso.h"
#include "shell/routes.h"
#include "support/event_wait.h"

#include <QLineEdit>
#include <QTest>

namespace zk::test {
namespace {

class Deslogar : public ProgramaTest
{
protected:
    bool naTela(const char* rota)
    {
        return aguardar([this, rota] {
            return rotaAtiva() == QLatin1String(rota) && !programa->Janela().Route().SwitchPending();
        });
    }
    // The user button, then "Desconectar usuário"; back on the sign-in screen.
    bool desconectar()
    {
        TFrmBackGround& janela = programa->Janela();
        QTest::mouseClick(janela.pnUsuario(), Qt::LeftButton);
        if (janela.pnDadosUsuario()->isHidden())
            return false;
        QTest::mouseClick(janela.pnBtnDeslogar(), Qt::LeftButton);
        return naTela(routes::SIGNIN);
    }
    QWidget* telaLogin() { return programa->Janela().Route().ActiveFrame()->getReference(); }
    QLineEdit* campo(const char* nome)
    {
        return telaLogin()->findChild<QLineEdit*>(QString::fromLatin1(nome));
    }
    TFrmMensagemAviso& aviso() { return *programa->Janela().MensagemAviso(); }
};

TEST_F(Deslogar, TheSignInScreenComesBackSilentAndWithoutThePassword)
{
    ASSERT_TRUE(programa);
    // A first logoff, then a sign-in typed into the screen, as a shop does.
    ASSERT_TRUE(desconectar());
    QTest::keyClicks(campo("EdtEmail"), QStringLiteral("ana@mercado.test"));
    QTest::keyClick(campo("EdtEmail"), Qt::Key_Return);
    QTest::keyClicks(campo("EdtSenha"), QStringLiteral("s3nha-forte"));
    QTest::keyClick(campo("EdtSenha"), Qt::Key_Return);
    ASSERT_TRUE(aguardar([this] { return rotaAtiva() != QLatin1String(routes::SIGNIN); }))
        << rotaAtiva().toStdString();
    ASSERT_TRUE(aguardar([this] { return !programa->Janela().Aguardando()->isVisible(); }));
    aviso().hide(); // whatever the company's opening said

    ASSERT_TRUE(desconectar());
    ASSERT_TRUE(servePostedEvents()); // what the logoff queued has run
    EXPECT_TRUE(aviso().isHidden()) << aviso().Titulo().toStdString() << ": "
                                    << aviso().Mensagem().toStdString();
    EXPECT_TRUE(campo("EdtSenha")->text().isEmpty());

    // Signing in with a blank field still says so.
    QTest::mouseClick(telaLogin()->findChild<ClickablePanel*>(QStringLiteral("PnAcessar")), Qt::LeftButton);
    EXPECT_FALSE(aviso().isHidden());
    EXPECT_EQ(aviso().Titulo(), QStringLiteral("Erro"));
    EXPECT_EQ(aviso().Mensagem(), QStringLiteral("Desculpe, usuário ou senha não informado."));
}

} // namespace
} // namespace zk::test

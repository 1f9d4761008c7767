// The program's yes/no questions speak Portuguese: the toolkit's own buttons
// read "Sim" and "Não", as the program loads Qt's Brazilian texts at start.
#include "labels/controlesetiqueta.h"
#include "screens_fixture.h"
#include "shell/frm_background.h"
#include "support/named_rows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>

namespace zk::test {
namespace {

struct CaixaPergunta
{
    std::string name;
    // Asks the question the way the program does; true for "Sim".
    std::function<bool(TFrmBackGround&)> perguntar;
};

class CaixasPergunta : public LabelScreensTest, public ::testing::WithParamInterface<CaixaPergunta>
{
};

TEST_P(CaixasPergunta, ButtonsReadSimAndNao)
{
    // The window installs itself as the screen services the label screens ask.
    TFrmBackGround janela;

    // The box runs its own modal loop; a timer inside that loop reads its
    // buttons and answers "Não".
    QString sim, nao;
    QTimer leitor;
    QObject::connect(&leitor, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (auto* b = box->button(QMessageBox::Yes))
            sim = b->text().remove(QLatin1Char('&'));
        if (auto* b = box->button(QMessageBox::No)) {
            nao = b->text().remove(QLatin1Char('&'));
            b->click();
        } else {
            box->reject();
        }
    });
    leitor.start(10);
    EXPECT_FALSE(GetParam().perguntar(janela));
    EXPECT_EQ(sim, QStringLiteral("Sim"));
    EXPECT_EQ(nao, QStringLiteral("Não"));
}

const CaixaPergunta kCaixas[] = {
    {"ClosingQuestion",
     [](TFrmBackGround& janela) {
         return dialogosPadrao().Perguntar(&janela, janela.windowTitle(), TFrmBackGround::kPerguntaFechar);
     }},
    {"DeletingAModel",
     [](TFrmBackGround&) {
         return labels::perguntar(QStringLiteral("Deseja realmente excluir o modelo personalizado?"));
     }},
    {"DeletingAllItems",
     [](TFrmBackGround&) {
         return labels::perguntar(QStringLiteral("Deseja realmente excluir todos itens?"));
     }},
    {"DisconnectingOnReauthentication",
     [](TFrmBackGround& janela) {
         return janela.Perguntar(QStringLiteral("Deseja realmente efetuar o logof de seu aplicativo?"),
                                 QStringLiteral("Pergunta"), IconeMensagem::Pergunta);
     }},
};
INSTANTIATE_TEST_SUITE_P(Program, CaixasPergunta, ::testing::ValuesIn(kCaixas), RowName{});

} // namespace
} // namespace zk::test

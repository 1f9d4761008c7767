// The close question judged by the screen the user sees, also in the instant
// between a screen put in front and the router's switch to it, and the
// question's own box, which only a deliberate Yes answers Yes.
#include "shell/dialogos.h"
#include "shell/frm_background.h"
#include "shell/frm_pai.h"
#include "shell/routes.h"
#include "support/dialogos_nao.h"
#include "support/named_rows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

namespace zk::test {
namespace {

void assentarJanela()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

struct CasoTrocaPendente
{
    std::string name;
    const char* de;   // the screen shown and switched to
    const char* para; // the screen put in front, its switch not run yet
    bool pergunta;
};
void PrintTo(const CasoTrocaPendente& c, std::ostream* os)
{
    *os << c.name;
}

class FecharComTrocaPendente : public ::testing::TestWithParam<CasoTrocaPendente>
{
protected:
    void SetUp() override
    {
        janela = std::make_unique<TFrmBackGround>();
        janela->setDialogos(&dialogos);
        janela->setEncerrar([this] { ++encerramentos; });
        janela->setRegistroRotas([](TRouteControl& router) {
            for (const char* rota : {routes::SPLASH, routes::SIGNIN, routes::INICIO, routes::TIPOIMPRESSAO,
                                     routes::IMPRESSAOAUTOMATICADOCUMENTOS})
                router.Add(QString::fromLatin1(rota),
                           [](QWidget* owner) -> QWidget* { return new TFrmPai(owner); });
        });
        janela->show();
        assentarJanela();
    }

    DialogosNao dialogos;
    int encerramentos = 0;
    std::unique_ptr<TFrmBackGround> janela;
};

TEST_P(FecharComTrocaPendente, AsksByTheScreenInFront)
{
    const CasoTrocaPendente& c = GetParam();
    janela->Route().Open(QString::fromLatin1(c.de));
    assentarJanela();
    ASSERT_EQ(janela->Route().ActiveFrame()->getRoute(), QLatin1String(c.de));

    // The click's Open and the close handled in one turn of the event loop.
    janela->Route().Open(QString::fromLatin1(c.para));
    ASSERT_TRUE(janela->Route().SwitchPending());
    EXPECT_FALSE(janela->close());
    EXPECT_EQ(dialogos.perguntas.size(), c.pergunta ? 1 : 0);
    EXPECT_EQ(encerramentos, c.pergunta ? 0 : 1);
}

const CasoTrocaPendente kTrocasPendentes[] = {
    {"FromFirstUseToPaperType", routes::INICIO, routes::TIPOIMPRESSAO, true},
    {"FromSplashToDocuments", routes::SPLASH, routes::IMPRESSAOAUTOMATICADOCUMENTOS, true},
    {"FromSignInToDocuments", routes::SIGNIN, routes::IMPRESSAOAUTOMATICADOCUMENTOS, true},
    {"FromDocumentsToSignIn", routes::IMPRESSAOAUTOMATICADOCUMENTOS, routes::SIGNIN, false},
    {"FromPaperTypeToFirstUse", routes::TIPOIMPRESSAO, routes::INICIO, false},
};
INSTANTIATE_TEST_SUITE_P(Routes, FecharComTrocaPendente, ::testing::ValuesIn(kTrocasPendentes), RowName{});

// What the user's keys and clicks answer in the close question's box.
struct CasoTeclaPergunta
{
    std::string name;
    void (*responder)(QMessageBox* box);
    bool sim;
};
void PrintTo(const CasoTeclaPergunta& c, std::ostream* os)
{
    *os << c.name;
}

class TeclaNaPergunta : public ::testing::TestWithParam<CasoTeclaPergunta>
{
};

TEST_P(TeclaNaPergunta, OnlyADeliberateYesEndsTheProgram)
{
    const CasoTeclaPergunta& c = GetParam();
    QWidget pai;
    pai.show();
    bool respondida = false;
    QTimer responder;
    QObject::connect(&responder, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && !respondida) {
            respondida = true;
            c.responder(box);
        }
    });
    responder.start(10);
    const bool sim =
        dialogosPadrao().Perguntar(&pai, QStringLiteral("Atenção"), TFrmBackGround::kPerguntaFechar);
    responder.stop();
    EXPECT_TRUE(respondida);
    EXPECT_EQ(sim, c.sim);
}

const CasoTeclaPergunta kTeclasPergunta[] = {
    {"Enter", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, false},
    {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
    {"ClickOnYes", [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); }, true},
};
INSTANTIATE_TEST_SUITE_P(Keys, TeclaNaPergunta, ::testing::ValuesIn(kTeclasPergunta), RowName{});

} // namespace
} // namespace zk::test

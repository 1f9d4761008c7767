/*
 * Checks the choice dialog that PreencherOpcoes fills with two or three captions and a message.
 * Each test fills a TFrmOpcoes, opens it through the fixture so that its shortcuts reach it, then
 * presses keys or clicks panels and labels, and reads isVisible and OpcaoEscolhida. F1 to F3 and
 * clicks close the dialog with 1 to 3, and Escape closes it with 0. Enter, or F3 without a third
 * option, leaves it open with 0, and opening it again resets the choice to 0.
 */
#include "qt_printers.h"
#include "shell/clickable_panel.h"
#include "shell/frm_opcoes.h"
#include "support/event_wait.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace zk {
namespace {

class FrmOpcoesTest : public ::testing::Test
{
protected:
    // Shows the dialog (window-modal, without blocking) and makes it active
    // so that its shortcuts reach it.
    void open(TFrmOpcoes& dlg)
    {
        dlg.open();
        QApplication::setActiveWindow(&dlg);
        // Key clicks aimed at the dialog's shortcuts need it to be the active window; the test
        // stops here if that does not happen within test::kEventWaitMs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg, test::kEventWaitMs));
    }
    // Both helpers look children up by object name; Qt's findChild gives nullptr when no child has
    // that name.
    QLabel* label(TFrmOpcoes& dlg, const char* name) { return dlg.findChild<QLabel*>(name); }
    QWidget* panel(TFrmOpcoes& dlg, const char* name) { return dlg.findChild<QWidget*>(name); }
};

TEST_F(FrmOpcoesTest, CaptionsEndWithTheirShortcut)
{
    TFrmOpcoes dlg;
    // The third option is empty, so only LbUm and LbDois get a caption with its key appended.
    dlg.PreencherOpcoes("DANFE A4", "ETIQUETA POR VOLUME", "", "Qual layout deseja imprimir?");
    EXPECT_EQ(label(dlg, "LbUm")->text(), "DANFE A4 (F1)");
    EXPECT_EQ(label(dlg, "LbDois")->text(), "ETIQUETA POR VOLUME (F2)");
    EXPECT_EQ(label(dlg, "LbMensagem")->text(), "Qual layout deseja imprimir?");
    EXPECT_EQ(dlg.windowTitle(), "Opções");
    EXPECT_EQ(dlg.width(), 374);
    // Every label must be plain text, so captions and the message are shown as given and never
    // read as rich text.
    for (QLabel* l : dlg.findChildren<QLabel*>())
        EXPECT_EQ(l->textFormat(), Qt::PlainText);
}

// One row per third option: the height the dialog takes, whether PnBtnTres is shown, and what F3
// leaves in OpcaoEscolhida.
struct ThirdOptionCase
{
    const char* opcao3;
    int height;
    bool thirdShown;
    int afterF3; // 3 when F3 chooses, -1 when the dialog stays open
};

TEST_F(FrmOpcoesTest, ThirdOptionDecidesHeightButtonAndF3)
{
    // A third option gives 330 and lets F3 choose 3; an empty one gives 270, hides the third panel
    // and makes F3 do nothing.
    const ThirdOptionCase cases[] = {
        {"TERCEIRA", 330, true, 3},
        {"", 270, false, -1},
    };
    for (const auto& c : cases) {
        TFrmOpcoes dlg;
        dlg.PreencherOpcoes("SIM", "NÃO", QString::fromUtf8(c.opcao3), "Imprimir as cobranças?");
        EXPECT_EQ(dlg.height(), c.height) << c.opcao3;
        // isHidden is used because the dialog is not shown yet, so isVisible would be false for
        // every child alike.
        EXPECT_EQ(!panel(dlg, "PnBtnTres")->isHidden(), c.thirdShown) << c.opcao3;
        open(dlg);
        QTest::keyClick(&dlg, Qt::Key_F3);
        if (c.afterF3 < 0) {
            EXPECT_TRUE(dlg.isVisible()) << c.opcao3;
            EXPECT_EQ(dlg.OpcaoEscolhida, 0);
        } else {
            EXPECT_FALSE(dlg.isVisible());
            EXPECT_EQ(dlg.OpcaoEscolhida, c.afterF3);
        }
        // Only the empty row leaves the dialog open here; closing it again does no harm to the
        // other row.
        dlg.close();
    }
}

TEST_F(FrmOpcoesTest, KeysAndClicksChooseAndClose)
{
    struct Case
    {
        const char* what;
        std::function<void(TFrmOpcoes&)> act;
        int expected;
    };
    // A click on a panel or on its label counts as that option, and Escape closes with 0.
    const Case cases[] = {
        {"F1", [](TFrmOpcoes& d) { QTest::keyClick(&d, Qt::Key_F1); }, 1},
        {"F2", [](TFrmOpcoes& d) { QTest::keyClick(&d, Qt::Key_F2); }, 2},
        {"click one",
         [](TFrmOpcoes& d) { QTest::mouseClick(d.findChild<QWidget*>("PnBtnUm"), Qt::LeftButton); }, 1},
        {"click two's label",
         [](TFrmOpcoes& d) { QTest::mouseClick(d.findChild<QLabel*>("LbDois"), Qt::LeftButton); }, 2},
        {"click three",
         [](TFrmOpcoes& d) { QTest::mouseClick(d.findChild<QWidget*>("PnBtnTres"), Qt::LeftButton); }, 3},
        {"Escape", [](TFrmOpcoes& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 0},
    };
    for (const auto& c : cases) {
        TFrmOpcoes dlg;
        dlg.PreencherOpcoes("UM", "DOIS", "TRES", "Escolha");
        open(dlg);
        c.act(dlg);
        EXPECT_FALSE(dlg.isVisible()) << c.what;
        EXPECT_EQ(dlg.OpcaoEscolhida, c.expected) << c.what;
    }
}

TEST_F(FrmOpcoesTest, EnterChoosesNothing)
{
    TFrmOpcoes dlg;
    dlg.PreencherOpcoes("UM", "DOIS", "", "Escolha");
    open(dlg);
    // Both the main Return key and the keypad Enter key are tried.
    QTest::keyClick(&dlg, Qt::Key_Return);
    QTest::keyClick(&dlg, Qt::Key_Enter);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.OpcaoEscolhida, 0);
    dlg.close();
}

TEST_F(FrmOpcoesTest, ShowingAgainResetsTheChoice)
{
    TFrmOpcoes dlg;
    dlg.PreencherOpcoes("UM", "DOIS", "", "Escolha");
    open(dlg);
    QTest::keyClick(&dlg, Qt::Key_F2);
    EXPECT_EQ(dlg.OpcaoEscolhida, 2);
    // Opening the same dialog again clears the 2 chosen a moment earlier.
    open(dlg);
    EXPECT_EQ(dlg.OpcaoEscolhida, 0);
    dlg.close();
}

} // namespace
} // namespace zk

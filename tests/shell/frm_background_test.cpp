// The main window's close request, minimize to the notification area, the
// tray icon and the routes made at the first show.
#include "shell/clickable_panel.h"
#include "shell/frm_background.h"
#include "shell/painted_icon.h"
#include "shell/routes.h"
#include "support/named_rows.h"

#include <QCoreApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

namespace zk::test {
namespace {

// Records each question and each message as "title|text", and answers every question with
// `answer`.
class RecordingDialogs final : public IDialogos
{
public:
    bool Perguntar(QWidget*, const QString& titulo, const QString& texto) override
    {
        asked << titulo + QLatin1Char('|') + texto;
        return answer;
    }
    void Informar(QWidget*, const QString& titulo, const QString& texto) override
    {
        told << titulo + QLatin1Char('|') + texto;
    }
    bool answer = false;
    QStringList asked;
    QStringList told;
};

// Five rounds of processEvents, with no sleeping, so queued show and route events run.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

class MainWindowClose : public ::testing::Test
{
protected:
    // Each test gets a new window with the recording dialogs and five routes, each opening a plain
    // TFrmPai. The exit hook only counts calls, so nothing ends the test process.
    void SetUp() override
    {
        window = std::make_unique<TFrmBackGround>();
        window->setDialogos(&dialogs);
        window->setEncerrar([this] { ++exits; });
        window->setRegistroRotas([](TRouteControl& router) {
            for (const char* key : {routes::SPLASH, routes::SIGNIN, routes::INICIO, routes::MODELOETIQUETA,
                                    routes::IMPRESSAOAUTOMATICADOCUMENTOS})
                router.Add(QString::fromLatin1(key),
                           [](QWidget* owner) -> QWidget* { return new TFrmPai(owner); });
        });
    }
    // The first show opens the splash. A non-empty route is then opened over it and the events
    // settle again.
    void showOn(const std::string& route)
    {
        window->show();
        settle();
        if (!route.empty()) {
            window->Route().Open(QString::fromStdString(route));
            settle();
        }
    }
    // Any count above zero means the window asked to end at least once.
    bool exitRequested() const { return exits > 0; }

    RecordingDialogs dialogs;
    int exits = 0;
    std::unique_ptr<TFrmBackGround> window;
};

TEST_F(MainWindowClose, TheFirstShowRegistersTheRoutesAndOpensTheSplash)
{
    window->show();
    settle();
    ASSERT_TRUE(window->Route().ActiveFrame());
    EXPECT_EQ(window->Route().ActiveFrame()->getRoute(), routes::SPLASH);
    window->hide();
    // If a later show registered the routes again, the router would be reset, and the splash check
    // after it would fail.
    window->show(); // later shows register nothing again
    settle();
    EXPECT_EQ(window->Route().ActiveFrame()->getRoute(), routes::SPLASH);
}

struct CloseCase
{
    std::string name;
    // The route left empty selects the setup in which no frame can open at all.
    std::string route; // "" = no screen shown yet
    bool answer;
    bool asked;
    bool exits;
};
void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.name;
}

class CloseByRoute : public MainWindowClose, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(CloseByRoute, AsksOnlyOutsideTheStartScreensAndEndsOnlyWhenAllowed)
{
    const CloseCase& c = GetParam();
    if (c.route.empty()) {
        // With an empty registration the router has no routes, so the splash has nothing to open
        // and no frame becomes active.
        window->setRegistroRotas({}); // the splash opens on nothing
        window->show();
        settle();
        ASSERT_FALSE(window->Route().ActiveFrame());
    } else {
        showOn(c.route);
    }
    dialogs.answer = c.answer;
    // close() is refused in every row. Ending goes only through the counted hook, and the window
    // stays visible.
    EXPECT_FALSE(window->close()); // the window itself never closes
    EXPECT_EQ(dialogs.asked.size(), c.asked ? 1 : 0);
    if (c.asked) {
        // The title and the text are joined as RecordingDialogs records them.
        EXPECT_EQ(dialogs.asked.value(0), QStringLiteral("Atenção|") + TFrmBackGround::kPerguntaFechar);
    }
    EXPECT_EQ(exitRequested(), c.exits);
    EXPECT_FALSE(window->isHidden());
}

// Start screens, and no screen at all, end without a question. Work screens ask and end only on
// Yes. The answer field matters only when the question is asked.
const CloseCase kClose[] = {
    {"NoScreenYet", "", false, false, true},
    {"Splash", routes::SPLASH, false, false, true},
    {"SignIn", routes::SIGNIN, false, false, true},
    {"FirstUse", routes::INICIO, false, false, true},
    {"LabelModelYes", routes::MODELOETIQUETA, true, true, true},
    {"LabelModelNo", routes::MODELOETIQUETA, false, true, false},
    {"DocumentsYes", routes::IMPRESSAOAUTOMATICADOCUMENTOS, true, true, true},
    {"DocumentsNo", routes::IMPRESSAOAUTOMATICADOCUMENTOS, false, true, false},
};
INSTANTIATE_TEST_SUITE_P(Routes, CloseByRoute, ::testing::ValuesIn(kClose), RowName{});

TEST(CloseQuestion, HasTheProgramsExactText)
{
    // The exact text is compared, including the "\r\n\r\n" between its two sentences.
    EXPECT_EQ(
        TFrmBackGround::kPerguntaFechar,
        QStringLiteral("Se você utiliza impressão automática, minimize o Zelkória Impressão, caso for "
                       "fechado não irá imprimir!\r\n\r\nDeseja realmente fechar o Zelkória Impressão?"));
}

struct MinimizeCase
{
    std::string name;
    std::string route;
    bool tray;   // the desktop has a notification area
    bool toTray; // hidden, icon shown
};
void PrintTo(const MinimizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class MinimizeByRoute : public MainWindowClose, public ::testing::WithParamInterface<MinimizeCase>
{
};

TEST_P(MinimizeByRoute, HidesInTheTrayOnlyOnWorkScreensWithATray)
{
    const MinimizeCase& c = GetParam();
    showOn(c.route);
    // Tray availability is set after the route opens and before the minimize is requested.
    window->setBandejaDisponivel(c.tray);
    window->setWindowState(Qt::WindowMinimized);
    settle();
    // Hidden and the icon shown go together: both are true or both are false in each row.
    EXPECT_EQ(window->isHidden(), c.toTray);
    EXPECT_EQ(window->trayIcon()->isVisible(), c.toTray);
}

// Only the label-model and documents screens go to the tray, and only when a tray exists. Without
// one, the window stays minimized but shown.
const MinimizeCase kMinimize[] = {
    {"Splash", routes::SPLASH, true, false},
    {"SignIn", routes::SIGNIN, true, false},
    {"FirstUse", routes::INICIO, true, false},
    {"LabelModel", routes::MODELOETIQUETA, true, true},
    {"Documents", routes::IMPRESSAOAUTOMATICADOCUMENTOS, true, true},
    {"LabelModelWithoutATray", routes::MODELOETIQUETA, false, false},
};
INSTANTIATE_TEST_SUITE_P(Routes, MinimizeByRoute, ::testing::ValuesIn(kMinimize), RowName{});

TEST_F(MainWindowClose, TrayDoubleClickBringsTheWindowBackMaximizedAndHidesTheIcon)
{
    showOn(routes::MODELOETIQUETA);
    window->setBandejaDisponivel(true);
    window->setWindowState(Qt::WindowMinimized);
    settle();
    ASSERT_TRUE(window->isHidden());
    // Calls the double-click handler directly, since no real tray click can be made.
    window->trayIconDblClick();
    settle();
    EXPECT_FALSE(window->isHidden());
    // The window comes back maximized, not in the state it had before the minimize.
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(window->trayIcon()->isVisible());
}

TEST_F(MainWindowClose, TrayMenuItemEndsWithoutAQuestion)
{
    showOn(routes::IMPRESSAOAUTOMATICADOCUMENTOS);
    // The tray menu holds exactly one action. Triggering it reaches the exit hook without any
    // question, unlike close().
    const QList<QAction*> items = window->popupMenu()->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Fechar Zelkória Impressão"));
    // The tooltip text is spelled without the accent that the menu item has.
    EXPECT_EQ(window->trayIcon()->toolTip(), QStringLiteral("Zelkoria Impressão"));
    items[0]->trigger();
    EXPECT_TRUE(exitRequested());
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(MainWindowClose, ASecondStartShowsTheWindowMaximizedAndSaysItIsOpen)
{
    showOn(routes::MODELOETIQUETA);
    window->setBandejaDisponivel(true);
    window->setWindowState(Qt::WindowMinimized);
    settle();
    ASSERT_TRUE(window->isHidden());
    // Handles another start of the program: the hidden window is shown maximized and the user is
    // told it is open.
    window->AtivarInstancia();
    EXPECT_FALSE(window->isHidden());
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(dialogs.told, QStringList{QStringLiteral("Informação|O Zelkória Impressão já está aberto.")});
    EXPECT_TRUE(window->trayIcon()->isVisible()); // the icon is not touched
}

TEST_F(MainWindowClose, TheMenuArrowsCollapseAndExpandTheMenu)
{
    showOn(routes::MODELOETIQUETA);
    window->ExibirMenuLateral();
    window->svgFecharMenuClick();
    // The menu is 48 pixels wide collapsed and 150 expanded. Only the arrow that does the opposite
    // action is visible.
    EXPECT_EQ(window->pnMenu()->width(), 48);
    EXPECT_TRUE(window->svgFecharMenu()->isHidden());
    EXPECT_FALSE(window->svgAbrirMenu()->isHidden());
    window->svgAbrirMenuClick();
    EXPECT_EQ(window->pnMenu()->width(), 150);
    EXPECT_FALSE(window->svgFecharMenu()->isHidden());
    EXPECT_TRUE(window->svgAbrirMenu()->isHidden());
}

TEST_F(MainWindowClose, TheUpdatePanelIsShownOnRequestAndItsClickRunsTheHook)
{
    int runs = 0;
    window->setAtualizar([&runs] { ++runs; });
    // The update panel is hidden until ExibirAtualizacaoDisponivel(true), and one click runs the
    // hook once.
    EXPECT_TRUE(window->pnAtualizar()->isHidden());
    window->ExibirAtualizacaoDisponivel(true);
    EXPECT_FALSE(window->pnAtualizar()->isHidden());
    window->pnAtualizarClick();
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace zk::test

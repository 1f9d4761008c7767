/*
 * Tests TRouteControl, the router that builds a screen for a route key on its first open, keeps it
 * hidden for reuse, and switches screens later from the event loop. The fixture registers A, B, C
 * and SPLASH, whose factories make RecordingFrame widgets under host; these log every hook and
 * count their builds in created. The helpers open routes and run the event loop until no switch is
 * pending, then read the history, the active route and the one visible screen. Tests compare hook
 * order and those states across open, back, clear, splash and destruction, including hooks that
 * throw.
 */
#include "qt_printers.h"
#include "recording_frame.h"
#include "shell/route_control.h"
#include "support/event_wait.h"

#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace zk {
namespace {

using test::RecordingFrame;

class RouteControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old router goes first, because its destruction writes to log and its screens live
        // under host; the table tests call SetUp again in the middle of a test.
        route.reset();
        log.clear();
        created.clear();
        host = std::make_unique<QWidget>();
        host->resize(800, 600);
        route = std::make_unique<TRouteControl>(host.get());
        for (const char* key : {"A", "B", "C", "SPLASH"}) {
            const QString name = QString::fromLatin1(key);
            // The name is captured by value, since the loop's string is gone by the time the
            // factory runs.
            route->Add(QStringLiteral("ROUTE/") + name, [this, name](QWidget* owner) -> QWidget* {
                ++created[name];
                return new RecordingFrame(owner, name, &log);
            });
        }
    }

    // Runs the event loop until every pending switch has run.
    void settle()
    {
        ASSERT_TRUE(test::serveEventsUntil([this] { return !route->SwitchPending(); }));
    }
    // Runs the event loop until ms have passed and every timer due by then
    // (the splash's half second) has run.
    static void serveFor(int ms)
    {
        bool passed = false;
        // PreciseTimer keeps the wait close to ms, so that a due timer such as the splash's has
        // run by then.
        QTimer::singleShot(ms, Qt::PreciseTimer, [&passed] { passed = true; });
        ASSERT_TRUE(test::serveEventsUntil([&passed] { return passed; }));
    }

    void openAll(const QStringList& keys)
    {
        for (const QString& k : keys) {
            route->Open(QStringLiteral("ROUTE/") + k);
            settle();
        }
    }

    QStringList history() const
    {
        QStringList keys;
        for (const QString& k : route->History())
            keys << k.mid(6);
        return keys;
    }

    QString active() const
    {
        return route->ActiveFrame() ? route->ActiveFrame()->getRoute().mid(6) : QString();
    }

    QWidget* visibleFrame() const
    {
        // The result is the one direct child of host that is not hidden, or nullptr when none or
        // more than one is not hidden, so two screens shown at once fail the check.
        QWidget* shown = nullptr;
        int count = 0;
        for (auto* f : host->findChildren<RecordingFrame*>(Qt::FindDirectChildrenOnly))
            if (!f->isHidden()) {
                shown = f;
                ++count;
            }
        return count == 1 ? shown : nullptr;
    }

    // Declared first so that they outlive the router, whose destruction
    // still writes to the log.
    QStringList log;
    QMap<QString, int> created;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<TRouteControl> route;
};

TEST_F(RouteControlTest, BlankOrUnknownKeysChangeNothing)
{
    openAll({"A"});
    log.clear();
    for (const QString& key :
         {QString(), QStringLiteral("   "), QStringLiteral("\t\r\n"), QStringLiteral("ROUTE/X"),
          QStringLiteral("route/b"), QStringLiteral(" ROUTE/B")}) {
        // None of these keys matches: blank keys, a key in the wrong case and one with a leading
        // space are not trimmed or folded.
        route->Open(key, TRouteParams::New());
        EXPECT_FALSE(route->SwitchPending()) << key.toStdString();
    }
    settle();
    EXPECT_EQ(active(), "A");
    EXPECT_EQ(history(), QStringList({"A"}));
    EXPECT_TRUE(log.isEmpty()) << log.join('|').toStdString();
    EXPECT_EQ(created.value("B"), 0);
}

TEST_F(RouteControlTest, FirstOpenBuildsTheScreenAndReopenReusesIt)
{
    auto params = TRouteParams::New();
    params->AddPair("acao", "escolha_etiqueta");
    route->Open("ROUTE/A", params);
    // SetParams and LoadLayout run inside Open, while OnEnter waits for the switch.
    EXPECT_EQ(log, QStringList({R"(A.SetParams {"acao":"escolha_etiqueta"})", "A.LoadLayout"}));
    // The switch has not happened when Open returns.
    EXPECT_EQ(route->ActiveFrame(), nullptr);
    settle();
    EXPECT_EQ(active(), "A");
    EXPECT_EQ(log.last(), "A.OnEnter");

    openAll({"B"});
    log.clear();
    auto again = TRouteParams::New();
    again->AddPair("acao", "adicionar_produto").AddPair("qtde_produto", 3);
    route->Open("ROUTE/A", again);
    EXPECT_EQ(active(), "B");
    settle();
    const QString json = R"({"acao":"adicionar_produto","qtde_produto":3})";
    // Parameters on a reopen go first to SetOnReturn and then to SetParams. The layout follows,
    // then the old screen's exit and the new one's entry.
    EXPECT_EQ(log, QStringList({"A.SetOnReturn " + json, "A.SetParams " + json, "A.LoadLayout", "B.OnExit",
                                "A.OnEnter"}));
    // The screen reopened is the same one: it was built once.
    EXPECT_EQ(created.value("A"), 1);

    // Without parameters a reopen only lays out and switches.
    openAll({"B"});
    log.clear();
    openAll({"A"});
    EXPECT_EQ(log, QStringList({"A.LoadLayout", "B.OnExit", "A.OnEnter"}));
}

TEST_F(RouteControlTest, ActiveRouteOnlyReceivesItsParameters)
{
    openAll({"A", "B"});
    log.clear();
    // Opening the route already active queues nothing and, without parameters, calls no hook.
    route->Open("ROUTE/B");
    EXPECT_FALSE(route->SwitchPending());
    EXPECT_TRUE(log.isEmpty());

    auto params = TRouteParams::New();
    params->AddPair("k", "v");
    route->Open("ROUTE/B", params);
    EXPECT_FALSE(route->SwitchPending());
    EXPECT_EQ(log, QStringList({R"(B.SetParams {"k":"v"})"}));
    EXPECT_EQ(history(), QStringList({"A", "B"}));
}

TEST_F(RouteControlTest, SwitchHidesTheOldScreenAndKeepsIt)
{
    openAll({"A"});
    auto* a = qobject_cast<RecordingFrame*>(route->ActiveFrame()->getReference());
    a->typed = 42;
    openAll({"B"});
    EXPECT_TRUE(a->isHidden());
    EXPECT_EQ(visibleFrame(), route->ActiveFrame()->getReference());
    openAll({"A"});
    EXPECT_EQ(route->ActiveFrame()->getReference(), a);
    EXPECT_EQ(a->typed, 42);
    EXPECT_EQ(visibleFrame(), a);
    // The screen it comes back to fills the whole host.
    EXPECT_EQ(a->geometry(), host->rect());
}

TEST_F(RouteControlTest, ActiveScreenFollowsTheHostSize)
{
    host->show();
    openAll({"A"});
    host->resize(1024, 700);
    EXPECT_EQ(route->ActiveFrame()->getReference()->size(), QSize(1024, 700));
}

struct HistoryCase
{
    QStringList opens;
    QStringList history;
};

TEST_F(RouteControlTest, HistoryAppendsOnlyANewKey)
{
    // A key is appended unless it equals the newest entry, so A,B,A keeps both A entries but A,A
    // keeps one.
    const HistoryCase cases[] = {
        {{"A", "B", "A"}, {"A", "B", "A"}},
        {{"A", "A"}, {"A"}},
        {{"A", "B", "B", "C"}, {"A", "B", "C"}},
    };
    for (const auto& c : cases) {
        SetUp();
        openAll(c.opens);
        EXPECT_EQ(history(), c.history) << c.opens.join(',').toStdString();
    }
}

struct BackCase
{
    QStringList opens;
    QString key;
    QStringList history;
    QString active;
};

TEST_F(RouteControlTest, BackTable)
{
    // An empty key drops the newest entry, and a key goes back to its latest entry, dropping what
    // came after it. An unknown key, the current key or a single entry changes nothing, and Back
    // returns false in every row.
    const BackCase cases[] = {
        {{"A", "B", "C"}, "", {"A", "B"}, "B"},
        {{"A", "B", "C"}, "ROUTE/A", {"A"}, "A"},
        {{"A", "B", "C"}, "ROUTE/X", {"A", "B", "C"}, "C"},
        {{"A", "B", "C"}, "ROUTE/C", {"A", "B", "C"}, "C"},
        {{"A", "B", "A", "C"}, "ROUTE/A", {"A", "B", "A"}, "A"},
        {{"A"}, "", {"A"}, "A"},
        {{"A"}, "ROUTE/A", {"A"}, "A"},
    };
    for (const auto& c : cases) {
        SetUp();
        openAll(c.opens);
        EXPECT_FALSE(route->Back(c.key));
        settle();
        const std::string label = c.opens.join(',').toStdString() + " back " + c.key.toStdString();
        EXPECT_EQ(history(), c.history) << label;
        EXPECT_EQ(active(), c.active) << label;
        EXPECT_NE(visibleFrame(), nullptr) << label;
    }
}

TEST_F(RouteControlTest, BackHandsParametersToTheTarget)
{
    openAll({"A", "B"});
    log.clear();
    auto params = TRouteParams::New();
    params->AddPair("pro_idpk", "7");
    route->Back("ROUTE/A", params);
    settle();
    // Going back with parameters calls the same hooks, in the same order, as reopening with them.
    EXPECT_EQ(log, QStringList({R"(A.SetOnReturn {"pro_idpk":"7"})", R"(A.SetParams {"pro_idpk":"7"})",
                                "A.LoadLayout", "B.OnExit", "A.OnEnter"}));
}

TEST_F(RouteControlTest, SameRouteOpenedTwiceBeforeTheSwitchStaysShown)
{
    openAll({"A"});
    log.clear();
    route->Open("ROUTE/B");
    route->Open("ROUTE/B");
    settle();
    EXPECT_EQ(active(), "B");
    EXPECT_EQ(visibleFrame(), route->ActiveFrame()->getReference());
    // The second open of B during the pending switch adds no second exit or entry.
    EXPECT_EQ(log.count("A.OnExit"), 1);
    EXPECT_EQ(log.count("B.OnEnter"), 1);
    EXPECT_EQ(history(), QStringList({"A", "B"}));
}

TEST_F(RouteControlTest, ReturningToTheActiveRouteWhileASwitchIsPendingEndsThere)
{
    openAll({"A"});
    route->Open("ROUTE/B");
    route->Open("ROUTE/A");
    settle();
    EXPECT_EQ(active(), "A");
    EXPECT_EQ(visibleFrame(), route->ActiveFrame()->getReference());
    // The pending switch to B still left its entry before the return to A.
    EXPECT_EQ(history(), QStringList({"A", "B", "A"}));
}

// Open puts each screen in front at once: with two switches pending, the
// one in front is the last one's target, and opening it again only hands it
// its parameters.
TEST_F(RouteControlTest, WithTwoSwitchesPendingTheScreenInFrontIsTheLastOnesTarget)
{
    openAll({"A"});
    route->Open("ROUTE/B");
    route->Open("ROUTE/C");
    ASSERT_TRUE(route->SwitchPending());
    ASSERT_NE(route->VisibleFrame(), nullptr);
    EXPECT_EQ(route->VisibleFrame()->getRoute(), "ROUTE/C");
    log.clear();
    auto params = TRouteParams::New();
    params->AddPair("k", "v");
    route->Open("ROUTE/C", params);
    EXPECT_EQ(log, QStringList({R"(C.SetParams {"k":"v"})"}));
    settle();
    EXPECT_EQ(active(), "C");
    EXPECT_EQ(history(), QStringList({"A", "B", "C"}));
}

TEST_F(RouteControlTest, AnEffectOnlyDelaysAndKeepsTheOrder)
{
    openAll({"A"});
    // The effect holds this switch back, and the plain switch to C is queued after it.
    route->Open("ROUTE/B", nullptr, etRightToLeft);
    route->Open("ROUTE/C");
    // The later switch, due at once, waits for the earlier, delayed one: it
    // has not run once what was queued so far has.
    ASSERT_TRUE(test::servePostedEvents());
    EXPECT_EQ(active(), "A");
    settle();
    EXPECT_EQ(active(), "C");
    EXPECT_EQ(history(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(visibleFrame(), route->ActiveFrame()->getReference());
}

TEST_F(RouteControlTest, FailingSetParamsReachesTheCallerWithoutASwitch)
{
    openAll({"A"});
    auto* frameA = qobject_cast<RecordingFrame*>(route->ActiveFrame()->getReference());
    openAll({"B"});
    frameA->throwInSetParams = true;
    auto params = TRouteParams::New();
    params->AddPair("x", 1);
    // The exception from SetParams leaves Open before any switch is queued, so B stays active.
    EXPECT_THROW(route->Open("ROUTE/A", params), std::runtime_error);
    EXPECT_FALSE(route->SwitchPending());
    settle();
    EXPECT_EQ(active(), "B");
}

TEST_F(RouteControlTest, FailingEnterStopsItsSwitchQuietly)
{
    openAll({"A"});
    route->Open("ROUTE/B");
    // B was the last screen built, so this makes B's entry handler throw.
    qobject_cast<RecordingFrame*>(host->findChildren<RecordingFrame*>().last())->throwInEnter = true;
    settle();
    // The switch stopped at the enter handler: the route is active but was
    // not appended to the history.
    EXPECT_EQ(active(), "B");
    EXPECT_EQ(history(), QStringList({"A"}));
}

TEST_F(RouteControlTest, FailingExitStillHandsOverToTheScreenShown)
{
    openAll({"A"});
    qobject_cast<RecordingFrame*>(route->ActiveFrame()->getReference())->throwInExit = true;
    log.clear();
    route->Open("ROUTE/B");
    settle();
    // Open put B in front: the router names it, and B had its entry.
    EXPECT_EQ(active(), "B");
    EXPECT_EQ(visibleFrame(), route->ActiveFrame()->getReference());
    // A's failing exit does not stop B's entry or its history entry.
    EXPECT_EQ(log, QStringList({"B.LoadLayout", "A.OnExit", "B.OnEnter"}));
    EXPECT_EQ(history(), QStringList({"A", "B"}));
}

TEST_F(RouteControlTest, DisabledEventsSkipParametersAndHandlers)
{
    openAll({"A", "B"});
    auto* b = qobject_cast<RecordingFrame*>(route->ActiveFrame()->getReference());
    openAll({"A"});
    // With events disabled, SetParams and OnEnter are skipped, while SetOnReturn, the layout and
    // the old screen's exit still run, and the state stays as set.
    b->setFrameState(TFrEventsState::fsDisabledEvents);
    log.clear();
    auto params = TRouteParams::New();
    params->AddPair("k", "v");
    route->Open("ROUTE/B", params);
    settle();
    EXPECT_EQ(log, QStringList({R"(B.SetOnReturn {"k":"v"})", "B.LoadLayout", "A.OnExit"}));
    EXPECT_EQ(b->FrameState(), TFrEventsState::fsDisabledEvents);

    openAll({"A"});
    // The auto-return state lets the next open run normally and sets the state back to enabled.
    b->setFrameState(TFrEventsState::fsDisabledEventsWithAutoReturn);
    openAll({"B"});
    EXPECT_EQ(b->FrameState(), TFrEventsState::fsEnabledEvents);
}

TEST_F(RouteControlTest, SplashLeavesTheHistoryHalfASecondLater)
{
    route->OpenSplash("ROUTE/SPLASH");
    settle();
    EXPECT_EQ(history(), QStringList({"SPLASH"}));
    // The splash leaves the history by itself but stays on screen as the active route.
    EXPECT_TRUE(test::serveEventsUntil([this] { return route->History().isEmpty(); }));
    EXPECT_EQ(active(), "SPLASH");

    // With a history, a second splash does nothing.
    openAll({"A"});
    route->OpenSplash("ROUTE/SPLASH");
    // OpenSplash does nothing once the history has entries.
    EXPECT_FALSE(route->SwitchPending());
}

TEST_F(RouteControlTest, SplashStaysWhenAnotherRouteCameWithinHalfASecond)
{
    route->OpenSplash("ROUTE/SPLASH");
    settle();
    openAll({"A"});
    // 700 ms is past the splash's half second, yet the splash keeps its entry because A came
    // before that.
    serveFor(700);
    EXPECT_EQ(history(), QStringList({"SPLASH", "A"}));
    // Back never returns to the splash once it left the history, but here it stayed.
    route->Back();
    settle();
    EXPECT_EQ(active(), "SPLASH");
}

TEST_F(RouteControlTest, ClearDropsTheScreenAndTheNextOpenBuildsANewOne)
{
    openAll({"A"});
    const QPointer<QWidget> a = route->ActiveFrame()->getReference();
    openAll({"B", "A", "B"});
    log.clear();
    auto params = TRouteParams::New();
    params->AddPair("k", "v");
    // Clearing a route that is not active hands it the parameters and its exit, keeps the history
    // as it was, and schedules its widget for deletion.
    route->Clear("ROUTE/A", params, false);
    EXPECT_EQ(log, QStringList({R"(A.SetParams {"k":"v"})", "A.OnExit"}));
    EXPECT_EQ(history(), QStringList({"B", "A", "B"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Once deferred deletes have run, the QPointer shows the old screen is gone.
    EXPECT_TRUE(a.isNull());
    openAll({"A"});
    EXPECT_EQ(created.value("A"), 2);
}

TEST_F(RouteControlTest, ClearOfTheActiveRouteNeedsForce)
{
    openAll({"A", "B"});
    // Without force, the active route is kept with its screen.
    route->Clear("ROUTE/B", nullptr, false);
    EXPECT_EQ(active(), "B");
    EXPECT_NE(route->ActiveFrame()->getReference(), nullptr);
    // With force, the active route is dropped from the router and from its history entry.
    route->Clear("ROUTE/B", nullptr, true);
    EXPECT_EQ(route->ActiveFrame(), nullptr);
    EXPECT_EQ(history(), QStringList({"A"}));
    // Opening the cleared route builds it again.
    openAll({"B"});
    EXPECT_EQ(created.value("B"), 2);
    EXPECT_EQ(active(), "B");
}

TEST_F(RouteControlTest, ClearOfARouteOutsideTheHistoryDoesNothing)
{
    route->OpenSplash("ROUTE/SPLASH");
    settle();
    ASSERT_TRUE(test::serveEventsUntil([this] { return route->History().isEmpty(); }));
    // The splash is still shown but has no history entry.
    for (const bool force : {false, true}) {
        // The splash has no history entry, so neither force value clears it.
        route->Clear("ROUTE/SPLASH", nullptr, force);
        EXPECT_EQ(active(), "SPLASH");
        EXPECT_NE(route->ActiveFrame()->getReference(), nullptr);
    }
    route->Clear("ROUTE/A", nullptr, true);
    // An unknown key and a blank key do nothing, and A is never built.
    route->Clear("  ", nullptr, true);
    EXPECT_EQ(created.value("A"), 0);
}

TEST_F(RouteControlTest, DestroyCallsExitPerHistoryEntryOldestFirst)
{
    openAll({"A", "B", "C"});
    log.clear();
    route.reset();
    // Destroying the router calls OnExit once for each history entry, in order from oldest to
    // newest.
    EXPECT_EQ(log, QStringList({"A.OnExit", "B.OnExit", "C.OnExit"}));
}

TEST_F(RouteControlTest, DestroyAlsoExitsAnActiveScreenNoLongerNewest)
{
    route->OpenSplash("ROUTE/SPLASH");
    settle();
    ASSERT_TRUE(test::serveEventsUntil([this] { return route->History().isEmpty(); }));
    log.clear();
    route.reset();
    // The splash has no history entry left but is still the active screen, so it too gets its
    // exit.
    EXPECT_EQ(log, QStringList({"SPLASH.OnExit"}));
}

} // namespace
} // namespace zk

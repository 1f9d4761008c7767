#pragma once
// The router: maps route keys to screens shown in one host widget, builds a
// screen the first time its route is opened and keeps it, hands it its
// parameters, switches the visible screen and keeps a history for going back.
// Main thread only.
#include "shell/route_object.h"
#include "shell/route_params.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <vector>

namespace zk {

// Anything but etNone only delays the switch (no animation is drawn).
enum TREffectType
{
    etNone = 0,
    etRightToLeft = 1,
    etBottomToTop = 2,
    etCenterToSides = 3,
    etLeftToRight = 4
};

class TRouteControl : public QObject
{
    Q_OBJECT
public:
    explicit TRouteControl(QWidget* host);
    ~TRouteControl() override;

    // Registers a route whose screen factory builds it with an owner.
    void Add(const QString& route, FrameFactory classType);
    template <class Frame> void Add(const QString& route)
    {
        Add(route, [](QWidget* owner) -> QWidget* { return new Frame(owner); });
    }
    // Appends a ready record (nothing when null).
    void Add(IRouteObject route);

    // Shows a route. The screen's hooks (SetOnReturn, SetParams, LoadLayout)
    // run before Open returns and their exceptions reach the caller; the
    // switch itself (exit of the old screen, enter of the new one) runs on
    // the main thread's event loop after Open has returned.
    void Open(const QString& route, const IRouteParams& params = nullptr, TREffectType effectType = etNone);
    // The first Open of the run; the splash leaves the history half a second
    // later when nothing else was opened meanwhile.
    void OpenSplash(const QString& route, const IRouteParams& params = nullptr);
    // Goes back in the history: to the newest entry with key route, or to the
    // previous entry when route is blank. Always false.
    bool Back(const QString& route = QString(), const IRouteParams& params = nullptr);
    // Drops a route's screen; the next Open builds a new one.
    void Clear(const QString& route, const IRouteParams& params, bool forceClose);

    // The route shown now; null before the first switch.
    IRouteObject ActiveFrame() const { return active_; }
    // The route the user sees: Open puts its screen in front at once, so
    // while a switch is pending this is its target, not ActiveFrame.
    IRouteObject VisibleFrame() const { return pending_.empty() ? active_ : pending_.back().route; }
    // Keys of the history, oldest first.
    QStringList History() const;
    // True while a switch asked for by Open has not run yet.
    bool SwitchPending() const { return !pending_.empty(); }
    QWidget* Host() const { return host_.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct PendingSwitch
    {
        IRouteObject route;
        bool runEvents = true;
        QDeadlineTimer due;
    };

    IRouteObject find(const QString& route) const;
    void armTimer();
    void runDueSwitches();
    void runSwitch(const PendingSwitch& s);

    QPointer<QWidget> host_;
    std::vector<IRouteObject> list_;
    std::vector<IRouteObject> listBack_;
    IRouteObject active_;
    // Switches asked for and not yet run, oldest first; they run in this
    // order even when an earlier one waits longer for its effect.
    std::deque<PendingSwitch> pending_;
    QTimer switchTimer_;
};

} // namespace zk

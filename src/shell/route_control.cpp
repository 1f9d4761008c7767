#include "shell/route_control.h"

#include "core/base/errorsink.h"
#include "shell/frm_pai.h"

#include <QEvent>

namespace zk {
namespace {

// Blank means nothing left once characters with codes up to 32 are removed
// from both ends.
bool isBlank(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() > 32)
            return false;
    return true;
}

TFrmPai* asPai(QWidget* w)
{
    return qobject_cast<TFrmPai*>(w);
}

// A screen that is not a TFrmPai always gets its events.
bool eventsEnabled(QWidget* w)
{
    TFrmPai* pai = asPai(w);
    return !pai || pai->FrameState() == TFrEventsState::fsEnabledEvents;
}

void callExit(QWidget* w)
{
    if (TFrmPai* pai = asPai(w))
        pai->OnExit();
}

void callEnter(QWidget* w)
{
    if (TFrmPai* pai = asPai(w))
        pai->OnEnter();
}

} // namespace

TRouteControl::TRouteControl(QWidget* host) : QObject(nullptr), host_(host)
{
    switchTimer_.setSingleShot(true);
    switchTimer_.setTimerType(Qt::PreciseTimer);
    connect(&switchTimer_, &QTimer::timeout, this, &TRouteControl::runDueSwitches);
    if (host_)
        host_->installEventFilter(this);
}

TRouteControl::~TRouteControl()
{
    switchTimer_.stop();
    pending_.clear();
    // Exit handlers run here for the screens still in the history; a failing
    // one must not stop the others nor escape a destructor.
    auto safeExit = [](QWidget* w) {
        if (!w)
            return;
        try {
            callExit(w);
        } catch (...) {
        }
    };
    if (active_) {
        QWidget* activeFrame = active_->getReference();
        QWidget* newest = listBack_.empty() ? nullptr : listBack_.back()->getReference();
        if (activeFrame != newest)
            safeExit(activeFrame);
    }
    list_.clear();
    for (const auto& entry : listBack_)
        safeExit(entry->getReference());
    listBack_.clear();
    active_.reset();
    if (host_)
        host_->removeEventFilter(this);
}

void TRouteControl::Add(const QString& route, FrameFactory classType)
{
    auto r = TRouteObject::New();
    r->setRoute(route).setClassType(std::move(classType));
    list_.push_back(std::move(r));
}

void TRouteControl::Add(IRouteObject route)
{
    if (route)
        list_.push_back(std::move(route));
}

IRouteObject TRouteControl::find(const QString& route) const
{
    for (const auto& r : list_)
        if (r->getRoute() == route)
            return r;
    return nullptr;
}

QStringList TRouteControl::History() const
{
    QStringList keys;
    for (const auto& r : listBack_)
        keys << r->getRoute();
    return keys;
}

void TRouteControl::Open(const QString& route, const IRouteParams& params, TREffectType effectType)
{
    if (isBlank(route))
        return;

    // The screen the user will see once the pending switches have run.
    const IRouteObject current = VisibleFrame();
    if (current && current->getRoute() == route) {
        QWidget* frame = current->getReference();
        if (params && frame && asPai(frame) && eventsEnabled(frame))
            asPai(frame)->SetParams(params->Obj());
        return;
    }

    const IRouteObject r = find(route);
    if (!r || !host_)
        return;

    bool runEvents = !r->getMainForm();
    QWidget* frame = r->getReference();
    if (!frame) {
        if (!r->getClassType())
            return;
        frame = r->getClassType()(r->getOwner() ? r->getOwner() : host_.data());
        if (!frame)
            return;
        frame->hide();
        runEvents = true;
        r->setReference(frame);
    } else if (params && asPai(frame)) {
        asPai(frame)->SetOnReturn(params->Obj());
    }

    if (params && runEvents && asPai(frame) && eventsEnabled(frame))
        asPai(frame)->SetParams(params->Obj());
    if (runEvents && asPai(frame))
        asPai(frame)->LoadLayout();

    if (frame->parentWidget() != host_)
        frame->setParent(host_);
    frame->resize(host_->size());
    frame->show();
    frame->raise();

    QDeadlineTimer due(effectType == etNone ? 0 : 450, Qt::PreciseTimer);
    // Keep the switches in the order they were asked for.
    if (!pending_.empty() && pending_.back().due.deadlineNSecs() > due.deadlineNSecs())
        due = pending_.back().due;
    pending_.push_back({r, runEvents, due});
    armTimer();
}

void TRouteControl::armTimer()
{
    if (pending_.empty()) {
        switchTimer_.stop();
        return;
    }
    switchTimer_.start(static_cast<int>(pending_.front().due.remainingTime()));
}

void TRouteControl::runDueSwitches()
{
    while (!pending_.empty() && pending_.front().due.hasExpired()) {
        const PendingSwitch s = pending_.front();
        pending_.pop_front();
        // A failing enter handler stops only its own switch (after it made
        // its screen the active one).
        try {
            runSwitch(s);
        } catch (...) {
        }
    }
    armTimer();
}

void TRouteControl::runSwitch(const PendingSwitch& s)
{
    const IRouteObject& r = s.route;
    QWidget* frame = r->getReference();
    if (!frame || !host_)
        return; // cleared after Open

    frame->setGeometry(host_->rect());
    if (active_ != r) {
        if (active_) {
            QWidget* old = active_->getReference();
            // Open has already put the new screen in front: a failing exit
            // handler that stopped the switch here would leave the router
            // naming the old screen while the user sees the new one (and the
            // window would ask, or not, by the wrong screen). The failure is
            // logged and the switch goes on.
            if (!active_->getMainForm() && old && eventsEnabled(old)) {
                try {
                    callExit(old);
                } catch (...) {
                    RegistrarExcecaoAtual(QStringLiteral("TRouteControl.OnExit"));
                }
            }
            if (old && old != frame)
                old->hide();
        }
        active_ = r;
        // An earlier switch may have hidden this screen after its Open showed it.
        frame->show();
        frame->raise();
        if (s.runEvents && eventsEnabled(frame))
            callEnter(frame);
    } else {
        // The same screen asked twice: it stays shown, without a second exit
        // and enter.
        frame->show();
        frame->raise();
    }
    if (TFrmPai* pai = asPai(frame);
        pai && pai->FrameState() == TFrEventsState::fsDisabledEventsWithAutoReturn)
        pai->setFrameState(TFrEventsState::fsEnabledEvents);
    if (listBack_.empty() || listBack_.back()->getRoute() != r->getRoute())
        listBack_.push_back(r);
}

void TRouteControl::OpenSplash(const QString& route, const IRouteParams& params)
{
    if (!listBack_.empty())
        return;
    Open(route, params, etNone);
    QTimer::singleShot(500, this, [this] {
        if (listBack_.size() == 1)
            listBack_.clear();
    });
}

bool TRouteControl::Back(const QString& route, const IRouteParams& params)
{
    if (listBack_.size() < 2)
        return false;
    if (!isBlank(route)) {
        for (auto i = listBack_.size(); i-- > 0;) {
            if (listBack_[i]->getRoute() == route) {
                listBack_.erase(listBack_.begin() + static_cast<std::ptrdiff_t>(i) + 1, listBack_.end());
                Open(route, params, etNone);
                return false;
            }
        }
        return false;
    }
    const QString target = listBack_[listBack_.size() - 2]->getRoute();
    listBack_.pop_back();
    Open(target, params, etNone);
    return false;
}

void TRouteControl::Clear(const QString& route, const IRouteParams& params, bool forceClose)
{
    if (isBlank(route))
        return;
    const bool isActive = active_ && active_->getRoute() == route;
    if (isActive && !forceClose)
        return;
    for (auto it = listBack_.begin(); it != listBack_.end(); ++it) {
        if ((*it)->getRoute() != route)
            continue;
        const IRouteObject r = *it;
        QWidget* frame = r->getReference();
        if (!frame)
            return;
        if (TFrmPai* pai = asPai(frame)) {
            if (params)
                pai->SetParams(params->Obj());
            pai->OnExit();
        }
        frame->hide();
        r->setReference(nullptr);
        // Deferred: Clear may be called from one of the screen's own handlers.
        frame->deleteLater();
        listBack_.erase(it);
        if (isActive)
            active_.reset();
        return;
    }
}

bool TRouteControl::eventFilter(QObject* watched, QEvent* event)
{
    // Keeps the active screen filling the host.
    if (watched == host_ && event->type() == QEvent::Resize && active_) {
        if (QWidget* frame = active_->getReference())
            frame->setGeometry(host_->rect());
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zk

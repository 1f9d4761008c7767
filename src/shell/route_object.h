#pragma once
// One registered route: its key, how to build its screen, and the screen once
// built (kept for the rest of the run).
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace zk {

class TRouteObject;
using IRouteObject = std::shared_ptr<TRouteObject>;

// Builds a route's screen with the given owner (its parent widget).
using FrameFactory = std::function<QWidget*(QWidget* owner)>;

class TRouteObject
{
public:
    static IRouteObject New();

    // A route marked as main form runs without the screen's events.
    TRouteObject& setMainForm(bool value);
    bool getMainForm() const { return mainForm_; }
    // An empty alias makes it equal to the key.
    TRouteObject& setRoute(const QString& value, const QString& alias = QString());
    const QString& getRoute() const { return route_; }
    const QString& getAlias() const { return alias_; }
    TRouteObject& setClassType(FrameFactory value);
    const FrameFactory& getClassType() const { return classType_; }
    TRouteObject& setReference(QWidget* value);
    // The screen, or null before the route was first opened (or once the
    // screen is gone).
    QWidget* getReference() const { return reference_.data(); }
    // Owner of the screen; null means the router's host.
    TRouteObject& setOwner(QWidget* value);
    QWidget* getOwner() const { return owner_.data(); }

private:
    bool mainForm_ = false;
    QString route_;
    QString alias_;
    FrameFactory classType_;
    QPointer<QWidget> reference_;
    QPointer<QWidget> owner_;
};

} // namespace zk

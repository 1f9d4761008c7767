/*
 * Each setter returns the record itself, so a route can be set up in one chained expression. The
 * screen and owner are held by QPointer, so they read null once their widget is deleted.
 */
#include "shell/route_object.h"

namespace zk {

IRouteObject TRouteObject::New()
{
    return std::make_shared<TRouteObject>();
}

TRouteObject& TRouteObject::setMainForm(bool value)
{
    mainForm_ = value;
    return *this;
}

TRouteObject& TRouteObject::setRoute(const QString& value, const QString& alias)
{
    route_ = value;
    // setRoute("A") gives alias "A"; setRoute("A", "B") gives alias "B".
    alias_ = alias.isEmpty() ? value : alias;
    return *this;
}

TRouteObject& TRouteObject::setClassType(FrameFactory value)
{
    classType_ = std::move(value);
    return *this;
}

TRouteObject& TRouteObject::setReference(QWidget* value)
{
    reference_ = value;
    return *this;
}

TRouteObject& TRouteObject::setOwner(QWidget* value)
{
    owner_ = value;
    return *this;
}

} // namespace zk

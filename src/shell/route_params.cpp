/*
 * Builds the JSON object of a screen's parameters. Every AddPair turns its value into JSON and
 * goes through put, which keeps the first value stored under a key. SetObj and routeParams accept
 * only JSON objects.
 */
#include "shell/route_params.h"

#include <stdexcept>

namespace zk {

IRouteParams TRouteParams::New()
{
    return std::make_shared<TRouteParams>();
}

TRouteParams& TRouteParams::SetObj(Json value)
{
    // The check comes before the assignment, so a rejected value leaves the current object
    // unchanged.
    if (!value.is_object())
        throw std::invalid_argument("route parameters must be a JSON object");
    obj_ = std::move(value);
    return *this;
}

IRouteParams routeParams(const std::optional<Json>& params)
{
    if (!params)
        return nullptr;
    IRouteParams p = TRouteParams::New();
    p->SetObj(*params);
    return p;
}

TRouteParams& TRouteParams::put(const QString& key, Json value)
{
    const std::string k = key.toStdString();
    // AddPair("id", 1) followed by AddPair("id", 2) leaves id equal to 1.
    if (!obj_.contains(k))
        obj_[k] = std::move(value);
    return *this;
}

TRouteParams& TRouteParams::AddPair(const QString& key, const QString& value)
{
    return put(key, value.toStdString());
}

TRouteParams& TRouteParams::AddPair(const QString& key, const char* value)
{
    // A null text pointer is stored as an empty string, not skipped.
    return put(key, std::string(value ? value : ""));
}

TRouteParams& TRouteParams::AddPair(const QString& key, int value)
{
    return put(key, value);
}

TRouteParams& TRouteParams::AddPair(const QString& key, double value)
{
    return put(key, value);
}

TRouteParams& TRouteParams::AddPair(const QString& key, bool value)
{
    return put(key, value);
}

TRouteParams& TRouteParams::AddPair(const QString& key, const QDate& value)
{
    // Day and month are zero-padded to two digits and the year has four.
    return put(key, value.toString(QStringLiteral("dd/MM/yyyy")).toStdString());
}

TRouteParams& TRouteParams::AddPair(const QString& key, const QDateTime& value)
{
    return put(key, value.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toStdString());
}

TRouteParams& TRouteParams::AddPair(const QString& key, const Json* value)
{
    // A null pointer returns the parameters unchanged, with no key added.
    if (!value)
        return *this;
    return put(key, *value);
}

} // namespace zk

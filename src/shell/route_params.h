#pragma once
// Navigation parameters handed to a screen: one JSON object built pair by pair.
#include "core/base/json.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

namespace zk {

class TRouteParams;
using IRouteParams = std::shared_ptr<TRouteParams>;

class TRouteParams
{
public:
    // Empty parameters (an empty JSON object).
    static IRouteParams New();

    const Json& Obj() const { return obj_; }

    // Replaces the object. Throws std::invalid_argument for anything but a
    // JSON object.
    TRouteParams& SetObj(Json value);

    // Each AddPair appends a pair. An object holds one value per key: adding a
    // key that is already there keeps the first value, the one a reader of
    // the pairs would find first.
    TRouteParams& AddPair(const QString& key, const QString& value);
    TRouteParams& AddPair(const QString& key, const char* value);
    TRouteParams& AddPair(const QString& key, int value);
    TRouteParams& AddPair(const QString& key, double value);
    TRouteParams& AddPair(const QString& key, bool value);
    // Dates as text in the regional short form ("dd/MM/yyyy").
    TRouteParams& AddPair(const QString& key, const QDate& value);
    // Date and time as text ("dd/MM/yyyy HH:mm:ss").
    TRouteParams& AddPair(const QString& key, const QDateTime& value);
    // A copy of value; null adds nothing.
    TRouteParams& AddPair(const QString& key, const Json* value);

private:
    TRouteParams& put(const QString& key, Json value);

    Json obj_ = Json::object();
};

// Parameters from what a caller of the screen services hands over: none
// stays none (null), as a screen tells no parameters from an empty object.
// Throws std::invalid_argument for anything but a JSON object.
IRouteParams routeParams(const std::optional<Json>& params);

} // namespace zk

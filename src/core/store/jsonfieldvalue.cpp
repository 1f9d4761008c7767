#include "core/store/jsonfieldvalue.h"

#include "core/store/statement.h"
#include "core/store/storeddates.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace zk {

namespace {

bool wholeNumberFromText(std::string_view s, std::int64_t& out)
{
    if (s.empty())
        return false;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (*first == '+')
        ++first;
    auto [ptr, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && ptr == last;
}

// JSON number syntax: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool jsonNumberSyntax(std::string_view s)
{
    size_t i = 0;
    const size_t n = s.size();
    if (i < n && s[i] == '-')
        ++i;
    if (i >= n)
        return false;
    if (s[i] == '0') {
        ++i;
    } else if (s[i] >= '1' && s[i] <= '9') {
        while (i < n && s[i] >= '0' && s[i] <= '9')
            ++i;
    } else {
        return false;
    }
    if (i < n && s[i] == '.') {
        ++i;
        const size_t start = i;
        while (i < n && s[i] >= '0' && s[i] <= '9')
            ++i;
        if (i == start)
            return false;
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        const size_t start = i;
        while (i < n && s[i] >= '0' && s[i] <= '9')
            ++i;
        if (i == start)
            return false;
    }
    return i == n;
}

void textOf(const Json& json, std::string& out)
{
    switch (json.type()) {
    case Json::value_t::string:
        out = json.get_ref<const std::string&>();
        return;
    case Json::value_t::number_integer:
        out = std::to_string(json.get<std::int64_t>());
        return;
    case Json::value_t::number_unsigned:
        out = std::to_string(json.get<std::uint64_t>());
        return;
    case Json::value_t::number_float:
        out = json.dump();
        return;
    case Json::value_t::boolean:
        out = json.get<bool>() ? "true" : "false";
        return;
    default:
        out.clear();
        return;
    }
}

void setDateText(FieldType type, const DateTimeParts& p, std::string& out)
{
    char buf[32];
    if (type == FieldType::Date)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
    else if (type == FieldType::Time)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.hour, p.minute, p.second);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                      p.minute, p.second);
    out.assign(buf);
}

} // namespace

void jsonToStoreValue(FieldType type, const Json& json, StoreValue& out)
{
    if (json.is_null()) {
        if (type == FieldType::Text) {
            out.kind = StoreValue::Kind::Text;
            out.text.clear();
        } else {
            out.kind = StoreValue::Kind::Null;
        }
        return;
    }
    switch (type) {
    case FieldType::Integer:
    case FieldType::LargeInt: {
        out.kind = StoreValue::Kind::Integer;
        out.integer = 0;
        if (json.is_number_integer() && !json.is_number_unsigned()) {
            out.integer = json.get<std::int64_t>();
        } else if (json.is_number_unsigned()) {
            const auto u = json.get<std::uint64_t>();
            out.integer = u <= static_cast<std::uint64_t>(INT64_MAX) ? static_cast<std::int64_t>(u) : 0;
        } else if (json.is_number_float()) {
            const double d = json.get<double>();
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18)
                out.integer = static_cast<std::int64_t>(d);
        } else if (json.is_boolean()) {
            out.integer = json.get<bool>() ? 1 : 0;
        } else if (json.is_string()) {
            std::int64_t n = 0;
            if (wholeNumberFromText(json.get_ref<const std::string&>(), n))
                out.integer = n;
        }
        return;
    }
    case FieldType::Float: {
        out.kind = StoreValue::Kind::Real;
        out.real = 0.0;
        if (json.is_number()) {
            out.real = json.get<double>();
        } else if (json.is_boolean()) {
            out.real = json.get<bool>() ? 1.0 : 0.0;
        } else if (json.is_string()) {
            const std::string& s = json.get_ref<const std::string&>();
            if (jsonNumberSyntax(s)) {
                double d = 0.0;
                auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
                if (ec == std::errc() && std::isfinite(d))
                    out.real = d;
            }
        }
        return;
    }
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Time: {
        std::string text;
        textOf(json, text);
        const auto parts = parseDateTimeParts(std::string_view(text));
        if (parts) {
            out.kind = StoreValue::Kind::Text;
            setDateText(type, *parts, out.text);
        } else if (type == FieldType::Time) {
            out.kind = StoreValue::Kind::Skip;
        } else {
            out.kind = StoreValue::Kind::Text;
            setDateText(type, DateTimeParts{}, out.text);
        }
        return;
    }
    case FieldType::Text:
    case FieldType::Blob:
        out.kind = StoreValue::Kind::Text;
        textOf(json, out.text);
        return;
    }
}

QVariant StoreValue::toVariant() const
{
    switch (kind) {
    case Kind::Integer:
        return QVariant::fromValue<qint64>(integer);
    case Kind::Real:
        return real;
    case Kind::Text:
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    default:
        return {};
    }
}

bool bindStoreValue(Statement& st, int index, const StoreValue& value)
{
    switch (value.kind) {
    case StoreValue::Kind::Skip:
        return false;
    case StoreValue::Kind::Null:
        st.bindNull(index);
        return true;
    case StoreValue::Kind::Integer:
        st.bindInt64(index, value.integer);
        return true;
    case StoreValue::Kind::Real:
        st.bindDouble(index, value.real);
        return true;
    case StoreValue::Kind::Text:
        st.bindText(index, std::string_view(value.text));
        return true;
    }
    return false;
}

} // namespace zk

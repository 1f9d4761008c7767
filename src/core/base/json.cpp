/*
 * Reads values out of nlohmann JSON documents by a path text of dotted names and bracketed
 * indexes, changes object members, writes documents as ASCII text and parses text with a nesting
 * limit. walk resolves a path, jsonAt wraps it for const and mutable documents, and every Obter
 * getter starts from jsonAt, then coerces what it finds: strings, booleans and numbers convert
 * into one another, and a missing or unusable value gives zero, false, empty or null instead of an
 * exception. The writers escape control characters uniformly, and tryParseJson turns every parse
 * failure into an empty optional.
 */
#include "core/base/json.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <stdexcept>

namespace zk {
namespace {

// Deeper documents are refused rather than risking the stack in the writer.
constexpr int kMaxJsonDepth = 512;

// Resolves paths like "items[1].name": the name "items" in an object, then index 1 of that array,
// an optional dot, then "name". An empty path returns the root. Empty brackets, a signed or
// non-decimal index, an index past the end, an empty name (from "a..b" or a leading dot) and a
// trailing dot after a name all give null, as does any exception thrown by the lookups.
template <class J> J* walk(J& root, const std::string& path) noexcept
{
    J* node = &root;
    std::size_t i = 0;
    const std::size_t n = path.size();
    try {
        while (i < n) {
            if (path[i] == '[') {
                const std::size_t close = path.find(']', i);
                if (close == std::string::npos || close == i + 1)
                    return nullptr;
                std::size_t index = 0;
                const char* first = path.data() + i + 1;
                const char* last = path.data() + close;
                const auto [ptr, ec] = std::from_chars(first, last, index);
                if (ec != std::errc() || ptr != last)
                    return nullptr;
                if (!node->is_array() || index >= node->size())
                    return nullptr;
                node = &(*node)[index];
                i = close + 1;
                if (i < n && path[i] == '.')
                    ++i;
                continue;
            }
            std::size_t end = i;
            while (end < n && path[end] != '.' && path[end] != '[')
                ++end;
            const std::string name = path.substr(i, end - i);
            if (name.empty() || !node->is_object())
                return nullptr;
            auto it = node->find(name);
            if (it == node->end())
                return nullptr;
            node = &*it;
            i = end;
            if (i < n && path[i] == '.') {
                ++i;
                if (i == n)
                    return nullptr;
            }
        }
    } catch (...) {
        return nullptr;
    }
    return node;
}

// Accepts an optional sign and decimal digits only, so " 12", "12.0" and a lone "+" fail. The loop
// stops once the magnitude passes INT_MAX + 1, which keeps long digit strings from overflowing the
// long long. That bound still lets "-2147483648" through to become INT_MIN, while "2147483648"
// passes the loop and is refused by the range check.
bool parseInt32(std::string_view s, int& out)
{
    if (s.empty())
        return false;
    std::size_t start = 0;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        start = 1;
    }
    if (start >= s.size())
        return false;
    long long v = 0;
    for (std::size_t i = start; i < s.size(); ++i) {
        const char c = s[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        if (v > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

// JSON number syntax: -?(0|[1-9]\d*)(\.\d+)?([eE][+-]?\d+)? (leading zeros
// tolerated, as many writers emit them in strings).
bool parseJsonNumber(std::string_view s, double& out)
{
    // The syntax is checked by hand before from_chars, because from_chars also takes forms JSON
    // lacks, such as "inf" and "nan". So "1.", ".5", "1e" and "+1" are refused, while "007" is
    // allowed. A value out of double range, such as "1e400", makes from_chars report an error and
    // gives false.
    std::size_t i = 0;
    const std::size_t n = s.size();
    if (i < n && s[i] == '-')
        ++i;
    const std::size_t intStart = i;
    while (i < n && s[i] >= '0' && s[i] <= '9')
        ++i;
    if (i == intStart)
        return false;
    if (i < n && s[i] == '.') {
        ++i;
        const std::size_t fracStart = i;
        while (i < n && s[i] >= '0' && s[i] <= '9')
            ++i;
        if (i == fracStart)
            return false;
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        const std::size_t expStart = i;
        while (i < n && s[i] >= '0' && s[i] <= '9')
            ++i;
        if (i == expStart)
            return false;
    }
    if (i != n)
        return false;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + n, v);
    if (ec != std::errc() || ptr != s.data() + n)
        return false;
    out = v;
    return true;
}

// The number's text as the document carries it.
std::string numberText(const Json& v)
{
    return v.dump(-1, ' ', true, nlohmann::detail::error_handler_t::replace);
}

// Folds only ASCII letters, so bytes above 127 must match exactly.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

void appendUnicodeEscape(std::string& out, unsigned code)
{
    static const char hex[] = "0123456789abcdef";
    out += "\\u";
    out += hex[(code >> 12) & 0xF];
    out += hex[(code >> 8) & 0xF];
    out += hex[(code >> 4) & 0xF];
    out += hex[code & 0xF];
}

} // namespace

bool lerNumeroJson(std::string_view text, double& out) noexcept
{
    return parseJsonNumber(text, out);
}

const Json* jsonAt(const Json& value, const JsonPath& path) noexcept
{
    return walk(value, path.text());
}

Json* jsonAt(Json& value, const JsonPath& path) noexcept
{
    return walk(value, path.text());
}

// Strings come back as they are, booleans as "true" or "false", and numbers as their dumped text,
// so 42 gives "42". Null, missing, array and object values all give an empty string.
QString ObterValorJsonTexto(const Json& value, const JsonPath& path) noexcept
{
    try {
        const Json* v = jsonAt(value, path);
        if (!v || v->is_null())
            return {};
        if (v->is_string())
            return QString::fromStdString(v->get_ref<const std::string&>());
        if (v->is_boolean())
            return v->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
        if (v->is_number())
            return QString::fromStdString(numberText(*v));
    } catch (...) {
    }
    return {};
}

// Booleans give 1 or 0, and strings must be plain decimal within int range, so "12" gives 12 and
// "12.0" gives 0. Only integer-typed numbers are read: 3.5 gives 0, and so does an integer beyond
// int range, which parseInt32 refuses.
int ObterValorJsonInteiro(const Json& value, const JsonPath& path) noexcept
{
    try {
        const Json* v = jsonAt(value, path);
        if (!v || v->is_null())
            return 0;
        if (v->is_boolean())
            return v->get<bool>() ? 1 : 0;
        int out = 0;
        if (v->is_string() && parseInt32(v->get_ref<const std::string&>(), out))
            return out;
        if ((v->is_number_integer()) && parseInt32(numberText(*v), out))
            return out;
    } catch (...) {
    }
    return 0;
}

// Strings are read with the JSON number syntax, so "1e3" gives 1000.0 and "abc" gives 0.0.
double ObterValorJsonDouble(const Json& value, const JsonPath& path) noexcept
{
    try {
        const Json* v = jsonAt(value, path);
        if (!v || v->is_null())
            return 0.0;
        if (v->is_boolean())
            return v->get<bool>() ? 1.0 : 0.0;
        if (v->is_number())
            return v->get<double>();
        double out = 0;
        if (v->is_string() && parseJsonNumber(v->get_ref<const std::string&>(), out))
            return out;
    } catch (...) {
    }
    return 0.0;
}

// A string is true when it is "true" in any letter case or a nonzero number: "TRUE" and "2" give
// true, while "0.0", "false" and "yes" give false.
bool ObterValorJsonBoolean(const Json& value, const JsonPath& path) noexcept
{
    try {
        const Json* v = jsonAt(value, path);
        if (!v || v->is_null())
            return false;
        if (v->is_boolean())
            return v->get<bool>();
        if (v->is_number())
            return v->get<double>() != 0.0;
        if (v->is_string()) {
            const std::string& s = v->get_ref<const std::string&>();
            if (equalsNoCase(s, "true"))
                return true;
            double d = 0;
            if (parseJsonNumber(s, d))
                return d != 0.0;
        }
    } catch (...) {
    }
    return false;
}

const Json* ObterValorJsonArray(const Json& value, const JsonPath& path) noexcept
{
    const Json* v = jsonAt(value, path);
    return v && v->is_array() ? v : nullptr;
}

Json* ObterValorJsonArray(Json& value, const JsonPath& path) noexcept
{
    Json* v = jsonAt(value, path);
    return v && v->is_array() ? v : nullptr;
}

const Json* ObterValorJsonObjeto(const Json& value, const JsonPath& path) noexcept
{
    const Json* v = jsonAt(value, path);
    return v && v->is_object() ? v : nullptr;
}

Json* ObterValorJsonObjeto(Json& value, const JsonPath& path) noexcept
{
    Json* v = jsonAt(value, path);
    return v && v->is_object() ? v : nullptr;
}

// Does nothing for an empty name or a non-object, and returns the same object either way so calls
// can be chained. The value is always stored as a JSON string.
Json& SubstituirParJson(Json& object, const QString& name, const QString& value) noexcept
{
    if (name.isEmpty() || !object.is_object())
        return object;
    const std::string key = name.toStdString();
    try {
        object.erase(key);
    } catch (...) {
    }
    try {
        object[key] = value.toStdString();
    } catch (...) {
    }
    return object;
}

// Unlike the other writers, this one throws std::invalid_argument for a non-object. An existing
// member of the same name is overwritten with a signed 64-bit number.
Json& AdicionarParInteiro(Json& object, const QString& name, qint64 value)
{
    if (!object.is_object())
        throw std::invalid_argument("AdicionarParInteiro: not a JSON object");
    object[name.toStdString()] = static_cast<std::int64_t>(value);
    return object;
}

// Returns true for any non-null value and non-empty name, even when the value is not an object or
// has no such member and nothing is removed.
bool RemoverParJson(Json& value, const QString& name) noexcept
{
    if (value.is_null() || name.isEmpty())
        return false;
    try {
        if (value.is_object())
            value.erase(name.toStdString());
    } catch (...) {
    }
    return true;
}

std::string JsonParaTextoAscii(const Json& value)
{
    // The library escapes everything above 127 and uses short escapes (\n, \t,
    // ...) for some control characters; those are rewritten as \u escapes so
    // that every control character has the same form.
    const std::string dumped = value.dump(-1, ' ', true, nlohmann::detail::error_handler_t::replace);
    std::string out;
    out.reserve(dumped.size() + 16);
    for (std::size_t i = 0; i < dumped.size(); ++i) {
        const char c = dumped[i];
        if (c != '\\' || i + 1 >= dumped.size()) {
            out += c;
            continue;
        }
        const char next = dumped[i + 1];
        ++i;
        switch (next) {
        case 'b':
            appendUnicodeEscape(out, 0x08);
            break;
        case 'f':
            appendUnicodeEscape(out, 0x0C);
            break;
        case 'n':
            appendUnicodeEscape(out, 0x0A);
            break;
        case 'r':
            appendUnicodeEscape(out, 0x0D);
            break;
        case 't':
            appendUnicodeEscape(out, 0x09);
            break;
        default:
            out += '\\';
            out += next;
            break;
        }
    }
    return out;
}

QByteArray JsonParaBytesAscii(const Json& value)
{
    return QByteArray::fromStdString(JsonParaTextoAscii(value));
}

// The callback receives each nesting depth and throws beyond kMaxJsonDepth, so 513 nested arrays
// end the parse. That exception is caught like any parse error and gives nullopt.
std::optional<Json> tryParseJson(std::string_view text) noexcept
{
    try {
        Json::parser_callback_t limit = [](int depth, Json::parse_event_t, Json&) {
            if (depth > kMaxJsonDepth)
                throw std::runtime_error("JSON nested too deeply");
            return true;
        };
        Json parsed = Json::parse(text.begin(), text.end(), limit, /*allow_exceptions=*/true);
        if (parsed.is_discarded())
            return std::nullopt;
        return parsed;
    } catch (...) {
        return std::nullopt;
    }
}

// A null pointer is parsed as empty text, which the library refuses, so the result is nullopt.
std::optional<Json> tryParseJson(const char* text) noexcept
{
    return tryParseJson(std::string_view(text ? text : ""));
}

std::optional<Json> tryParseJson(const std::string& text) noexcept
{
    return tryParseJson(std::string_view(text));
}

std::optional<Json> tryParseJson(const QByteArray& text) noexcept
{
    return tryParseJson(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

// The text is converted to UTF-8 before parsing.
std::optional<Json> tryParseJson(const QString& text) noexcept
{
    return tryParseJson(text.toUtf8());
}

// Only string values give text; numbers, booleans and every other type give an empty string.
QString jsonString(const Json& value) noexcept
{
    try {
        if (value.is_string())
            return QString::fromStdString(value.get_ref<const std::string&>());
    } catch (...) {
    }
    return {};
}

} // namespace zk

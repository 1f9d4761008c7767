#pragma once
// Reading typed values out of JSON documents, editing object pairs and writing
// JSON as pure ASCII.
//
// The readers never throw: a missing path, a JSON null or a value that does not
// convert gives the type's default (empty text, 0, 0.0, false, nullptr).
#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace zk {

using Json = nlohmann::ordered_json;

// A lookup path: member names separated by "." and array elements as "[n]",
// e.g. "dispositivo.dis_idpk" or "data[0].pro_codigo". Member names are
// compared case-sensitively. Built implicitly from literals, std::string and
// QString so callers can pass whichever they hold.
class JsonPath
{
public:
    JsonPath(const char* text) : text_(text ? text : "") {}
    JsonPath(std::string_view text) : text_(text) {}
    JsonPath(const std::string& text) : text_(text) {}
    JsonPath(const QString& text) : text_(text.toStdString()) {}
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// The value at path below value, or nullptr when the path does not lead
// anywhere. An empty path is value itself.
const Json* jsonAt(const Json& value, const JsonPath& path) noexcept;
Json* jsonAt(Json& value, const JsonPath& path) noexcept;

// The six typed readers.
//  text:    a string as is; a number as written; true/false as "true"/"false".
//  integer: a string or number that is a whole decimal number within 32 bits;
//           true 1, false 0.
//  double:  a string or number in JSON number syntax ("." decimals); true 1.
//  boolean: true/false; "true"/"false" in any case; a number (or numeric
//           string) is false for 0 and true otherwise.
//  array/object: the node itself when it has that kind (it belongs to the
//           document and lives as long as it does), otherwise nullptr.
QString ObterValorJsonTexto(const Json& value, const JsonPath& path) noexcept;
int ObterValorJsonInteiro(const Json& value, const JsonPath& path) noexcept;
double ObterValorJsonDouble(const Json& value, const JsonPath& path) noexcept;
bool ObterValorJsonBoolean(const Json& value, const JsonPath& path) noexcept;
const Json* ObterValorJsonArray(const Json& value, const JsonPath& path) noexcept;
Json* ObterValorJsonArray(Json& value, const JsonPath& path) noexcept;
const Json* ObterValorJsonObjeto(const Json& value, const JsonPath& path) noexcept;
Json* ObterValorJsonObjeto(Json& value, const JsonPath& path) noexcept;

// A text in JSON number syntax ("." decimals, an exponent, leading zeros
// tolerated) read as a double: the rule the double reader applies to strings.
// False, out untouched, for any other text or a value out of range.
bool lerNumeroJson(std::string_view text, double& out) noexcept;

// Removes the pair name (if any) and appends name = value (a JSON string) at
// the end, so a replaced pair moves to the end. A value that is not an object,
// or an empty name, is left unchanged.
Json& SubstituirParJson(Json& object, const QString& name, const QString& value) noexcept;

// Appends name = value as a JSON number. Throws std::invalid_argument when
// object is not an object. An existing pair of that name takes the new value
// where it stands (an object holds one pair per name).
Json& AdicionarParInteiro(Json& object, const QString& name, qint64 value);

// Removes the pair name when present. False when value is null or name is
// empty; true otherwise, also when no such pair existed.
bool RemoverParJson(Json& value, const QString& name) noexcept;

// The compact JSON text with every character below 32 and above 127 written as
// a \uXXXX escape (characters beyond the BMP as surrogate pairs), so the result
// is plain ASCII. Invalid UTF-8 inside strings becomes U+FFFD instead of
// failing.
std::string JsonParaTextoAscii(const Json& value);
QByteArray JsonParaBytesAscii(const Json& value);

// Parses JSON text; nothing on malformed input, invalid UTF-8 or nesting deeper
// than a sane limit. Never throws.
std::optional<Json> tryParseJson(const char* text) noexcept;
std::optional<Json> tryParseJson(std::string_view text) noexcept;
std::optional<Json> tryParseJson(const std::string& text) noexcept;
std::optional<Json> tryParseJson(const QByteArray& text) noexcept;
std::optional<Json> tryParseJson(const QString& text) noexcept;

// Text of a JSON string node as QString (UTF-8), empty for anything else.
QString jsonString(const Json& value) noexcept;

} // namespace zk

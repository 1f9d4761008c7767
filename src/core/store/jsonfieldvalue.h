#pragma once
// How one JSON value becomes the value of a field of a given type: the single
// rule shared by the dataset copy (JsonParaQuery, JsonParaMemTable) and the
// bulk upsert of service records.
//
//  null          -> text fields the empty text; every other field NULL
//  integer field -> a whole number (number or numeric string, 64 bits),
//                   true 1, false 0; anything else 0
//  float field   -> a number or a string in JSON number syntax, true 1,
//                   false 0; anything else 0.0
//  date fields   -> the text read as a regional (day/month/year) or ISO date
//                   and time, stored "YYYY-MM-DD HH:MM:SS" ("YYYY-MM-DD" for
//                   a date); an unreadable text gives day zero, 30/12/1899
//  time field    -> the text read as a time; unreadable: the field is skipped
//  other fields  -> the text: a string as is (NUL bytes and all), a number
//                   as written, true/false as "true"/"false"; an object or
//                   array gives the empty text
#include "core/base/json.h"
#include "core/store/field.h"

#include <QVariant>
#include <cstdint>
#include <string>
#include <string_view>

namespace zk {

struct StoreValue
{
    enum class Kind
    {
        Skip,
        Null,
        Integer,
        Real,
        Text
    };
    Kind kind = Kind::Skip;
    std::int64_t integer = 0;
    double real = 0.0;
    std::string text; // UTF-8

    QVariant toVariant() const;
};

// One JSON value as a parser sees it. text is a string's value, or a
// number's text as written.
struct JsonScalar
{
    enum class Kind
    {
        Null,
        Boolean,
        Integer,
        Unsigned,
        Float,
        String,
        Composite
    };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t integer = 0;
    std::uint64_t unsignedInteger = 0;
    double real = 0.0;
    std::string_view text;
};

// json as a scalar; buffer keeps a number's text alive.
JsonScalar jsonScalarOf(const Json& json, std::string& buffer);

// Fills out (reusing its text buffer) with the value json gives a field of type.
void jsonToStoreValue(FieldType type, const Json& json, StoreValue& out);
void scalarToStoreValue(FieldType type, const JsonScalar& value, StoreValue& out);

// Whether a value can be the key of a row in a key column of type.
bool usableKeyValue(const JsonScalar& value, FieldType type);

class Statement;
// Binds a converted value (a skipped value binds nothing and returns false).
bool bindStoreValue(Statement& st, int index, const StoreValue& value);

} // namespace zk

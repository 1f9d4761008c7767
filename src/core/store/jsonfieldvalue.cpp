/*
 * Turns one JSON value into what a field of a given type stores, as a StoreValue that can become a
 * QVariant or be bound to a statement. jsonScalarOf flattens a Json into a JsonScalar whose text
 * views either the JSON's own string or a caller-owned buffer holding a number's text.
 * scalarToStoreValue then picks the conversion by field type, and usableKeyValue uses the same
 * readings to decide whether a scalar can key a row. Date values are rewritten from their parsed
 * parts into one fixed text form.
 */
#include "core/store/jsonfieldvalue.h"

#include "core/store/statement.h"
#include "core/store/storeddates.h"

#include <charconv>
#include <cmath>

namespace zk {

namespace {

// Accepts only text that is wholly a base-10 whole number fitting in 64 bits, with an optional
// leading '+' that from_chars alone would reject; "12a", " 12", "" and out-of-range digits all
// return false, so callers give out a value beforehand.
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

void textOf(const JsonScalar& v, std::string& out)
{
    // String and every number kind copy text, so a number keeps its digits as written (a float's
    // dump text); Composite clears out, giving the empty text.
    switch (v.kind) {
    case JsonScalar::Kind::String:
    case JsonScalar::Kind::Integer:
    case JsonScalar::Kind::Unsigned:
    case JsonScalar::Kind::Float:
        out.assign(v.text);
        return;
    case JsonScalar::Kind::Boolean:
        out = v.boolean ? "true" : "false";
        return;
    default:
        out.clear();
        return;
    }
}

// Writes the low width digits of value, zero-padded on the left: 7 with width 2 gives "07", 5 with
// width 4 gives "0005". buf holds at most 8 digits, so width must stay within 8.
void putDigits(std::string& out, int value, int width)
{
    char buf[8];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(buf, static_cast<size_t>(width));
}

// "YYYY-MM-DD HH:MM:SS", "YYYY-MM-DD" or "HH:MM:SS", written without
// formatting calls: a page of records carries several dates per record.
void setDateText(FieldType type, const DateTimeParts& p, std::string& out)
{
    // out is reused across calls, so it is cleared first. Time fields skip the date part and Date
    // fields stop after the day: parts year 5, month 3, day 9, 10:20:30 give "0005-03-09" for Date
    // and "10:20:30" for Time.
    out.clear();
    if (type != FieldType::Time) {
        putDigits(out, p.year, 4);
        out.push_back('-');
        putDigits(out, p.month, 2);
        out.push_back('-');
        putDigits(out, p.day, 2);
        if (type == FieldType::Date)
            return;
        out.push_back(' ');
    }
    putDigits(out, p.hour, 2);
    out.push_back(':');
    putDigits(out, p.minute, 2);
    out.push_back(':');
    putDigits(out, p.second, 2);
}

} // namespace

void jsonToStoreValue(FieldType type, const Json& json, StoreValue& out)
{
    // numberText lives until this call returns, so the scalar's view of a number's text stays
    // valid for the whole conversion.
    std::string numberText;
    scalarToStoreValue(type, jsonScalarOf(json, numberText), out);
}

JsonScalar jsonScalarOf(const Json& json, std::string& numberText)
{
    JsonScalar v;
    switch (json.type()) {
    case Json::value_t::null:
        v.kind = JsonScalar::Kind::Null;
        break;
    case Json::value_t::boolean:
        v.kind = JsonScalar::Kind::Boolean;
        v.boolean = json.get<bool>();
        break;
    case Json::value_t::number_integer:
        v.kind = JsonScalar::Kind::Integer;
        v.integer = json.get<std::int64_t>();
        // Numbers also get a text form because date and text fields read the text, not the number:
        // 42 gives "42".
        numberText = std::to_string(v.integer);
        v.text = numberText;
        break;
    case Json::value_t::number_unsigned:
        v.kind = JsonScalar::Kind::Unsigned;
        v.unsignedInteger = json.get<std::uint64_t>();
        numberText = std::to_string(v.unsignedInteger);
        v.text = numberText;
        break;
    case Json::value_t::number_float:
        v.kind = JsonScalar::Kind::Float;
        v.real = json.get<double>();
        // A float's text comes from dump, the JSON serializer's form of the number, not from
        // to_string.
        numberText = json.dump();
        v.text = numberText;
        break;
    case Json::value_t::string:
        v.kind = JsonScalar::Kind::String;
        // A string's text views the JSON value's own storage, so the scalar is usable only while
        // json lives unchanged.
        v.text = json.get_ref<const std::string&>();
        break;
    default:
        v.kind = JsonScalar::Kind::Composite;
        break;
    }
    return v;
}

void scalarToStoreValue(FieldType type, const JsonScalar& json, StoreValue& out)
{
    using K = JsonScalar::Kind;
    // Only Text fields turn null into the empty text; Blob and every other type store NULL.
    if (json.kind == K::Null) {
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
        // Starting at 0 makes every unmatched kind, such as an object, store 0.
        out.integer = 0;
        if (json.kind == K::Integer) {
            out.integer = json.integer;
        } else if (json.kind == K::Unsigned) {
            // Unsigned values above INT64_MAX do not fit a signed 64-bit integer and store 0.
            out.integer = json.unsignedInteger <= static_cast<std::uint64_t>(INT64_MAX)
                              ? static_cast<std::int64_t>(json.unsignedInteger)
                              : 0;
        } else if (json.kind == K::Float) {
            const double d = json.real;
            // Only finite whole floats below 9.2e18 in magnitude convert, keeping the cast inside
            // the int64 range: 3.0 stores 3, while 3.5 or NaN keep 0.
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18)
                out.integer = static_cast<std::int64_t>(d);
        } else if (json.kind == K::Boolean) {
            out.integer = json.boolean ? 1 : 0;
        } else if (json.kind == K::String) {
            std::int64_t n = 0;
            // Strings go through wholeNumberFromText: "+42" stores 42, while "4.0" or "42 " keep
            // 0.
            if (wholeNumberFromText(json.text, n))
                out.integer = n;
        }
        return;
    }
    case FieldType::Float: {
        out.kind = StoreValue::Kind::Real;
        out.real = 0.0;
        if (json.kind == K::Integer) {
            out.real = static_cast<double>(json.integer);
        } else if (json.kind == K::Unsigned) {
            out.real = static_cast<double>(json.unsignedInteger);
        } else if (json.kind == K::Float) {
            out.real = json.real;
        } else if (json.kind == K::Boolean) {
            out.real = json.boolean ? 1.0 : 0.0;
        } else if (json.kind == K::String) {
            // The same reading as the document reader's, so a text stores the
            // same number on the bulk path and through a dataset.
            lerNumeroJson(json.text, out.real);
        }
        return;
    }
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Time: {
        std::string_view text;
        // Numbers are read as dates through their written text; an object or array leaves text
        // empty.
        if (json.kind == K::String || json.kind == K::Integer || json.kind == K::Unsigned ||
            json.kind == K::Float)
            text = json.text;
        else if (json.kind == K::Boolean)
            text = json.boolean ? "true" : "false";
        const auto parts = parseDateTimeParts(text);
        if (parts) {
            out.kind = StoreValue::Kind::Text;
            setDateText(type, *parts, out.text);
        } else if (type == FieldType::Time) {
            out.kind = StoreValue::Kind::Skip;
        } else {
            // An unreadable date or date-time still stores a text, written from
            // default-constructed parts.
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

bool usableKeyValue(const JsonScalar& key, FieldType type)
{
    using K = JsonScalar::Kind;
    // Null, objects, arrays and booleans never key a row, whatever the column type.
    if (key.kind == K::Null || key.kind == K::Composite || key.kind == K::Boolean)
        return false;
    // Outside the integer family any number or non-empty string is accepted.
    if (!isIntegerFamily(type))
        return !(key.kind == K::String && key.text.empty());
    // Integer-family columns take whole numbers, or strings that read as one; a float, even 5.0,
    // is refused.
    if (key.kind == K::Integer || key.kind == K::Unsigned)
        return true;
    if (key.kind == K::String) {
        std::int64_t n = 0;
        return wholeNumberFromText(key.text, n);
    }
    return false;
}

QVariant StoreValue::toVariant() const
{
    switch (kind) {
    case Kind::Integer:
        return QVariant::fromValue<qint64>(integer);
    case Kind::Real:
        return real;
    case Kind::Text:
        // The explicit length keeps embedded NUL bytes instead of stopping at the first one.
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Skip and Null both give an invalid QVariant.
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
    // Reached only for a value outside the enumerators; nothing is bound.
    return false;
}

} // namespace zk

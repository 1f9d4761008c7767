/*
 * Field-type handling shared by every dataset: maps a declared column type to a FieldType,
 * normalizes values before they are stored, and provides Field's typed reads. A Field is a dataset
 * plus an index, so each read goes back to the dataset's current row or edit buffer. Normalized
 * values are qint64 for integers, double for floats and stored text for dates. The as* readers
 * accept both these forms and regional text, and give 0, false or an invalid date-time instead of
 * throwing.
 */
#include "core/store/field.h"

#include "core/store/databaseerror.h"
#include "core/store/dataset.h"
#include "core/store/storeddates.h"

#include <cmath>

namespace zk {

// Example: "numeric(15, 2) not null" is upper-cased, cut at "(" and reduced to its first word,
// NUMERIC, which gives Float. "UNSIGNED BIG INT" has UNSIGNED as its first word and gives Text, as
// do VARCHAR and an empty declaration.
FieldType fieldTypeFromDeclared(const QString& declaredType)
{
    QString t = declaredType.trimmed().toUpper();
    const int paren = t.indexOf(QLatin1Char('('));
    if (paren >= 0)
        t = t.left(paren).trimmed();
    const QString word = t.section(QLatin1Char(' '), 0, 0);
    if (word.contains(QLatin1String("BIGINT")) || word == QLatin1String("INT64"))
        return FieldType::LargeInt;
    if (word == QLatin1String("INTEGER") || word == QLatin1String("INT") ||
        word == QLatin1String("SMALLINT") || word == QLatin1String("TINYINT") ||
        word == QLatin1String("MEDIUMINT"))
        return FieldType::Integer;
    if (word == QLatin1String("FLOAT") || word == QLatin1String("DOUBLE") || word == QLatin1String("REAL") ||
        word == QLatin1String("DECIMAL") || word == QLatin1String("NUMERIC") ||
        word == QLatin1String("MONEY") || word == QLatin1String("CURRENCY"))
        return FieldType::Float;
    if (word == QLatin1String("DATETIME") || word == QLatin1String("TIMESTAMP"))
        return FieldType::DateTime;
    if (word == QLatin1String("DATE"))
        return FieldType::Date;
    if (word == QLatin1String("TIME"))
        return FieldType::Time;
    if (word == QLatin1String("BLOB"))
        return FieldType::Blob;
    return FieldType::Text;
}

namespace {

[[noreturn]] void conversionError(const QVariant& value, const QString& fieldName, const char* kind)
{
    throw DatabaseError(QStringLiteral("'%1' is not a valid %2 for the field %3")
                            .arg(value.toString(), QLatin1String(kind), fieldName));
}

// Bool counts as a number, so true stored into an Integer field becomes 1 and reads as non-zero.
bool isNumberType(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// A number written with "," or "." as decimal separator; with both, the
// regional form ("." groups thousands, "," is the decimal separator).
std::optional<double> parseRegionalNumber(QString text)
{
    // Example: "1.234,56" holds a comma, so its dots are removed and the comma becomes a point,
    // giving 1234.56. "1,5" gives 1.5, "1.5" is read as it is, and text for infinity or NaN gives
    // nullopt.
    text = text.trimmed();
    if (text.contains(QLatin1Char(','))) {
        text.remove(QLatin1Char('.'));
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace

QVariant normalizeFieldValue(FieldType type, const QVariant& value, const QString& fieldName)
{
    // Blank text becomes null for every type except Text and Blob, so an empty entry clears a
    // numeric or date field instead of failing conversion.
    if (!value.isValid() || value.isNull())
        return {};
    const bool isText = value.typeId() == QMetaType::QString;
    if (isText && type != FieldType::Text && type != FieldType::Blob && value.toString().trimmed().isEmpty())
        return {};
    switch (type) {
    case FieldType::Integer:
    case FieldType::LargeInt: {
        // Rounded, not truncated: 2.4 becomes 2, 2.5 becomes 3 and -2.5 becomes -3.
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return QVariant::fromValue<qint64>(std::llround(value.toDouble()));
        if (isNumberType(value))
            return QVariant::fromValue<qint64>(value.toLongLong());
        // Text must be a plain integer: "1,5" or "1.0" throws DatabaseError naming the field.
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        if (!ok)
            conversionError(value, fieldName, "integer");
        return QVariant::fromValue<qint64>(n);
    }
    case FieldType::Float: {
        if (isNumberType(value))
            return value.toDouble();
        const auto d = parseRegionalNumber(value.toString());
        if (!d)
            conversionError(value, fieldName, "number");
        return *d;
    }
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Time: {
        DateTimeParts p;
        // Every source is reduced to DateTimeParts and then written in the stored form for this
        // field type. An invalid QDate, QDateTime or QTime gives null, but text that does not
        // parse throws. A QTime sets only the time parts.
        if (value.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            if (!dt.isValid())
                return {};
            p = {dt.date().year(),
                 dt.date().month(),
                 dt.date().day(),
                 dt.time().hour(),
                 dt.time().minute(),
                 dt.time().second(),
                 true,
                 true};
        } else if (value.typeId() == QMetaType::QDate) {
            const QDate d = value.toDate();
            if (!d.isValid())
                return {};
            p = {d.year(), d.month(), d.day(), 0, 0, 0, true, false};
        } else if (value.typeId() == QMetaType::QTime) {
            const QTime t = value.toTime();
            if (!t.isValid())
                return {};
            p.hour = t.hour();
            p.minute = t.minute();
            p.second = t.second();
            p.hasTime = true;
        } else {
            const auto parsed = parseDateTimeParts(value.toString());
            if (!parsed)
                conversionError(value, fieldName, "date");
            p = *parsed;
        }
        if (type == FieldType::Date)
            return storedDateText(p);
        if (type == FieldType::Time)
            return storedTimeText(p);
        return storedDateTimeText(p);
    }
    case FieldType::Blob:
        return value.toByteArray();
    case FieldType::Text:
        // A double is written with 15 significant digits, so 0.1 is stored as "0.1" and not as a
        // longer binary expansion.
        if (value.typeId() == QMetaType::QDateTime)
            return storedDateTimeText(value.toDateTime());
        if (value.typeId() == QMetaType::QDate)
            return storedDateText(value.toDate());
        if (value.typeId() == QMetaType::Double)
            return QString::number(value.toDouble(), 'g', 15);
        return value.toString();
    }
    return value;
}

const FieldDef& Field::def() const
{
    return ds_->fieldDef(index_);
}

bool Field::isNull() const
{
    const QVariant v = ds_->value(index_);
    return !v.isValid() || v.isNull();
}

QVariant Field::value() const
{
    return ds_->value(index_);
}

QString Field::asString() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    // Display text in regional form: a Float of 1234.5 gives "1234,5" with no thousands grouping.
    // A Date or DateTime that parses gives regional date text, and one that does not parse is
    // returned unchanged.
    switch (type()) {
    case FieldType::Float: {
        if (!isNumberType(v))
            return v.toString();
        return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        const auto p = parseDateTimeParts(v.toString());
        if (!p)
            return v.toString();
        const QDate d(p->year, p->month, p->day);
        if (type() == FieldType::Date)
            return regionalDateText(d);
        return regionalDateTimeText(QDateTime(d, QTime(p->hour, p->minute, p->second)));
    }
    default:
        return v.toString();
    }
}

// Example: "12" gives 12. "1.234,6" fails the integer parse, is read as 1234.6 and rounds to 1235.
// Unreadable text gives 0.
qint64 Field::asLargeInt() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.typeId() == QMetaType::Double)
        return std::llround(v.toDouble());
    if (isNumberType(v))
        return v.toLongLong();
    const QString t = v.toString().trimmed();
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (ok)
        return n;
    const auto d = parseRegionalNumber(t);
    return d ? static_cast<qint64>(std::llround(*d)) : 0;
}

int Field::asInteger() const
{
    return static_cast<int>(asLargeInt());
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0.0;
    if (isNumberType(v))
        return v.toDouble();
    // Text that is not a number reads as 0.0.
    return parseRegionalNumber(v.toString()).value_or(0.0);
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    return parseDateTimeText(v.toString()).value_or(QDateTime());
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return false;
    if (isNumberType(v))
        return v.toDouble() != 0.0;
    // Text is true only for "true" or "S" in any case, or for exactly "1"; "yes", "2" or "N" are
    // false.
    const QString t = v.toString().trimmed();
    return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1");
}

void Field::setValue(const QVariant& value)
{
    ds_->setValue(index_, value);
}

int IDataSet::fieldIndex(const QString& name) const
{
    // Linear scan in field order, so when two names differ only in case the first field wins.
    // Every by-name access pays for this scan.
    for (int i = 0; i < fieldCount(); ++i)
        if (fieldDef(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void IDataSet::setValue(int, const QVariant&)
{
    throw DatabaseError(QStringLiteral("This dataset cannot be changed"));
}

Field IDataSet::field(const QString& name)
{
    const int i = fieldIndex(name);
    // Name lookups throw instead of returning an invalid Field, so a misspelt name fails at once.
    if (i < 0)
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return Field(*this, i);
}

QVariant IDataSet::value(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return value(i);
}

} // namespace zk

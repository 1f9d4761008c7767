#pragma once
// Fields of a dataset: their definition (name, type family from the declared
// column type, source table and column) and typed access to a row's value.
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace zk {

// Field types, from the declared column type: INTEGER (also "INTEGER
// unsigned") -> Integer, BIGINT -> LargeInt, FLOAT/DECIMAL/REAL -> Float,
// VARCHAR/CHAR/TEXT -> Text, DATE -> Date, DATETIME -> DateTime,
// TIME -> Time, BLOB -> Blob. In memory every integer is a qint64, every
// float a double, every text and date a QString (dates in their stored form).
enum class FieldType
{
    Integer,
    LargeInt,
    Float,
    Text,
    Date,
    Time,
    DateTime,
    Blob
};

FieldType fieldTypeFromDeclared(const QString& declaredType);
// The 32-bit integer family (INTEGER columns) only.
inline bool isPlainInteger(FieldType t)
{
    return t == FieldType::Integer;
}
inline bool isIntegerFamily(FieldType t)
{
    return t == FieldType::Integer || t == FieldType::LargeInt;
}
inline bool isFloatFamily(FieldType t)
{
    return t == FieldType::Float;
}
inline bool isNumericFamily(FieldType t)
{
    return isIntegerFamily(t) || isFloatFamily(t);
}
// Date and date-time; a time-only field is not in this family.
inline bool isDateFamily(FieldType t)
{
    return t == FieldType::Date || t == FieldType::DateTime;
}

struct FieldDef
{
    QString name;
    FieldType type = FieldType::Text;
    QString declaredType; // as the table declares it; empty for expressions and memory tables
    QString table;        // source table, empty for expressions and memory tables
    QString column;       // source column
};

class IDataSet;

// A field of the dataset's current row (or of the row being edited).
// Reading never throws: a null reads as 0, 0.0, "" or an invalid date-time.
// Writing needs an editable dataset in edit or insert state and converts the
// value to the field's type (DatabaseError when it cannot).
class Field
{
public:
    Field(IDataSet& dataSet, int index) : ds_(&dataSet), index_(index) {}

    int index() const { return index_; }
    const FieldDef& def() const;
    const QString& name() const { return def().name; }
    FieldType type() const { return def().type; }

    bool isNull() const;
    // The raw value: qint64, double, QString (dates in their stored form),
    // QByteArray or null.
    QVariant value() const;
    // The field's text as a screen shows it: dates "DD/MM/YYYY HH:MM:SS"
    // (date fields without the time), floats with "," as decimal separator,
    // null as "".
    QString asString() const;
    int asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    // Invalid for null or unreadable values.
    QDateTime asDateTime() const;
    // Numbers: non-zero; texts: "true", "S", "1" (any case).
    bool asBoolean() const;

    void setValue(const QVariant& value);
    // Texts are read in the regional forms (dates day/month/year, "," or "."
    // decimals); the empty text clears a non-text field.
    void setAsString(const QString& value) { setValue(value); }
    void setAsInteger(qint64 value) { setValue(QVariant::fromValue(value)); }
    void setAsFloat(double value) { setValue(value); }
    void setAsDateTime(const QDateTime& value) { setValue(value); }
    void clear() { setValue(QVariant()); }

private:
    IDataSet* ds_;
    int index_;
};

// Converts value to what a field of type keeps in memory; throws
// DatabaseError when it does not convert.
QVariant normalizeFieldValue(FieldType type, const QVariant& value, const QString& fieldName);

} // namespace zk

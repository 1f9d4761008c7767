/*
 * Adapts a store RowSet to IDataSource by reading rows live from it. value returns null for a bad
 * field index or a null value, and turns the stored text of date, time and date-time fields into
 * QDate, QTime or QDateTime through parseDateTimeText. Display patterns are kept by lower-cased
 * field name and looked up by the field's name at the moment of the call.
 */
#include "report/datasetsource.h"

#include "core/store/rowset.h"
#include "core/store/storeddates.h"

namespace zk::report {
namespace {

// Only a string is parsed: a value the store already holds as another type passes through, and
// text that does not parse is returned unchanged. A Date field keeps only the date part, so
// "2024-05-10 14:30:00" gives 10 May 2024.
QVariant asTemporal(FieldType type, const QVariant& stored)
{
    if (stored.typeId() != QMetaType::QString)
        return stored;
    const auto parsed = parseDateTimeText(stored.toString());
    if (!parsed)
        return stored;
    switch (type) {
    case FieldType::Date:
        return parsed->date();
    case FieldType::Time:
        return parsed->time();
    default:
        return *parsed;
    }
}

} // namespace

void DataSetSource::setDisplayFormat(const QString& field, const QString& pattern)
{
    formats_.insert(field.toLower(), pattern);
}

QStringList DataSetSource::fieldNames() const
{
    QStringList names;
    for (const auto& def : dataSet_.fields())
        names << def.name;
    return names;
}

int DataSetSource::rowCount() const
{
    // An inactive dataset reports no rows at all.
    return dataSet_.isActive() ? dataSet_.recordCount() : 0;
}

QVariant DataSetSource::value(int row, int field) const
{
    // A field index outside the dataset gives null without reaching the dataset.
    if (field < 0 || field >= dataSet_.fieldCount())
        return {};
    const QVariant stored = dataSet_.rowValue(row, field);
    if (stored.isNull())
        return {};
    const FieldType type = dataSet_.fieldDef(field).type;
    if (type == FieldType::Date || type == FieldType::Time || type == FieldType::DateTime)
        return asTemporal(type, stored);
    return stored;
}

QString DataSetSource::displayFormat(int field) const
{
    if (field < 0 || field >= dataSet_.fieldCount())
        return {};
    // Looked up by the field's current name, lower-cased, so a pattern set before the field
    // existed applies once it does.
    return formats_.value(dataSet_.fieldDef(field).name.toLower());
}

} // namespace zk::report

/*
 * Converts between JSON objects and dataset rows or statement parameters. DataSetParaJsonArray
 * walks any IDataSet from its first row to past its last and turns each field into a JSON value
 * chosen by its FieldType. JsonParaQuery and JsonParaMemTable share one template that writes an
 * object's pairs into the current edit or insert row through setValue. JsonParaParametros binds
 * pairs to a prepared Statement by parameter name. A failure on one field or parameter is
 * swallowed, so the rest are still copied.
 */
#include "core/store/datasetjson.h"

#include "core/store/jsonfieldvalue.h"
#include "core/store/memtable.h"
#include "core/store/query.h"
#include "core/store/statement.h"
#include "core/store/storeddates.h"

#include <cmath>

namespace zk {

namespace {

// Integer reading for the JSON output. Null gives 0 and int types pass through. A double counts
// only when it is whole and inside the qint64 range, so 2.0 gives 2 and 2.5 gives 0. Text is
// parsed after trimming, and gives 0 when it does not parse.
qint64 integerOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return v.toLongLong();
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        return d == std::floor(d) && std::fabs(d) < 9.2e18 ? static_cast<qint64>(d) : 0;
    }
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

// Needs only isActive, open, state, fieldIndex, fieldDef and setValue from the dataset. A failed
// open gives false. A JSON value that is not an object means there is nothing to copy, and the
// result is true.
template <class DataSet> bool copyJsonIntoRow(DataSet* ds, const Json* object, JsonSource source)
{
    if (!ds || !object)
        return false;
    if (!ds->isActive()) {
        try {
            ds->open();
        } catch (...) {
            return false;
        }
    }
    if (ds->state() != DataSetState::Edit && ds->state() != DataSetState::Insert)
        return false;
    if (!object->is_object())
        return true;
    StoreValue value;
    for (auto it = object->begin(); it != object->end(); ++it) {
        const int index = ds->fieldIndex(QString::fromStdString(it.key()));
        if (index < 0)
            continue;
        const FieldDef& def = ds->fieldDef(index);
        // The column policy is asked with the field's own table and column, so a service response
        // never overwrites a protected column.
        if (source == JsonSource::FromService && isProtectedFromService(def.table, def.column))
            continue;
        try {
            jsonToStoreValue(def.type, it.value(), value);
            // Skip means the converter chose not to write this pair; the field keeps its value
            // instead of becoming null.
            if (value.kind == StoreValue::Kind::Skip)
                continue;
            ds->setValue(index, value.toVariant());
        } catch (...) {
            // This field keeps its value; the next pair is copied.
        }
    }
    return true;
}

} // namespace

Json DataSetParaJsonArray(IDataSet* ds)
{
    Json array = Json::array();
    if (!ds || !ds->isActive())
        return array;
    try {
        std::vector<std::string> names;
        for (int i = 0; i < ds->fieldCount(); ++i)
            names.push_back(ds->fieldDef(i).name.toLower().toStdString());
        // Names are lower-cased once before the loop. Two fields whose names differ only in case
        // write the same member, and the later field wins.
        for (ds->first(); !ds->eof(); ds->next()) {
            Json row = Json::object();
            for (int i = 0; i < ds->fieldCount(); ++i) {
                Field f = ds->field(i);
                const FieldType type = f.type();
                if (isPlainInteger(type)) {
                    row[names[static_cast<size_t>(i)]] = integerOf(f.value());
                } else if (isNumericFamily(type)) {
                    row[names[static_cast<size_t>(i)]] = f.isNull() ? 0.0 : f.asFloat();
                } else {
                    row[names[static_cast<size_t>(i)]] = f.asString().toStdString();
                }
            }
            array.push_back(std::move(row));
        }
    } catch (...) {
        // The rows completed so far are the answer.
    }
    // This also runs after an exception, so the dataset always ends past its last row, where eof()
    // is true.
    ds->moveTo(ds->recordCount());
    return array;
}

bool JsonParaQuery(Query* query, const Json* object, JsonSource source)
{
    return copyJsonIntoRow(query, object, source);
}

bool JsonParaMemTable(MemTable* table, const Json* object)
{
    return copyJsonIntoRow(table, object, JsonSource::Local);
}

bool JsonParaParametros(Statement* st, const Json* object)
{
    if (!st || !object)
        return false;
    // Every parameter is first bound to empty text, so no parameter keeps an earlier binding when
    // the object does not name it. The names are stored at index-1, matching the statement's
    // 1-based indices.
    const int count = st->parameterCount();
    std::vector<QString> names;
    for (int i = 1; i <= count; ++i) {
        names.push_back(st->parameterName(i));
        try {
            st->bindText(i, std::string_view(""));
        } catch (...) {
        }
    }
    if (!object->is_object())
        return true;
    StoreValue text;
    for (auto it = object->begin(); it != object->end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        // One key fills every parameter whose name matches it ignoring case.
        for (int i = 1; i <= count; ++i) {
            if (names[static_cast<size_t>(i - 1)].compare(key, Qt::CaseInsensitive) != 0)
                continue;
            try {
                if (it.value().is_null()) {
                    st->bindNull(i);
                    continue;
                }
                jsonToStoreValue(FieldType::Text, it.value(), text);
                const std::string& s = text.text;
                // An empty text leaves the parameter as the empty text bound above.
                if (s.empty())
                    continue;
                const auto parts = parseDateTimeParts(std::string_view(s));
                const bool aboveZero =
                    parts && QDateTime(QDate(parts->year, parts->month, parts->day),
                                       QTime(parts->hour, parts->minute, parts->second)) > zeroDateTime();
                bool isInt = false;
                const qint64 asInt = QString::fromStdString(s).trimmed().toLongLong(&isInt);
                // Example: "25/12/2023 10:00:00", once parsed and found later than zeroDateTime(),
                // holds "/" and ":" and has more than 7 characters, so it is bound in stored form.
                // "12/2023" has only 7 characters and is bound as it came, even if it parses.
                const bool looksLikeDate =
                    aboveZero && (s.find(':') != std::string::npos || s.find('/') != std::string::npos) &&
                    s.size() > 7 && !(isInt && asInt != 0);
                if (looksLikeDate)
                    st->bindText(i, storedDateTimeText(*parts));
                else
                    st->bindText(i, std::string_view(s));
            } catch (...) {
                // The parameter keeps the value it had.
            }
        }
    }
    return true;
}

} // namespace zk

/*
 * Backs the report layer's datasets. IDataSource's default fieldIndex scans fieldNames() linearly.
 * MemoryDataSource keeps its field names, a case-folded name index, one pattern per field index
 * and rows as vectors that may be shorter than the field list, the missing tail reading as null.
 * DataSourceSet maps lower-cased names to the name as last given and its shared source.
 */
#include "report/datasource.h"

namespace zk::report {

int IDataSource::fieldIndex(const QString& name) const
{
    // A linear scan, case-insensitive; the first match wins.
    const QStringList names = fieldNames();
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

MemoryDataSource::MemoryDataSource(QStringList fields) : fields_(std::move(fields))
{
    // Backwards, so that of two names equal but for case the first wins.
    for (int i = static_cast<int>(fields_.size()); i-- > 0;)
        index_.insert(fields_[i].toCaseFolded(), i);
}

int MemoryDataSource::fieldIndex(const QString& name) const
{
    // A name the source lacks gives -1.
    return index_.value(name.toCaseFolded(), -1);
}

QVariant MemoryDataSource::value(int row, int field) const
{
    // A row shorter than the field list reads null for the fields past its end, as appendRow
    // accepts short rows.
    if (row < 0 || row >= rowCount() || field < 0)
        return {};
    const auto& values = rows_[static_cast<size_t>(row)];
    return static_cast<size_t>(field) < values.size() ? values[static_cast<size_t>(field)] : QVariant();
}

QString MemoryDataSource::displayFormat(int field) const
{
    return formats_.value(field);
}

int MemoryDataSource::addField(const QString& name)
{
    // A name already present in any case returns its index and keeps the first spelling.
    const int existing = fieldIndex(name);
    if (existing >= 0)
        return existing;
    fields_.append(name);
    const int index = static_cast<int>(fields_.size()) - 1;
    index_.insert(name.toCaseFolded(), index);
    return index;
}

void MemoryDataSource::setDisplayFormat(const QString& field, const QString& pattern)
{
    // A pattern for an unknown name creates the field; rows appended before it read null there.
    formats_.insert(addField(field), pattern);
}

void MemoryDataSource::appendRow(std::vector<QVariant> values)
{
    rows_.push_back(std::move(values));
}

void MemoryDataSource::appendRecord(const QVariantMap& record)
{
    // The row starts with one null per known field and grows when a key adds a field: fields [a,
    // b] and record {c: 1} give field 2 and the row [null, null, 1].
    std::vector<QVariant> values(static_cast<size_t>(fields_.size()));
    for (auto it = record.cbegin(); it != record.cend(); ++it) {
        const auto index = static_cast<size_t>(addField(it.key()));
        if (index >= values.size())
            values.resize(index + 1);
        values[index] = it.value();
    }
    rows_.push_back(std::move(values));
}

void DataSourceSet::add(const QString& name, std::shared_ptr<const IDataSource> source)
{
    // The same name in another case replaces the earlier entry, and the latest spelling is the one
    // names() reports.
    sources_.insert(name.toLower(), {name, std::move(source)});
}

std::shared_ptr<const IDataSource> DataSourceSet::find(const QString& name) const
{
    const auto it = sources_.constFind(name.toLower());
    // An unknown name gives a null pointer.
    return it == sources_.cend() ? nullptr : it->second;
}

QStringList DataSourceSet::names() const
{
    QStringList out;
    // Names come in QHash order, which is unspecified.
    for (const auto& entry : sources_)
        out.append(entry.first);
    return out;
}

} // namespace zk::report

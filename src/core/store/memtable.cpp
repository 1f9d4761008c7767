/*
 * Keeps a dataset's fields and rows wholly in memory: fields are defined while closed, open()
 * starts browsing at the first row, and close() drops rows but keeps fields. copyFrom chains
 * close, copyStructure and open, then copies every row of another dataset.
 */
#include "core/store/memtable.h"

#include "core/store/databaseerror.h"

namespace zk {

void MemTable::addField(const QString& name, FieldType type)
{
    if (isActive())
        throw DatabaseError(QStringLiteral("Fields cannot be added to an open memory table"));
    FieldDef def;
    def.name = name;
    def.type = type;
    fields_.push_back(def);
}

void MemTable::clearFields()
{
    close();
    fields_.clear();
}

void MemTable::open()
{
    if (isActive())
        return;
    state_ = DataSetState::Browse;
    cur_ = 0;
}

void MemTable::close()
{
    rows_.clear();
    buffer_.clear();
    assigned_.clear();
    state_ = DataSetState::Inactive;
    cur_ = -1;
}

void MemTable::emptyDataSet()
{
    // A pending edit or insert is cancelled first, then every row goes; a closed table keeps
    // position -1.
    cancel();
    rows_.clear();
    cur_ = isActive() ? 0 : -1;
}

void MemTable::copyStructure(const IDataSet& source)
{
    if (isActive())
        throw DatabaseError(QStringLiteral("The structure of an open memory table cannot change"));
    fields_.clear();
    for (int i = 0; i < source.fieldCount(); ++i) {
        FieldDef def = source.fieldDef(i);
        // Clearing table and column detaches the copied fields from any source table.
        def.table.clear();
        def.column.clear();
        fields_.push_back(def);
    }
}

void MemTable::copyFrom(IDataSet& source)
{
    close();
    copyStructure(source);
    open();
    if (!source.isActive())
        return;
    // The source's position is saved because the scan with first()/next() moves it, and is
    // restored afterwards.
    const int keep = source.recNo();
    for (source.first(); !source.eof(); source.next()) {
        Row row;
        row.reserve(fields_.size());
        for (int i = 0; i < fieldCount(); ++i)
            row.push_back(source.value(i));
        rows_.push_back(std::move(row));
    }
    source.moveTo(keep);
    cur_ = 0;
}

} // namespace zk

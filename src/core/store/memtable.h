#pragma once
// A table that lives only in memory, with the same field and row interface as
// a query: define the fields, open(), then append/edit/post rows.
#include "core/store/rowset.h"

namespace zk {

class MemTable : public RowSet
{
public:
    MemTable() = default;

    // Adds a field; only while the table is closed.
    void addField(const QString& name, FieldType type);
    void clearFields();
    // Makes the table usable (keeping rows it already holds).
    void open();
    // Drops every row and closes the table; the fields stay.
    void close();
    // Drops every row; the table stays open.
    void emptyDataSet();
    // Takes the fields of another dataset (the table must be closed).
    void copyStructure(const IDataSet& source);
    // Takes the fields and every row of another dataset and opens.
    void copyFrom(IDataSet& source);
};

} // namespace zk

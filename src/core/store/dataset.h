#pragma once
// The one read interface of datasets, shared by queries and memory tables,
// through which the report layer and the conversion routines read rows.
#include "core/store/field.h"

#include <vector>

namespace zk {

enum class DataSetState
{
    Inactive,
    Browse,
    Edit,
    Insert
};

class IDataSet
{
public:
    virtual ~IDataSet() = default;

    virtual bool isActive() const = 0;
    virtual DataSetState state() const = 0;

    virtual int fieldCount() const = 0;
    virtual const FieldDef& fieldDef(int index) const = 0;
    // Index of the first field of that name, ignoring case; -1 when none.
    virtual int fieldIndex(const QString& name) const;

    virtual int recordCount() const = 0;
    // 0-based current row; -1 when there is none.
    virtual int recNo() const = 0;
    virtual bool moveTo(int row) = 0;
    bool isEmpty() const { return recordCount() == 0; }
    // True past the last row (and on an empty or closed dataset).
    bool eof() const { return recNo() < 0 || recNo() >= recordCount(); }
    void first() { moveTo(0); }
    void next() { moveTo(recNo() + 1); }
    void last() { moveTo(recordCount() - 1); }

    // Value of a field in the current row (the edit buffer while editing).
    virtual QVariant value(int field) const = 0;
    // Writes a field of the row being edited; read-only datasets throw.
    virtual void setValue(int field, const QVariant& value);

    // Field access by index or name; an unknown name throws DatabaseError.
    Field field(int index) { return Field(*this, index); }
    Field field(const QString& name);
    QVariant value(const QString& name) const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
};

} // namespace zk

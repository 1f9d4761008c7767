#pragma once
// Rows held in memory with a cursor and an edit buffer: the common body of
// Query and MemTable. append()/edit() start a change, setValue() fills the
// buffer, post() stores it (a query writes it to its table), cancel() drops it.
#include "core/store/dataset.h"

#include <vector>

namespace zk {

class RowSet : public IDataSet
{
public:
    using Row = std::vector<QVariant>;

    bool isActive() const override { return state_ != DataSetState::Inactive; }
    DataSetState state() const override { return state_; }
    int fieldCount() const override { return static_cast<int>(fields_.size()); }
    const FieldDef& fieldDef(int index) const override;
    int fieldIndex(const QString& name) const override;
    int recordCount() const override { return static_cast<int>(rows_.size()); }
    int recNo() const override { return cur_; }
    bool moveTo(int row) override;
    QVariant value(int field) const override;
    void setValue(int field, const QVariant& value) override;
    using IDataSet::value;
    // The stored value of a field in any row, the cursor left where it is;
    // null outside the rows. Throws DatabaseError for a field out of range.
    QVariant rowValue(int row, int field) const;

    // Starts a new row (at the end) with every field null.
    void append();
    // Starts changing the current row.
    void edit();
    // Stores the row being changed and makes it the current row.
    void post();
    // Drops the change.
    void cancel();
    // Deletes the current row.
    void remove();
    // Whether a field was given a value since append()/edit().
    bool isAssigned(int field) const;

    const std::vector<FieldDef>& fields() const { return fields_; }

protected:
    // Storage hooks of post() and remove(); a query writes its table here.
    // writeInsert may fill values the store gave the row (keys, defaults).
    virtual void writeInsert(Row& row, const std::vector<bool>& assigned);
    virtual void writeUpdate(const Row& before, Row& after, const std::vector<bool>& assigned);
    virtual void writeDelete(const Row& row);

    void checkBrowse(const char* operation) const;
    void requireActive(const char* operation) const;

    std::vector<FieldDef> fields_;
    std::vector<Row> rows_;
    int cur_ = -1;
    DataSetState state_ = DataSetState::Inactive;
    Row buffer_;
    std::vector<bool> assigned_;
};

} // namespace zk

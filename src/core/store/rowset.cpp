/*
 * Implements the cursor and edit buffer that datasets share. Rows live in rows_ and cur_ indexes
 * the current one. append() or edit() fills buffer_ and moves to Insert or Edit, setValue() writes
 * normalized values into buffer_ and marks assigned_, and post() calls a virtual write hook before
 * committing buffer_ into rows_ and returning to Browse.
 */
#include "core/store/rowset.h"

#include "core/store/databaseerror.h"

namespace zk {

const FieldDef& RowSet::fieldDef(int index) const
{
    if (index < 0 || index >= fieldCount())
        throw DatabaseError(QStringLiteral("Field index %1 out of range").arg(index));
    return fields_[static_cast<size_t>(index)];
}

int RowSet::fieldIndex(const QString& name) const
{
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

bool RowSet::moveTo(int row)
{
    // A closed dataset simply answers false; an open one with a pending change throws.
    if (state_ == DataSetState::Inactive)
        return false;
    checkBrowse("move");
    if (rows_.empty()) {
        cur_ = 0;
        return false;
    }
    if (row < 0)
        row = 0;
    // The cursor may stop one past the last row: with 3 rows, moveTo(7) sets cur_ to 3 and returns
    // false.
    if (row > recordCount())
        row = recordCount();
    cur_ = row;
    return cur_ < recordCount();
}

QVariant RowSet::value(int field) const
{
    if (field < 0 || field >= fieldCount())
        throw DatabaseError(QStringLiteral("Field index %1 out of range").arg(field));
    // While a change is open, a field reads from the edit buffer, not from the stored row.
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return buffer_[static_cast<size_t>(field)];
    if (cur_ < 0 || cur_ >= recordCount())
        return {};
    return rows_[static_cast<size_t>(cur_)][static_cast<size_t>(field)];
}

QVariant RowSet::rowValue(int row, int field) const
{
    if (field < 0 || field >= fieldCount())
        throw DatabaseError(QStringLiteral("Field index %1 out of range").arg(field));
    if (row < 0 || row >= recordCount())
        return {};
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(field)];
}

void RowSet::setValue(int field, const QVariant& value)
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        throw DatabaseError(QStringLiteral("The dataset is not in edit or insert state"));
    const FieldDef& def = fieldDef(field);
    // Values are normalized to the field's type on the way in and marked assigned, so the write
    // hooks can tell set fields from untouched ones.
    buffer_[static_cast<size_t>(field)] = normalizeFieldValue(def.type, value, def.name);
    assigned_[static_cast<size_t>(field)] = true;
}

bool RowSet::isAssigned(int field) const
{
    return field >= 0 && static_cast<size_t>(field) < assigned_.size() &&
           assigned_[static_cast<size_t>(field)];
}

void RowSet::requireActive(const char* operation) const
{
    if (state_ == DataSetState::Inactive)
        throw DatabaseError(QStringLiteral("Cannot %1: the dataset is closed").arg(QLatin1String(operation)));
}

void RowSet::checkBrowse(const char* operation) const
{
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        throw DatabaseError(QStringLiteral("Cannot %1: the dataset has a change not yet posted")
                                .arg(QLatin1String(operation)));
}

void RowSet::append()
{
    requireActive("append");
    checkBrowse("append");
    buffer_.assign(fields_.size(), QVariant());
    assigned_.assign(fields_.size(), false);
    state_ = DataSetState::Insert;
}

void RowSet::edit()
{
    requireActive("edit");
    checkBrowse("edit");
    if (cur_ < 0 || cur_ >= recordCount())
        throw DatabaseError(QStringLiteral("Cannot edit: there is no current row"));
    // The buffer starts as a copy of the current row, while assigned_ starts all false.
    buffer_ = rows_[static_cast<size_t>(cur_)];
    assigned_.assign(fields_.size(), false);
    state_ = DataSetState::Edit;
}

void RowSet::post()
{
    if (state_ == DataSetState::Insert) {
        // The hook runs on a copy before rows_ changes, so if it throws, the buffer, the rows and
        // the state stay as they were and the change can be posted again or cancelled.
        Row row = buffer_;
        writeInsert(row, assigned_);
        rows_.push_back(std::move(row));
        cur_ = recordCount() - 1;
    } else if (state_ == DataSetState::Edit) {
        Row row = buffer_;
        // The hook gets the stored row as it was and the new one, which it may amend, before the
        // stored row is replaced.
        writeUpdate(rows_[static_cast<size_t>(cur_)], row, assigned_);
        rows_[static_cast<size_t>(cur_)] = std::move(row);
    } else {
        // Posting with no change open does nothing.
        return;
    }
    state_ = DataSetState::Browse;
    buffer_.clear();
    assigned_.clear();
}

void RowSet::cancel()
{
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        state_ = DataSetState::Browse;
    // buffer_ and assigned_ are cleared whatever the state was.
    buffer_.clear();
    assigned_.clear();
}

void RowSet::remove()
{
    requireActive("delete");
    checkBrowse("delete");
    if (cur_ < 0 || cur_ >= recordCount())
        throw DatabaseError(QStringLiteral("Cannot delete: there is no current row"));
    writeDelete(rows_[static_cast<size_t>(cur_)]);
    rows_.erase(rows_.begin() + cur_);
    // After the last row is removed, the cursor moves to the new last one: 3 rows with cur_ at 2
    // leave 2 rows and cur_ at 1. Removing the only row leaves cur_ at 0, one past the now empty
    // rows.
    if (cur_ >= recordCount() && cur_ > 0)
        cur_ = recordCount() - 1 >= 0 ? recordCount() - 1 : 0;
}

// The base hooks do nothing, so a plain RowSet changes only memory.
void RowSet::writeInsert(Row&, const std::vector<bool>&) {}
void RowSet::writeUpdate(const Row&, Row&, const std::vector<bool>&) {}
void RowSet::writeDelete(const Row&) {}

} // namespace zk

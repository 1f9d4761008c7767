#pragma once
// The bulk path by which service records reach their mirrored table: each JSON
// record is stored under its key, as a new row or written over the stored row
// (only the columns the record carries change), with the same conversions as
// JsonParaQuery. Prepared statements are kept per set of columns, so a record
// costs an UPDATE by key and, when no row had that key, an INSERT.
//
// Callers wrap a page of records in a Transaction: a crash then loses at most
// the page being written, never a committed one.
#include "core/base/json.h"
#include "core/store/columnpolicy.h"
#include "core/store/database.h"
#include "core/store/field.h"
#include "core/store/jsonfieldvalue.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zk {

class Statement;

class RecordUpserter
{
public:
    // table and keyColumn are schema names (the key must be the table's
    // primary key). With JsonSource::FromService the device's own columns and
    // mirrored secrets are never written.
    RecordUpserter(Database& db, const QString& table, const QString& keyColumn,
                   JsonSource source = JsonSource::FromService);
    ~RecordUpserter();
    RecordUpserter(const RecordUpserter&) = delete;
    RecordUpserter& operator=(const RecordUpserter&) = delete;

    // Stores one record. Pairs that name no column (nested arrays and objects
    // among them) are ignored. extra sets columns after the record's pairs
    // (values the caller computes). Throws DatabaseError when the record is
    // not an object, has no usable key, or the database refuses the row.
    void upsert(const Json& record, const Params& extra = {});

    int stored() const { return stored_; }

    // Refuse a record whose date or date-time member holds a text that does
    // not read as a date ("31/02/2024 25:00:00"), instead of storing day
    // zero: a record the service garbled is skipped, not half kept.
    void setRefuseUnreadableDates(bool refuse) { refuseUnreadableDates_ = refuse; }

    // The steps of upsert() for callers that read records with their own
    // parser (RecordPage): begin, give each member, finish.
    void beginRecord();
    // The column a member writes, or -1 (no such column, or one a service
    // record never writes).
    int writableColumn(std::string_view name) const;
    FieldType columnType(int column) const { return columns_[static_cast<size_t>(column)].type; }
    void setMember(int column, const JsonScalar& value);
    void finishRecord(const Params& extra = {});

private:
    struct Column
    {
        std::string name;
        QString qname;
        FieldType type;
        bool writable = true;  // false: a service record never writes it
        bool required = false; // NOT NULL without a default
    };
    // A record that carries every required column is stored by one
    // INSERT ... ON CONFLICT DO UPDATE; otherwise (an INSERT would fail on a
    // missing column even when the row exists) by an UPDATE, then an INSERT
    // when no row had the key.
    struct Statements
    {
        std::unique_ptr<Statement> update; // null for the single-statement form or a key-only record
        std::unique_ptr<Statement> insert;
    };
    Statements& statementsFor(const std::vector<int>& columns);
    int columnIndex(std::string_view name) const;

    Database& db_;
    QString table_;
    JsonSource source_;
    std::vector<Column> columns_;
    struct NameHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> byName_; // lower-case name -> column
    // Names met that are not written lower-case (nested members, other
    // casings) -> column or -1, so each is lowered once per upserter.
    mutable std::unordered_map<std::string, int, NameHash, std::equal_to<>> otherNames_;
    int key_ = -1;
    std::unordered_map<std::string, Statements> statements_;
    // Per-record scratch, kept to reuse its buffers.
    std::vector<StoreValue> values_;
    std::vector<int> present_;
    std::vector<int> slot_;
    int stored_ = 0;
    bool keyUsable_ = false;
    bool refuseUnreadableDates_ = false;
    int unreadableDate_ = -1; // the column of the record's first unreadable date
};

} // namespace zk

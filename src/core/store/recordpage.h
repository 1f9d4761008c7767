#pragma once
// A page of records as the service sends it ({"status": ..., "total_registros":
// ..., "registros": [{...}, ...]}) read straight into a RecordUpserter, without
// building a JSON document of the whole page: scalar members go to their
// columns as they are read, with the same conversions as JsonParaQuery.
// Nested members (a product's units or barcodes) are handed to hooks, as
// their JSON text, so the caller can store them too (NestedRecords reads such
// a text the same way).
#include "core/base/json.h"
#include "core/store/params.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

class RecordUpserter;

// The members of the record being stored.
class RecordView
{
public:
    bool has(std::string_view name) const;
    // The member's value parsed (objects and arrays included); null when the
    // record has no such member.
    Json member(std::string_view name) const;
    // The member's JSON text as it stands in the page; empty when the record
    // has no such member. Valid while the page lives.
    std::string_view raw(std::string_view name) const;
    // The record as a JSON object of its members' texts, in the order they
    // came (what a page holding it again reads the same way).
    std::string text() const;

private:
    friend struct RecordReading;
    struct Member
    {
        std::string name;
        std::string_view raw; // the member's JSON text inside the page
    };
    std::vector<Member> members_;
    size_t count_ = 0;
};

// Runs for each record before it is stored: may add column values to extra
// (they are written after the record's own members) or return false to skip
// the record.
using RecordHook = std::function<bool(const RecordView& record, Params& extra)>;

// What a caller can do around each record of a page.
struct RecordPageHooks
{
    RecordHook before;
    // Runs once the record is stored (its nested members, for example).
    std::function<void(const RecordView& record)> after;
    // When set, a record that the upserter or a hook refuses is handed here
    // and the page goes on with the next one; unset, the error ends the page.
    std::function<void(const RecordView& record, const std::exception& error)> refused;
};

class RecordPage
{
public:
    // Reads the page's members other than arrayName (the envelope).
    explicit RecordPage(std::string_view text, std::string_view arrayName = "registros");
    ~RecordPage();
    RecordPage(const RecordPage&) = delete;
    RecordPage& operator=(const RecordPage&) = delete;

    // The text was a JSON object.
    bool isJson() const { return isJson_; }
    // The other members of the page, parsed (status, total_registros...).
    const Json& envelope() const { return envelope_; }
    // The page has the array of records.
    bool hasRecords() const { return hasRecords_; }

    // Stores every object of the array through upserter, in order, and
    // returns how many were stored (elements that are not objects are
    // skipped). The caller wraps the call in a Transaction. A record the
    // upserter refuses throws DatabaseError, as a page that turns out not to
    // be valid JSON does; the records stored before it stay in the caller's
    // transaction.
    int store(RecordUpserter& upserter, const RecordHook& hook = {});
    int store(RecordUpserter& upserter, const RecordPageHooks& hooks);
    // How many elements the array held, stored or not, at the last store().
    int elementsSeen() const { return seen_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string arrayName_;
    bool isJson_ = false;
    bool hasRecords_ = false;
    int seen_ = 0;
    Json envelope_ = Json::object();
};

// Stores the records of a nested member (an object, or an array of objects)
// from its JSON text, with the page's conversions. Reuses its parser between
// calls, so one reader serves a whole page.
class NestedRecords
{
public:
    NestedRecords();
    ~NestedRecords();
    NestedRecords(const NestedRecords&) = delete;
    NestedRecords& operator=(const NestedRecords&) = delete;

    // Stores each object of text through upserter, with the hooks as a
    // page's; text that is null, empty or not JSON stores nothing. Returns
    // how many were stored.
    int store(std::string_view text, RecordUpserter& upserter, const RecordPageHooks& hooks = {});

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zk

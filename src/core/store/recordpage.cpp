/*
 * Streams a page of JSON records into a RecordUpserter with simdjson's on-demand parser, without
 * building a document of the whole page. The RecordPage constructor walks the top-level object
 * once and parses every member except the records array into the envelope. store() then iterates
 * the same padded text again. For each object element, RecordReading::read hands every scalar
 * member to its column and records each member's raw text in a reused RecordView, and
 * RecordReading::store runs the hooks and finishes the record. NestedRecords applies the same two
 * steps to a standalone object or array text.
 */
#include "core/store/recordpage.h"

#include "core/store/databaseerror.h"
#include "core/store/jsonfieldvalue.h"
#include "core/store/recordupserter.h"

#include <simdjson.h>

namespace zk {

namespace od = simdjson::ondemand;

struct RecordPage::Impl
{
    // The padded copy that the raw member texts of a RecordView point into; views read from this
    // page refer to it.
    simdjson::padded_string text;
    od::parser parser;
};

struct NestedRecords::Impl
{
    // Replaced at each store() call, so the raw texts of a view refer to the text of the current
    // call.
    simdjson::padded_string text;
    od::parser parser;
};

namespace {

// Drops the trailing spaces, tabs and line breaks that a raw token's text can carry past its
// value, so "12 \n" becomes "12"; leading characters are left as they are.
std::string_view trimmedToken(std::string_view raw)
{
    while (!raw.empty() &&
           (raw.back() == ' ' || raw.back() == '\t' || raw.back() == '\r' || raw.back() == '\n'))
        raw.remove_suffix(1);
    return raw;
}

std::optional<Json> parseRaw(std::string_view raw)
{
    return tryParseJson(raw);
}

} // namespace

// Scans only the first count_ members; entries past count_ are left over from an earlier, longer
// record and are ignored here and in raw().
bool RecordView::has(std::string_view name) const
{
    for (size_t i = 0; i < count_; ++i)
        if (members_[i].name == name)
            return true;
    return false;
}

std::string_view RecordView::raw(std::string_view name) const
{
    for (size_t i = 0; i < count_; ++i)
        if (members_[i].name == name)
            return members_[i].raw;
    return {};
}

// Rebuilds the object from names re-escaped through Json::dump and raw texts as they stood, e.g.
// members a=1 and b="x" give {"a":1,"b":"x"}; a view with no members gives {}.
std::string RecordView::text() const
{
    std::string out = "{";
    for (size_t i = 0; i < count_; ++i) {
        if (i > 0)
            out += ',';
        out += Json(members_[i].name).dump();
        out += ':';
        out += members_[i].raw;
    }
    out += '}';
    return out;
}

// An absent member and a raw text that fails to parse both come back as a null Json, the same as a
// JSON null member.
Json RecordView::member(std::string_view name) const
{
    const std::string_view text = raw(name);
    if (text.empty())
        return Json();
    std::optional<Json> parsed = parseRaw(text);
    return parsed ? std::move(*parsed) : Json();
}

// Reads one record's members into a view and gives each scalar to its column.
struct RecordReading
{
    static void read(RecordView& view, od::object& record, RecordUpserter& upserter);
    static bool store(RecordView& view, RecordUpserter& upserter, const RecordPageHooks& hooks,
                      Params& extra);
};

void RecordReading::read(RecordView& view, od::object& record, RecordUpserter& upserter)
{
    using Member = RecordView::Member;
    auto& members_ = view.members_;
    size_t& count_ = view.count_;
    // Resets the upserter's per-record state before any member is given to it.
    upserter.beginRecord();
    count_ = 0;
    for (auto field : record) {
        const std::string_view key = field.unescaped_key().value();
        od::value value = field.value();
        // Entries are reused across records and the vector grows only when this record has more
        // members than any earlier one, so name strings keep their buffers.
        if (count_ == members_.size())
            members_.emplace_back();
        Member& m = members_[count_++];
        m.name.assign(key);
        // Looked up before the type switch; a -1 column still records the member in the view but
        // gives the upserter nothing.
        const int column = upserter.writableColumn(m.name);
        JsonScalar scalar;
        switch (value.type().value()) {
        case od::json_type::null:
            m.raw = trimmedToken(value.raw_json_token());
            (void)value.is_null();
            scalar.kind = JsonScalar::Kind::Null;
            break;
        case od::json_type::boolean:
            m.raw = trimmedToken(value.raw_json_token());
            scalar.kind = JsonScalar::Kind::Boolean;
            scalar.boolean = value.get_bool().value();
            break;
        case od::json_type::number: {
            m.raw = trimmedToken(value.raw_json_token());
            scalar.text = m.raw;
            // Integers that fit int64 become Integer, unsigned ones beyond that Unsigned, and any
            // other number type Float; scalar.text keeps the literal in every case.
            switch (value.get_number_type().value()) {
            case od::number_type::signed_integer:
                scalar.kind = JsonScalar::Kind::Integer;
                scalar.integer = value.get_int64().value();
                break;
            case od::number_type::unsigned_integer:
                scalar.kind = JsonScalar::Kind::Unsigned;
                scalar.unsignedInteger = value.get_uint64().value();
                break;
            default:
                scalar.kind = JsonScalar::Kind::Float;
                scalar.real = value.get_double().value();
                break;
            }
            break;
        }
        case od::json_type::string:
            m.raw = trimmedToken(value.raw_json_token());
            scalar.kind = JsonScalar::Kind::String;
            scalar.text = value.get_string().value();
            break;
        default:
            // Objects and arrays are marked Composite with no value set; their whole JSON text is
            // kept so hooks can read them through member() or raw().
            m.raw = simdjson::to_json_string(value).value();
            scalar.kind = JsonScalar::Kind::Composite;
            break;
        }
        if (column >= 0)
            upserter.setMember(column, scalar);
    }
}

// Stores the record that view holds (already read into upserter). False when
// it was skipped: a record without members, or one refused.
bool RecordReading::store(RecordView& view, RecordUpserter& upserter, const RecordPageHooks& hooks,
                          Params& extra)
{
    // A record with no members is skipped before any hook runs, so before never sees an empty
    // view.
    if (view.count_ == 0)
        return false;
    // extra is shared across records; clearing it keeps one record's computed columns out of the
    // next.
    extra.clear();
    try {
        if (hooks.before && !hooks.before(view, extra))
            return false;
        upserter.finishRecord(extra);
        if (hooks.after)
            hooks.after(view);
        return true;
    } catch (const std::exception& e) {
        if (!hooks.refused)
            throw;
        hooks.refused(view, e);
        return false;
    }
}

RecordPage::RecordPage(std::string_view text, std::string_view arrayName)
    : impl_(std::make_unique<Impl>()), arrayName_(arrayName)
{
    try {
        // The text is copied into padded storage, which simdjson requires, and kept so store() can
        // iterate it again later.
        impl_->text = simdjson::padded_string(text);
        od::document doc = impl_->parser.iterate(impl_->text);
        od::object page = doc.get_object();
        for (auto field : page) {
            const std::string_view key = field.unescaped_key().value();
            od::value value = field.value();
            // The records array is only noted here, not read; store() finds it again in a second
            // pass.
            if (key == arrayName_ && value.type().value() == od::json_type::array) {
                hasRecords_ = true;
                continue;
            }
            const std::string k(key);
            std::string_view raw = simdjson::to_json_string(value).value();
            std::optional<Json> parsed = parseRaw(raw);
            // A member that fails to parse leaves isJson_ false, so store() stores nothing and the
            // envelope keeps only the members read so far.
            if (!parsed)
                return;
            envelope_[k] = std::move(*parsed);
        }
        isJson_ = true;
    } catch (const simdjson::simdjson_error&) {
        isJson_ = false;
        hasRecords_ = false;
    }
}

RecordPage::~RecordPage() = default;

int RecordPage::store(RecordUpserter& upserter, const RecordHook& hook)
{
    RecordPageHooks hooks;
    // The single-hook form sets only before; with no refused hook, any refusal ends the page.
    hooks.before = hook;
    return store(upserter, hooks);
}

int RecordPage::store(RecordUpserter& upserter, const RecordPageHooks& hooks)
{
    // Reset first so elementsSeen() reads 0 when the page has no JSON or no array.
    seen_ = 0;
    if (!isJson_ || !hasRecords_)
        return 0;
    int stored = 0;
    RecordView view;
    Params extra;
    try {
        od::document doc = impl_->parser.iterate(impl_->text);
        // The array is looked up by name in any order, since envelope members may come before or
        // after it.
        od::array records = doc.get_object().find_field_unordered(arrayName_).get_array();
        for (auto element : records) {
            // Counted before the type test, so elements that are not objects count as seen but not
            // stored.
            ++seen_;
            od::value record = element.value();
            if (record.type().value() != od::json_type::object) {
                (void)simdjson::to_json_string(record).value();
                continue;
            }
            od::object object = record.get_object();
            RecordReading::read(view, object, upserter);
            if (RecordReading::store(view, upserter, hooks, extra))
                ++stored;
        }
    } catch (const simdjson::simdjson_error& e) {
        // A parse error met partway through the array becomes a DatabaseError; records already
        // finished stay written in the caller's transaction.
        throw DatabaseError(
            QStringLiteral("The page of records is not valid JSON: %1").arg(QString::fromUtf8(e.what())));
    }
    return stored;
}

NestedRecords::NestedRecords() : impl_(std::make_unique<Impl>()) {}

NestedRecords::~NestedRecords() = default;

int NestedRecords::store(std::string_view text, RecordUpserter& upserter, const RecordPageHooks& hooks)
{
    // Empty or whitespace-only text stores nothing and leaves the parser untouched.
    if (trimmedToken(text).empty())
        return 0;
    int stored = 0;
    RecordView view;
    Params extra;
    try {
        impl_->text = simdjson::padded_string(text);
        od::document doc = impl_->parser.iterate(impl_->text);
        // The view and extra are shared by all records of the call, as on a page.
        auto storeOne = [&](od::object object) {
            RecordReading::read(view, object, upserter);
            if (RecordReading::store(view, upserter, hooks, extra))
                ++stored;
        };
        switch (doc.type().value()) {
        case od::json_type::object:
            storeOne(doc.get_object());
            break;
        case od::json_type::array:
            for (auto element : doc.get_array()) {
                od::value record = element.value();
                if (record.type().value() != od::json_type::object) {
                    (void)simdjson::to_json_string(record).value();
                    continue;
                }
                storeOne(record.get_object());
            }
            break;
        // A top-level scalar, such as null, stores nothing.
        default:
            break;
        }
    } catch (const simdjson::simdjson_error&) {
        // not JSON: nothing more to store
    }
    // A parse error ends the walk quietly, so the count covers only the records finished before
    // it.
    return stored;
}

} // namespace zk

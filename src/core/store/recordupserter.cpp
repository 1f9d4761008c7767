#include "core/store/recordupserter.h"

#include "core/store/sqltext.h"
#include "core/store/statement.h"
#include "core/store/storeddates.h"

#include <algorithm>
#include <cctype>

namespace zk {

namespace {

std::string lowered(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Maps a normalized QVariant onto a StoreValue: invalid or null values become Null, LongLong
// becomes Integer, Double becomes Real, and any other type becomes its text form.
void storeValueFromVariant(const QVariant& v, StoreValue& out)
{
    if (!v.isValid() || v.isNull()) {
        out.kind = StoreValue::Kind::Null;
    } else if (v.typeId() == QMetaType::LongLong) {
        out.kind = StoreValue::Kind::Integer;
        out.integer = v.toLongLong();
    } else if (v.typeId() == QMetaType::Double) {
        out.kind = StoreValue::Kind::Real;
        out.real = v.toDouble();
    } else {
        out.kind = StoreValue::Kind::Text;
        out.text = v.toString().toStdString();
    }
}

} // namespace

RecordUpserter::RecordUpserter(Database& db, const QString& table, const QString& keyColumn,
                               JsonSource source)
    : db_(db), table_(table), source_(source)
{
    Statement info(db_, QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table)));
    while (info.step()) {
        Column c;
        c.qname = info.columnText(1);
        c.name = c.qname.toStdString();
        c.type = fieldTypeFromDeclared(info.columnText(2));
        // Required means NOT NULL with no default; whether every such column is present decides if
        // the single-statement upsert can be used.
        c.required = info.columnInt64(3) != 0 && info.isNull(4);
        // Protected columns are left unwritable only for service records; any other source may
        // write every column.
        c.writable = source != JsonSource::FromService || !isProtectedFromService(table, c.qname);
        byName_.emplace(lowered(c.name), static_cast<int>(columns_.size()));
        // The key column is matched case-insensitively against the schema names.
        if (c.qname.compare(keyColumn, Qt::CaseInsensitive) == 0)
            key_ = static_cast<int>(columns_.size());
        columns_.push_back(std::move(c));
    }
    if (columns_.empty())
        throw DatabaseError(QStringLiteral("No table named %1").arg(table));
    if (key_ < 0)
        throw DatabaseError(QStringLiteral("The table %1 has no column %2").arg(table, keyColumn));
    // The scratch vectors are sized once per table so column indices can be used on them directly.
    values_.resize(columns_.size());
    slot_.assign(columns_.size(), 0);
}

RecordUpserter::~RecordUpserter() = default;

// Tries the exact spelling first, then the cache of other spellings, and only then lowers it; e.g.
// "Codigo" misses byName_, lowers to "codigo", and the result, found or -1, is cached under
// "Codigo".
int RecordUpserter::columnIndex(std::string_view name) const
{
    if (auto it = byName_.find(name); it != byName_.end())
        return it->second;
    if (auto known = otherNames_.find(name); known != otherNames_.end())
        return known->second;
    const auto it = byName_.find(lowered(std::string(name)));
    const int idx = it == byName_.end() ? -1 : it->second;
    if (otherNames_.size() < 1024) // a bound against records with endless distinct names
        otherNames_.emplace(std::string(name), idx);
    return idx;
}

int RecordUpserter::writableColumn(std::string_view name) const
{
    const int idx = columnIndex(name);
    // Unwritable columns read as -1, the same as unknown names, so callers drop those members.
    return idx >= 0 && columns_[static_cast<size_t>(idx)].writable ? idx : -1;
}

void RecordUpserter::beginRecord()
{
    // Only the slots the previous record set are cleared, so the reset costs the size of that
    // record, not of the table.
    for (int idx : present_)
        slot_[static_cast<size_t>(idx)] = 0;
    present_.clear();
    keyUsable_ = false;
    unreadableDate_ = -1;
}

void RecordUpserter::setMember(int idx, const JsonScalar& value)
{
    const Column& c = columns_[static_cast<size_t>(idx)];
    // Key usability is recomputed for each key member, so the last key value given decides.
    if (idx == key_)
        keyUsable_ = usableKeyValue(value, c.type);
    // Only the first unreadable date is kept; blank or whitespace-only texts pass, and nothing is
    // checked unless refusal was turned on.
    if (refuseUnreadableDates_ && unreadableDate_ < 0 &&
        (c.type == FieldType::Date || c.type == FieldType::DateTime) &&
        value.kind == JsonScalar::Kind::String &&
        value.text.find_first_not_of(" \t") != std::string_view::npos && !parseDateTimeParts(value.text))
        unreadableDate_ = idx;
    StoreValue& v = values_[static_cast<size_t>(idx)];
    scalarToStoreValue(c.type, value, v);
    // A value converted to Skip is not marked present, so the column is left out of the statement.
    if (v.kind == StoreValue::Kind::Skip)
        return;
    // The slot flag keeps a column listed once when a member repeats; the last value given is the
    // one bound.
    if (!slot_[static_cast<size_t>(idx)]) {
        slot_[static_cast<size_t>(idx)] = 1;
        present_.push_back(idx);
    }
}

RecordUpserter::Statements& RecordUpserter::statementsFor(const std::vector<int>& present)
{
    // The signature packs each column index into two bytes, low then high; e.g. present {0, 3}
    // gives the bytes 0,0,3,0.
    std::string signature;
    signature.reserve(present.size() * 2);
    for (int i : present) {
        signature.push_back(static_cast<char>(i & 0xff));
        signature.push_back(static_cast<char>(i >> 8));
    }
    auto it = statements_.find(signature);
    // A cached pair is reused unless one of its statements has been finalized; in that case both
    // are prepared again and replace the entry.
    if (it != statements_.end() && !it->second.insert->isFinalized() &&
        !(it->second.update && it->second.update->isFinalized()))
        return it->second;
    // Parameter ?n is the n-th present column in both statements.
    QStringList names, placeholders, updates;
    int n = 1;
    int keySlot = 0;
    // For present {0 (the key), 2} this gives names k,x, placeholders ?1,?2, updates x=?2 and
    // keySlot 1, hence UPDATE t SET x=?2 WHERE k=?1.
    for (int i : present) {
        const QString q = quoteIdentifier(columns_[static_cast<size_t>(i)].qname);
        names << q;
        placeholders << QStringLiteral("?%1").arg(n);
        if (i == key_)
            keySlot = n;
        else
            updates << q + QStringLiteral("=?") + QString::number(n);
        ++n;
    }
    const QString table = quoteIdentifier(table_);
    Statements sts;
    bool allRequired = true;
    // allRequired stays true only if every required column other than the key is in present.
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].required && static_cast<int>(i) != key_ &&
            std::find(present.begin(), present.end(), static_cast<int>(i)) == present.end())
            allRequired = false;
    // With every required column present, the INSERT cannot fail on a missing one, so a single
    // INSERT ... ON CONFLICT(key) DO UPDATE covers new and existing rows and no update is
    // prepared.
    if (allRequired && !updates.isEmpty()) {
        QStringList excluded;
        for (int i : present) {
            if (i == key_)
                continue;
            const QString q = quoteIdentifier(columns_[static_cast<size_t>(i)].qname);
            excluded << q + QStringLiteral("=excluded.") + q;
        }
        sts.insert = std::make_unique<Statement>(
            db_, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT(%4) DO UPDATE SET %5")
                     .arg(table, names.join(QLatin1Char(',')), placeholders.join(QLatin1Char(',')),
                          quoteIdentifier(columns_[static_cast<size_t>(key_)].qname),
                          excluded.join(QLatin1Char(','))));
        auto& slot = statements_[signature];
        slot = std::move(sts);
        return slot;
    }
    if (!updates.isEmpty()) {
        sts.update = std::make_unique<Statement>(
            db_,
            QStringLiteral("UPDATE %1 SET %2 WHERE %3=?%4")
                .arg(table, updates.join(QLatin1Char(',')),
                     quoteIdentifier(columns_[static_cast<size_t>(key_)].qname), QString::number(keySlot)));
    }
    // A key-only record has nothing to update, so it is inserted with OR IGNORE and an existing
    // row is left as it is.
    sts.insert = std::make_unique<Statement>(
        db_, QStringLiteral("INSERT %1 INTO %2 (%3) VALUES (%4)")
                 .arg(updates.isEmpty() ? QStringLiteral("OR IGNORE") : QString(), table,
                      names.join(QLatin1Char(',')), placeholders.join(QLatin1Char(','))));
    auto& slot = statements_[signature];
    slot = std::move(sts);
    return slot;
}

void RecordUpserter::upsert(const Json& record, const Params& extra)
{
    if (!record.is_object())
        throw DatabaseError(QStringLiteral("A record of %1 is not a JSON object").arg(table_));
    beginRecord();
    std::string buffer;
    for (auto it = record.begin(); it != record.end(); ++it) {
        const int idx = writableColumn(it.key());
        if (idx >= 0)
            setMember(idx, jsonScalarOf(it.value(), buffer));
    }
    finishRecord(extra);
}

void RecordUpserter::finishRecord(const Params& extra)
{
    for (const auto& [name, value] : extra) {
        // Extra names are lowered and resolved through columnIndex, not writableColumn, so
        // computed values can set columns a service record may not write.
        const int idx = columnIndex(name.toLower().toStdString());
        if (idx < 0)
            throw DatabaseError(QStringLiteral("The table %1 has no column %2").arg(table_, name));
        const Column& c = columns_[static_cast<size_t>(idx)];
        storeValueFromVariant(normalizeFieldValue(c.type, value, c.qname), values_[static_cast<size_t>(idx)]);
        // A key given in extra sets usability to whether it is non-null, overriding what the
        // members decided.
        if (idx == key_)
            keyUsable_ = value.isValid() && !value.isNull();
        if (!slot_[static_cast<size_t>(idx)]) {
            slot_[static_cast<size_t>(idx)] = 1;
            present_.push_back(idx);
        }
    }
    // Slots are cleared here, before the checks that may throw; present_ keeps the list for
    // binding and is emptied by the next beginRecord.
    for (int idx : present_)
        slot_[static_cast<size_t>(idx)] = 0;
    if (!keyUsable_)
        throw DatabaseError(QStringLiteral("A record of %1 has no usable %2")
                                .arg(table_, columns_[static_cast<size_t>(key_)].qname));
    if (unreadableDate_ >= 0)
        throw DatabaseError(QStringLiteral("A record of %1 has an unreadable date in %2")
                                .arg(table_, columns_[static_cast<size_t>(unreadableDate_)].qname));
    // Sorting makes the signature depend only on the set of columns, not on the order in which the
    // members came.
    std::sort(present_.begin(), present_.end());
    Statements& sts = statementsFor(present_);
    // The database lock is held through binding and executing both statements.
    Database::Lock lock = db_.lock();
    if (sts.update) {
        int n = 1;
        for (int idx : present_)
            bindStoreValue(*sts.update, n++, values_[static_cast<size_t>(idx)]);
        // An UPDATE that touched a row ends the record; zero rows means the key is new, and the
        // INSERT follows with the same values. stored_ counts the record either way.
        if (sts.update->execute() > 0) {
            ++stored_;
            return;
        }
    }
    int n = 1;
    for (int idx : present_)
        bindStoreValue(*sts.insert, n++, values_[static_cast<size_t>(idx)]);
    sts.insert->execute();
    ++stored_;
}

} // namespace zk

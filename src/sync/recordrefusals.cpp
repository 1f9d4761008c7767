/*
 * Keeps track of records the local database refused. Those that can be retried are remembered in a
 * program-owned table, registro_recusado, keyed by company, label and record. RecordRefusals sorts
 * each failure into the record's fault or the local database's (isLocalRefusal), stores the latter
 * only inside the page's transaction, and logs only refusals it has not seen before. It then sums
 * them up into the run's result. The KeptRefusals helpers read, write and delete rows of that
 * table; the table is created only by remember, so every reader and deleter first checks that it
 * exists and does nothing when it does not.
 */
#include "sync/recordrefusals.h"

#include "core/base/errorsink.h"
#include "core/store/database.h"
#include "core/store/databaseerror.h"
#include "core/store/params.h"
#include "core/store/schema.h"
#include "core/store/statement.h"

#include <sqlite3.h>

namespace zk::sync {

namespace {

// Looks the table up in sqlite_master by name. It is created lazily by remember, so a new or
// rebuilt file has none.
bool keptRefusalsTableExists(Database& db)
{
    return db.scalar(
                 QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = :nome"),
                 {{QStringLiteral("nome"), QLatin1String(KeptRefusals::kTabela)}})
               .toInt() > 0;
}

// Hands row every row of sql over registro_recusado, its parameters bound;
// none when the file lacks the table.
void eachKeptRefusal(Database& db, const QString& sql, const Params& params,
                     const std::function<void(const Statement& row)>& row)
{
    // The lock covers both the existence check and the whole select.
    Database::Lock lock = db.lock();
    if (!keptRefusalsTableExists(db))
        return;
    Statement select(db, sql);
    for (const auto& [name, value] : params)
        select.bind(name, value);
    while (select.step())
        row(select);
}

KeptRefusals::Entry keptRefusalFrom(const Statement& row)
{
    // The column order matches the select lists of find and kept: label, record, table, cause,
    // content.
    return {row.columnText(0), row.columnText(1), row.columnText(2), row.columnText(3), row.columnText(4)};
}

// Whether a NOT NULL column that a record left out is the local schema's
// doing: the program's own table gives it a default (that a script dropped),
// or the program does not make that column (a script added it). A column the
// program itself requires without a default is the record's to send.
// failure: "NOT NULL constraint failed: table.column".
bool notNullOfLocalSchema(const QString& failure)
{
    // The text after the last colon is split at its first dot. For example, "NOT NULL constraint
    // failed: produto.pro_nome" gives the table "produto" and the column "pro_nome".
    const QString named = failure.section(QLatin1Char(':'), -1).trimmed();
    const QString table = named.section(QLatin1Char('.'), 0, 0);
    const QString column = named.section(QLatin1Char('.'), 1);
    for (const TableSchema& t : tabelasDoBanco()) {
        if (table.compare(QLatin1String(t.name), Qt::CaseInsensitive) != 0)
            continue;
        // Each line of the program's create statement is taken as one column definition, whose
        // first word is the column name. A matching line counts as the local schema's only when it
        // contains " DEFAULT ", for example "pro_obs text not null default ''".
        for (const QString& line : QString::fromUtf8(t.createSql).split(QLatin1Char('\n'))) {
            const QString definition = line.trimmed();
            if (definition.section(QLatin1Char(' '), 0, 0).compare(column, Qt::CaseInsensitive) == 0)
                return definition.contains(QLatin1String(" DEFAULT "), Qt::CaseInsensitive);
        }
        // The table is the program's but has no such column, so a script added it, and the local
        // schema is at fault.
        return true;
    }
    // A table the program does not make is treated as the local schema's as well.
    return true;
}

} // namespace

std::optional<KeptRefusals::Entry> KeptRefusals::find(Database& db, qint64 company, const QString& label,
                                                      const QString& record)
{
    // The primary key covers all three bound values, so at most one row matches. found stays empty
    // when there is none or the table is absent.
    std::optional<Entry> found;
    eachKeptRefusal(
        db,
        QStringLiteral("select rotulo, registro, tabela, motivo, conteudo from registro_recusado "
                       "where empresa_idpk = :empresa and rotulo = :rotulo and registro = :registro"),
        {{QStringLiteral("empresa"), company},
         {QStringLiteral("rotulo"), label},
         {QStringLiteral("registro"), record}},
        [&](const Statement& row) { found = keptRefusalFrom(row); });
    return found;
}

void KeptRefusals::remember(Database& db, qint64 company, const Entry& entry)
{
    // The create and the upsert run under one lock. The upsert replaces the table, cause and
    // content but keeps the row and its rowid, so the rowid order in kept and summary stays the
    // order of first refusal.
    Database::Lock lock = db.lock();
    // The program's own memory, not a table of the service: it lives beside
    // the schema and a rebuilt file starts without it.
    db.execute(QStringLiteral("create table if not exists registro_recusado ("
                              "empresa_idpk integer not null, rotulo text not null, registro text not null, "
                              "tabela text not null default '', motivo text not null default '', "
                              "conteudo text not null default '', "
                              "primary key (empresa_idpk, rotulo, registro))"));
    db.execute(
        QStringLiteral("insert into registro_recusado (empresa_idpk, rotulo, registro, tabela, motivo, "
                       "conteudo) values (:empresa, :rotulo, :registro, :tabela, :motivo, :conteudo) "
                       "on conflict (empresa_idpk, rotulo, registro) do update set "
                       "tabela = excluded.tabela, motivo = excluded.motivo, conteudo = excluded.conteudo"),
        {{QStringLiteral("empresa"), company},
         {QStringLiteral("rotulo"), entry.label},
         {QStringLiteral("registro"), entry.record},
         {QStringLiteral("tabela"), entry.table},
         {QStringLiteral("motivo"), entry.cause},
         {QStringLiteral("conteudo"), entry.content}});
}

// No table means nothing was ever remembered, so there is nothing to delete.
void KeptRefusals::forget(Database& db, qint64 company, const QString& label, const QString& record)
{
    Database::Lock lock = db.lock();
    if (!keptRefusalsTableExists(db))
        return;
    db.execute(QStringLiteral("delete from registro_recusado where empresa_idpk = :empresa and "
                              "rotulo = :rotulo and registro = :registro"),
               {{QStringLiteral("empresa"), company},
                {QStringLiteral("rotulo"), label},
                {QStringLiteral("registro"), record}});
}

// Only rows with a table name, meaning rows stored to be written again, come back here, oldest
// first.
std::vector<KeptRefusals::Entry> KeptRefusals::kept(Database& db, qint64 company, const QString& label)
{
    std::vector<Entry> entries;
    eachKeptRefusal(db,
                    QStringLiteral("select rotulo, registro, tabela, motivo, conteudo from registro_recusado "
                                   "where empresa_idpk = :empresa and rotulo = :rotulo and tabela <> '' "
                                   "order by rowid"),
                    {{QStringLiteral("empresa"), company}, {QStringLiteral("rotulo"), label}},
                    [&](const Statement& row) { entries.push_back(keptRefusalFrom(row)); });
    return entries;
}

// Each table name appears once, however many rows name it.
QStringList KeptRefusals::keptTables(Database& db, qint64 company)
{
    QStringList tables;
    eachKeptRefusal(db,
                    QStringLiteral("select distinct tabela from registro_recusado "
                                   "where empresa_idpk = :empresa and tabela <> ''"),
                    {{QStringLiteral("empresa"), company}},
                    [&](const Statement& row) { tables << row.columnText(0); });
    return tables;
}

// The text after the first space of registro is compared with the trimmed key. For example,
// "pcb_idpk 42" matches the key " 42 ". A value that itself contains spaces still matches, because
// only the first space is cut.
void KeptRefusals::forgetDeleted(Database& db, qint64 company, const QString& table, const QString& key)
{
    Database::Lock lock = db.lock();
    if (!keptRefusalsTableExists(db))
        return;
    // registro is "key_column value".
    db.execute(
        QStringLiteral("delete from registro_recusado where empresa_idpk = :empresa and tabela = :tabela "
                       "and substr(registro, instr(registro, ' ') + 1) = :chave"),
        {{QStringLiteral("empresa"), company},
         {QStringLiteral("tabela"), table},
         {QStringLiteral("chave"), key.trimmed()}});
}

// Removes this company's rows that have no table name, meaning refusals left to be fetched again
// rather than kept.
void KeptRefusals::forgetFetched(Database& db, qint64 company)
{
    Database::Lock lock = db.lock();
    if (!keptRefusalsTableExists(db))
        return;
    db.execute(QStringLiteral("delete from registro_recusado where empresa_idpk = :empresa and tabela = ''"),
               {{QStringLiteral("empresa"), company}});
}

// Counts every row of the company. first is "registro: motivo" of the oldest one.
KeptRefusals::Summary KeptRefusals::summary(Database& db, qint64 company)
{
    Summary summary;
    eachKeptRefusal(db,
                    QStringLiteral("select registro, motivo from registro_recusado "
                                   "where empresa_idpk = :empresa order by rowid"),
                    {{QStringLiteral("empresa"), company}}, [&](const Statement& row) {
                        // The post-increment makes only the first row set first.
                        if (summary.count++ == 0)
                            summary.first =
                                QStringLiteral("%1: %2").arg(row.columnText(0), row.columnText(1));
                    });
    return summary;
}

// The company text is trimmed and must be a positive number. For example, " 7 " gives 7, while
// "abc", "0" or "-3" give 0, which turns off remembering in note.
RecordRefusals::RecordRefusals(Database& db, const QString& company) : db_(&db)
{
    bool ok = false;
    const qint64 id = company.trimmed().toLongLong(&ok);
    company_ = ok && id > 0 ? id : 0;
}

// Resets the counters and the noted records. The database and the company stay, so one object can
// serve several pages or runs.
void RecordRefusals::clear()
{
    count_ = 0;
    kept_ = 0;
    logged_ = 0;
    first_.clear();
    notedRecords_.clear();
}

bool RecordRefusals::isLocalRefusal(const std::exception& error,
                                    const std::function<bool(const QString& column)>& carried)
{
    // An exception that is not a DatabaseError, or one without an SQLite code, is the record's
    // fault and gives false.
    const auto* database = dynamic_cast<const DatabaseError*>(&error);
    // Without SQLite's code the store's own checks refused the record (no
    // usable key, an unreadable date), as does any conversion outside it.
    if (!database || database->code() == 0)
        return false;
    // Sorts by SQLite's primary result code. A wrong key type or a value past the length limit is
    // the record's fault.
    switch (database->primaryCode()) {
    case SQLITE_MISMATCH: // a key of the wrong type
    case SQLITE_TOOBIG:   // a value past the length limit
        return false;
    // Any constraint other than NOT NULL is blamed on the local schema.
    case SQLITE_CONSTRAINT:
        // The other constraints (UNIQUE, CHECK, triggers) are the local
        // schema's. A NOT NULL column is the record's when it sent the
        // column empty; when the record never carried it, see above.
        if (database->code() != SQLITE_CONSTRAINT_NOTNULL)
            return true;
        // Without a way to tell which columns the record carried, a NOT NULL failure stays the
        // record's fault.
        if (!carried)
            return false;
        {
            // The column is the text after the last dot; for example, "...failed: venda.ven_obs"
            // gives "ven_obs". It is the local schema's fault only when the record did not carry
            // that column and notNullOfLocalSchema agrees.
            const QString column = database->message().section(QLatin1Char('.'), -1).trimmed();
            return !column.isEmpty() && !carried(column) && notNullOfLocalSchema(database->message());
        }
    // Any other SQLite failure, such as a full disk or an I/O error, is local.
    default:
        return true;
    }
}

bool RecordRefusals::note(const QString& label, const QString& record, const std::exception& error,
                          const Record& about)
{
    // Refusals that are the record's fault are not counted here; noteOrLog logs them instead.
    if (!isLocalRefusal(error, about.carried))
        return false;
    const QString why = QString::fromUtf8(error.what());
    bool fresh = true;
    bool kept = false;
    // Remembered only inside the page's transaction, so that it goes with
    // the page when SQLite undoes it.
    if (db_ && company_ > 0 && !record.isEmpty() && db_->inTransaction()) {
        try {
            const std::optional<KeptRefusals::Entry> before =
                KeptRefusals::find(*db_, company_, label, record);
            // Only a new refusal, or one whose cause or content changed, is logged. For example,
            // the same record failing with the same message on the next run is stored again but
            // not logged, and logged_ stays unchanged.
            fresh = !before || before->cause != why || before->content != about.content;
            KeptRefusals::remember(*db_, company_, {label, record, about.table, why, about.content});
            // A refusal counts as kept only when the caller named a table for it.
            kept = !about.table.isEmpty();
        } catch (const std::exception&) {
            // Not remembered (the disk that refused the record, say): said
            // again by the next run, and the mark stays.
            fresh = true;
        }
    }
    // The log line tells whether the record stays stored for writing again or is fetched again
    // because the company's mark stays.
    if (fresh) {
        const QString what =
            record.isEmpty() ? QStringLiteral("Registro") : QStringLiteral("Registro ") + record;
        const QString fate =
            kept ? QStringLiteral("ele fica guardado e é gravado de novo a cada sincronização")
                 : QStringLiteral("a marca da empresa fica e ele é buscado de novo");
        RegistrarExcecao(QStringLiteral("%1 recusado pela base local; %2: %3").arg(what, fate, why),
                         QStringLiteral("EDatabaseError"), label);
        ++logged_;
    }
    // first_ holds the first refusal since construction or clear, with the record's identity when
    // there is one.
    if (count_++ == 0)
        first_ = record.isEmpty() ? why : QStringLiteral("%1: %2").arg(record, why);
    if (kept)
        ++kept_;
    // A set, so a record refused twice appears once.
    if (!record.isEmpty())
        notedRecords_.insert(record);
    return true;
}

void RecordRefusals::noteOrLog(const QString& label, const QString& record, const std::exception& error,
                               const Record& about)
{
    if (note(label, record, error, about))
        return;
    // The log class follows the exception type: "EDatabaseError" for a DatabaseError,
    // "EConvertError" for anything else.
    const bool store = dynamic_cast<const DatabaseError*>(&error) != nullptr;
    RegistrarExcecao(QString::fromUtf8(error.what()),
                     store ? QStringLiteral("EDatabaseError") : QStringLiteral("EConvertError"), label);
}

QString RecordRefusals::pageUndone(const std::exception& cause)
{
    return QStringLiteral("a base local desfez a página inteira (%1); ela volta na próxima sincronização")
        .arg(QString::fromUtf8(cause.what()));
}

// Lets a caller stop the page as soon as SQLite has ended the transaction. The TransactionEnded
// exception carries pageUndone's text.
void RecordRefusals::requireTransaction(Database& db, const std::exception& cause)
{
    if (!db.inTransaction())
        throw TransactionEnded(pageUndone(cause).toStdString());
}

// With no refusals the run is done. Otherwise it is incomplete: kept is true only when every
// refusal was kept, and known is true only when none was logged, meaning all of them repeated
// remembered ones. For example, 3 refusals, 3 kept and 0 logged give kept true and known true.
RunResult RecordRefusals::result(const QString& where) const
{
    if (count_ == 0)
        return RunResult::done();
    RunResult run = RunResult::incomplete(QStringLiteral("%1: %2").arg(where, describe(count_, first_)));
    run.kept = kept_ == count_;
    run.known = logged_ == 0;
    return run;
}

// For example, (2, "ven_idpk 5: ...") gives "2 registros recusados pela base local; o primeiro,
// ven_idpk 5: ...".
QString RecordRefusals::describe(int count, const QString& first)
{
    return QStringLiteral("%1 %2 pela base local; o primeiro, %3")
        .arg(QString::number(count),
             count == 1 ? QStringLiteral("registro recusado") : QStringLiteral("registros recusados"), first);
}

// One pair of surrounding double quotes is removed after trimming, so the key "ven_idpk" with the
// value "\"12\"" gives "ven_idpk 12". A null key or an empty value gives empty text, which note
// neither remembers nor adds to the noted records.
QString RecordRefusals::identify(const char* key, const QString& value)
{
    QString text = value.trimmed();
    if (text.size() >= 2 && text.front() == QLatin1Char('"') && text.back() == QLatin1Char('"'))
        text = text.mid(1, text.size() - 2);
    if (!key || text.isEmpty())
        return {};
    return QStringLiteral("%1 %2").arg(QLatin1String(key), text);
}

} // namespace zk::sync

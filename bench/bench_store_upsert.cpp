// Product records from the service into the local store: 100,000 records of
// about 1.5 KB of JSON each, in pages of 2,000 as the service sends them,
// through the real path (each page read straight into the record upserter,
// with the field conversions, one transaction per page) into a fresh
// database, and the same rows through a bare prepared INSERT in one
// transaction.
#include "core/base/json.h"
#include "core/store/database.h"
#include "core/store/recordpage.h"
#include "core/store/recordupserter.h"
#include "core/store/schema.h"
#include "core/store/statement.h"
#include "core/store/transaction.h"
#include "product_records.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// 100,000 records in pages of 2,000 give 50 pages, so the real path commits 50 transactions while
// the bare insert commits one.
constexpr int kRecords = 100000;
constexpr int kPage = 2000;

using Clock = std::chrono::steady_clock;

// Converts a steady-clock duration to fractional seconds for printing; 1,500 ms becomes 1.5.
double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Removes any file left under the name, then opens it and creates the schema's tables, so each
// phase starts from its own empty store; the Database object goes out of scope before the path is
// returned, and each phase opens its own.
QString freshFile(const QTemporaryDir& dir, const char* name)
{
    const QString file = dir.path() + "/" + name;
    QFile::remove(file);
    zk::Database db(file);
    zk::CriarTabelasFaltantes(db);
    return file;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;

    // The pages as text, as they arrive from the service.
    size_t recordBytes = 0;
    // productPages fills recordBytes through the reference; the report divides it by kRecords to
    // print the average record size.
    const std::vector<std::string> pages = bench::productPages(kRecords, kPage, recordBytes);

    // Real path: each page read straight into the upserter, one transaction
    // per page, as the product download stores a page.
    const QString realFile = freshFile(dir, "real.db");
    // realTime adds up, page by page, parsing, converting and storing; readTime adds up the second
    // pass, which parses and converts without storing.
    Clock::duration realTime{}, readTime{};
    {
        zk::Database db(realFile);
        zk::RecordUpserter upserter(db, "produto", "pro_idpk");
        for (const std::string& text : pages) {
            const auto t0 = Clock::now();
            zk::RecordPage page(text);
            // A page that is not JSON, or whose envelope status is not "sucesso", ends the run
            // with exit code 1, so no timings are printed for it.
            if (!page.isJson() || page.envelope().value("status", "") != "sucesso")
                return 1;
            {
                // Foreign-key checks are off and one transaction spans the page, so its 2,000
                // upserts commit together, as the product download stores a page.
                zk::ForeignKeysOff foreignKeysOff(db);
                zk::Transaction tr(db);
                page.store(upserter);
                tr.commit();
            }
            realTime += Clock::now() - t0;
        }
        // Anything but exactly kRecords product rows ends the run with exit code 2, before the
        // timings are used.
        if (db.scalar("select count(*) from produto").toInt() != kRecords)
            return 2;
        // The same reading and converting without storing, for the split.
        for (const std::string& text : pages) {
            const auto t0 = Clock::now();
            zk::RecordPage page(text);
            // The callback returns false for every record; this pass is timed as the parse+convert
            // share, and the store share is later taken as the difference from realTime.
            page.store(upserter, [](const zk::RecordView&, zk::Params&) { return false; });
            readTime += Clock::now() - t0;
        }
    }

    // For comparison: the whole page parsed into a document first, then each
    // record stored from it.
    const QString domFile = freshFile(dir, "dom.db");
    Clock::duration domParse{}, domStore{};
    {
        zk::Database db(domFile);
        zk::RecordUpserter upserter(db, "produto", "pro_idpk");
        for (const std::string& text : pages) {
            const auto t0 = Clock::now();
            std::optional<zk::Json> page = zk::tryParseJson(text);
            // t1 splits each page's time into the whole-document parse and the per-record upserts.
            const auto t1 = Clock::now();
            {
                zk::ForeignKeysOff foreignKeysOff(db);
                zk::Transaction tr(db);
                for (const zk::Json& record : (*page)["registros"])
                    upserter.upsert(record);
                tr.commit();
            }
            domParse += t1 - t0;
            domStore += Clock::now() - t1;
        }
    }

    // Bare prepared INSERT of the same rows, values taken out beforehand.
    const QString bareFile = freshFile(dir, "bare.db");
    std::vector<std::string> columns;
    {
        zk::Database db(bareFile);
        // Column 1 of each table_info row is a column name, read in table order, so bind slot i+1
        // later matches columns[i].
        zk::Statement info(db, QString("pragma table_info(produto)"));
        while (info.step())
            columns.push_back(info.columnText(1).toStdString());
    }
    struct BareValue
    {
        int kind = 0; // 0 null, 1 integer, 2 real, 3 text
        int64_t integer = 0;
        double real = 0;
        std::string text;
    };
    // Rows are converted before the timer starts, so bareTime covers only binding, executing and
    // the commit; values that are neither numbers nor strings keep kind 0 and are bound as NULL.
    std::vector<std::vector<BareValue>> rows;
    rows.reserve(kRecords);
    for (const std::string& text : pages) {
        const zk::Json page = *zk::tryParseJson(text);
        for (const zk::Json& r : page["registros"]) {
            std::vector<BareValue> row(columns.size());
            for (size_t i = 0; i < columns.size(); ++i) {
                const zk::Json& v = r[columns[i]];
                // Integers are tested before the general number case, so 42 keeps kind 1 and only
                // values such as 3.5 get kind 2.
                if (v.is_number_integer())
                    row[i] = {1, v.get<int64_t>(), 0, {}};
                else if (v.is_number())
                    row[i] = {2, 0, v.get<double>(), {}};
                else if (v.is_string())
                    row[i] = {3, 0, 0, v.get<std::string>()};
            }
            rows.push_back(std::move(row));
        }
    }
    Clock::duration bareTime{};
    {
        zk::Database db(bareFile);
        std::string sql = "INSERT INTO produto (";
        std::string values;
        for (size_t i = 0; i < columns.size(); ++i) {
            // For columns a, b, c this builds "INSERT INTO produto (a,b,c) VALUES (?,?,?)".
            sql += (i ? "," : "") + columns[i];
            values += (i ? ",?" : "?");
        }
        sql += ") VALUES (" + values + ")";
        zk::Statement insert(db, std::string_view(sql));
        // The clock starts after the statement is prepared, so preparing it is not counted.
        const auto t0 = Clock::now();
        zk::ForeignKeysOff foreignKeysOff(db);
        zk::Transaction tr(db);
        for (const auto& row : rows) {
            for (size_t i = 0; i < row.size(); ++i) {
                const int slot = static_cast<int>(i + 1);
                switch (row[i].kind) {
                case 1:
                    insert.bindInt64(slot, row[i].integer);
                    break;
                case 2:
                    insert.bindDouble(slot, row[i].real);
                    break;
                case 3:
                    insert.bindText(slot, std::string_view(row[i].text));
                    break;
                default:
                    insert.bindNull(slot);
                    break;
                }
            }
            insert.execute();
        }
        tr.commit();
        bareTime = Clock::now() - t0;
    }

    const double realSeconds = seconds(realTime);
    const double readSeconds = seconds(readTime);
    // The store share is derived: a real path of 4.0 s with 1.5 s of reading gives 2.5 s of
    // storing, 62% of the whole.
    const double storeSeconds = realSeconds - readSeconds;
    const double bareSeconds = seconds(bareTime);
    std::printf("records: %d, average JSON record: %.0f bytes, pages of %d\n", kRecords,
                double(recordBytes) / kRecords, kPage);
    std::printf("real path (read page, convert, upsert): %.0f records/s (%.3f s)\n", kRecords / realSeconds,
                realSeconds);
    std::printf("  parse+convert: %.3f s (%.0f%%), store: %.3f s (%.0f%%)\n", readSeconds,
                100.0 * readSeconds / realSeconds, storeSeconds, 100.0 * storeSeconds / realSeconds);
    std::printf("bare prepared INSERT, one transaction: %.0f records/s (%.3f s)\n", kRecords / bareSeconds,
                bareSeconds);
    // Two ratios against the bare insert: the store share alone, then the whole real path with
    // parsing included.
    std::printf("store / bare insert: %.2fx; whole real path / bare insert: %.2fx\n",
                storeSeconds / bareSeconds, realSeconds / bareSeconds);
    std::printf("for comparison, document parse then upsert: %.0f records/s (parse %.3f s, store %.3f s)\n",
                kRecords / seconds(domParse + domStore), seconds(domParse), seconds(domStore));
    return 0;
}

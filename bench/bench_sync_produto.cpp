// The product download end to end: 100,000 products (a unit, two package
// barcodes and a photo each) through TProduto from the fake service, whose
// 50 pages of 2,000 are built beforehand and served as they are, into a new
// database. Beside it, in the same run: the store's own page path (the same
// pages read by RecordPage into the upserters of the four tables, one
// transaction per page, no HTTP, no client), the same reading without
// storing (the parse share), and a bare prepared INSERT of the same rows.
#include "core/base/json.h"
#include "core/base/paths.h"
#include "core/store/database.h"
#include "core/store/recordpage.h"
#include "core/store/recordupserter.h"
#include "core/store/schema.h"
#include "core/store/statement.h"
#include "core/store/transaction.h"
#include "fake_cloud.h"
#include "product_records.h"
#include "sync/hub.h"
#include "sync/produto.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// 100,000 records in pages of 2,000 make 50 pages, served again in each of the 5 rounds.
constexpr int kRecords = 100000;
constexpr int kPage = 2000;
constexpr int kRounds = 5;

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Deletes any earlier file, creates the schema's missing tables in a new database and closes it
// when db goes out of scope; callers open the returned path again.
QString freshFile(const QString& file)
{
    QFile::remove(file);
    zk::Database db(file);
    zk::CriarTabelasFaltantes(db);
    return file;
}

// The four upserters of a product page and the nested reader.
struct ProductStore
{
    // Each upserter writes one table, keyed by that table's idpk column.
    explicit ProductStore(zk::Database& db)
        : produto(db, "produto", "pro_idpk"), unidade(db, "produto_unidade", "pru_idpk"),
          barra(db, "produto_pacote_barra", "pcb_idpk"), foto(db, "produto_foto", "prf_idpk")
    {}
    zk::RecordUpserter produto, unidade, barra, foto;
    // Reads the nested arrays of a product record into the three nested upserters.
    zk::NestedRecords nested;

    // store = false reads every member and converts it, storing nothing.
    zk::RecordPageHooks hooks(bool store)
    {
        zk::RecordPageHooks h;
        zk::RecordPageHooks none;
        // In the reading pass each nested record's hook returns false; in the storing pass none
        // stays empty.
        if (!store)
            none.before = [](const zk::RecordView&, zk::Params&) {
                return false;
            };
        // Captures this, so the returned hooks are only valid while this ProductStore lives; none
        // is copied into the lambda.
        h.before = [this, store, none](const zk::RecordView& r, zk::Params&) {
            // Before each product row, its unit, barcode and photo arrays are handled first; the
            // hook then returns store, true in the storing pass and false in the reading pass.
            nested.store(r.raw("produto_unidade"), unidade, none);
            nested.store(r.raw("produto_pacote_barra"), barra, none);
            nested.store(r.raw("produto_foto"), foto, none);
            return store;
        };
        return h;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    zk::Paths::setDataRoot(dir.path() + "/");

    size_t recordBytes = 0;
    // recordBytes is the products' JSON size, used for the average record size printed at the end.
    const std::vector<std::string> pages = bench::productPages(kRecords, kPage, recordBytes);

    // 1 and 2, alternating over a few rounds (the best of each is kept, so a
    // busy moment of the machine does not decide the comparison): the client
    // from the fake service into the hub's new database, and the store's own
    // page path over the same pages into a new file.
    zk::fake::FakeCloud cloud;
    cloud.start();
    // The service address is set before any hub is made.
    qputenv("ZELKORIA_API_URL", QByteArray::fromStdString(cloud.baseUrl()));
    // Best times start at the largest duration, so the first round always sets them.
    Clock::duration clientTime = Clock::duration::max(), storePath = Clock::duration::max();
    Clock::duration parseOnly = Clock::duration::max();
    zk::sync::DownloadTimings timings;
    std::vector<double> roundRatios; // client / store page path, per round
    for (int round = 0; round < kRounds; ++round) {
        Clock::duration clientRound{};
        zk::Paths::setDataRoot(dir.path() + QStringLiteral("/round%1/").arg(round));
        // The 50 pages are queued again in every round, before that round's download.
        for (const std::string& page : pages)
            cloud.addFault("Produto/Produto", zk::fake::Fault::answer(page));
        {
            // The hub lives in this block, so its database is closed before the store page path
            // runs.
            zk::sync::TSincronizacao hub(QStringLiteral("P"));
            // The hub's new database needs its tables before TProduto stores into it.
            zk::CriarTabelasFaltantes(hub.ConexaoWeb());
            hub.setToken(QStringLiteral("bench"));
            hub.setEmpresaIdpk(QStringLiteral("1234"));
            auto& produto = hub.client<zk::sync::TProduto>();
            const auto t0 = Clock::now();
            // Only get() is timed; creating the hub and the tables is not.
            const zk::sync::RunResult result = produto.get();
            const auto took = Clock::now() - t0;
            if (!result) {
                std::fprintf(stderr, "download incomplete: %s\n", qPrintable(result.reason));
                return 1;
            }
            // Exits with 2 unless all 100,000 products and 200,000 barcodes arrived.
            if (hub.ConexaoWeb().scalar("select count(*) from produto").toInt() != kRecords ||
                hub.ConexaoWeb().scalar("select count(*) from produto_pacote_barra").toInt() != 2 * kRecords)
                return 2;
            // The round's client time is kept whether or not it is the best, for that round's
            // ratio.
            clientRound = took;
            if (took < clientTime) {
                clientTime = took;
                // The wait and write split printed later comes from the best client round only.
                timings = produto.lastTimings();
            }
        }

        zk::Database db(freshFile(dir.path() + QStringLiteral("/store%1.db").arg(round)));
        ProductStore s(db);
        const zk::RecordPageHooks storing = s.hooks(true);
        Clock::duration took{};
        // Each page's time includes building the RecordPage, turning foreign keys off, the
        // transaction and the commit, the same work the client does per page.
        for (const std::string& text : pages) {
            const auto t0 = Clock::now();
            zk::RecordPage page(text);
            // Declared before tr, so the foreign-key guard lasts until the transaction has ended.
            zk::ForeignKeysOff foreignKeysOff(db);
            zk::Transaction tr(db);
            page.store(s.produto, storing);
            tr.commit();
            took += Clock::now() - t0;
        }
        storePath = std::min(storePath, took);
        // Compares the client with the store path of the same round, while the figures above keep
        // each path's best separately.
        roundRatios.push_back(seconds(clientRound) / seconds(took));
        // The reading pass has no transaction or foreign-key guard, because nothing is written;
        // its time is taken as the parse share.
        const zk::RecordPageHooks reading = s.hooks(false);
        took = {};
        for (const std::string& text : pages) {
            const auto t0 = Clock::now();
            zk::RecordPage page(text);
            page.store(s.produto, reading);
            took += Clock::now() - t0;
        }
        parseOnly = std::min(parseOnly, took);
    }
    cloud.stop();

    // 3. A bare prepared INSERT of the same rows (product columns, the unit
    // once, the barcodes and photos), values taken out beforehand.
    struct Row
    {
        // One value per table column in table order, JSON null where the record lacks the column
        // or holds an array or object there.
        std::vector<zk::Json> values;
    };
    struct Table
    {
        const char* name;
        std::vector<std::string> columns;
        std::vector<Row> rows;
        std::vector<bool> present; // columns the records carry: the others keep their defaults
    };
    // Only three tables are extracted; produto_unidade gets a single row inserted below.
    std::vector<Table> tables = {
        {"produto", {}, {}, {}}, {"produto_pacote_barra", {}, {}, {}}, {"produto_foto", {}, {}, {}}};
    const QString bareFile = freshFile(dir.path() + "/bare.db");
    Clock::duration bareTime{};
    {
        zk::Database db(bareFile);
        for (Table& t : tables) {
            // Column 1 of table_info is the column name, so columns follows the table's column
            // order.
            zk::Statement info(db, QStringLiteral("pragma table_info(%1)").arg(t.name));
            while (info.step())
                t.columns.push_back(info.columnText(1).toStdString());
        }
        for (const std::string& text : pages) {
            const zk::Json page = *zk::tryParseJson(text);
            for (const zk::Json& r : page["registros"]) {
                // A column counts as present if any record of the table carries it, so present is
                // the union over all records; the resize only grows it the first time.
                auto take = [](Table& t, const zk::Json& rec) {
                    Row row;
                    for (const auto& c : t.columns)
                        row.values.push_back(rec.contains(c) && !rec[c].is_structured() ? rec[c]
                                                                                        : zk::Json());
                    t.present.resize(t.columns.size());
                    for (size_t i = 0; i < t.columns.size(); ++i)
                        if (rec.contains(t.columns[i]))
                            t.present[i] = true;
                    t.rows.push_back(std::move(row));
                };
                take(tables[0], r);
                // Barcodes and photos come from the product's nested arrays; the product row
                // itself took only non-structured values.
                for (const zk::Json& b : r["produto_pacote_barra"])
                    take(tables[1], b);
                for (const zk::Json& f : r["produto_foto"])
                    take(tables[2], f);
            }
        }
        std::vector<std::unique_ptr<zk::Statement>> inserts;
        for (const Table& t : tables) {
            // Only present columns are named; with columns a, b, c and b absent this gives "INSERT
            // INTO t (a,c) VALUES (?,?)".
            std::string sql = std::string("INSERT INTO ") + t.name + " (";
            std::string values;
            for (size_t i = 0; i < t.columns.size(); ++i) {
                if (!t.present[i])
                    continue;
                sql += (values.empty() ? "" : ",") + t.columns[i];
                values += (values.empty() ? "?" : ",?");
            }
            sql += ") VALUES (" + values + ")";
            inserts.push_back(std::make_unique<zk::Statement>(db, std::string_view(sql)));
        }
        // Extraction and preparing the statements happen before this point and are not timed.
        const auto t0 = Clock::now();
        zk::ForeignKeysOff foreignKeysOff(db);
        zk::Transaction tr(db);
        db.execute(
            "INSERT INTO produto_unidade (pru_idpk, pru_descricao, pru_sigla) VALUES (1, 'UNIDADE', 'UN')");
        for (size_t t = 0; t < tables.size(); ++t) {
            zk::Statement& insert = *inserts[t];
            for (const Row& row : tables[t].rows) {
                // slot counts only present columns from 1, matching the order of the ?
                // placeholders.
                int slot = 0;
                for (size_t i = 0; i < row.values.size(); ++i) {
                    if (!tables[t].present[i])
                        continue;
                    ++slot;
                    const zk::Json& v = row.values[i];
                    // Integers are tested before other numbers so they bind as int64; anything
                    // neither number nor string, null included, binds null.
                    if (v.is_number_integer())
                        insert.bindInt64(slot, v.get<int64_t>());
                    else if (v.is_number())
                        insert.bindDouble(slot, v.get<double>());
                    else if (v.is_string())
                        insert.bindText(slot, std::string_view(v.get_ref<const std::string&>()));
                    else
                        insert.bindNull(slot);
                }
                insert.execute();
            }
        }
        tr.commit();
        bareTime = Clock::now() - t0;
    }

    const double client = seconds(clientTime);
    const double wait = seconds(timings.wait);
    const double write = seconds(timings.write);
    const double store = seconds(storePath);
    const double parse = seconds(parseOnly);
    const double bare = seconds(bareTime);
    std::printf("best of %d rounds\n", kRounds);
    std::printf(
        "records: %d products (+%d barcodes, %d photos), average JSON product: %.0f bytes, pages of %d\n",
        kRecords, 2 * kRecords, kRecords, double(recordBytes) / kRecords, kPage);
    std::printf("TProduto from the fake service: %.0f records/s (%.3f s)\n", kRecords / client, client);
    // Store time is write minus the separately measured parse time, so both are approximate; other
    // is what is left of the client time after wait and write.
    std::printf("  wait %.3f s (%.0f%%), parse ~%.3f s (%.0f%%), store ~%.3f s (%.0f%%), other %.3f s\n",
                wait, 100 * wait / client, parse, 100 * parse / client, write - parse,
                100 * (write - parse) / client, client - wait - write);
    std::printf("store's own page path, same pages: %.0f records/s (%.3f s; parse %.3f s, store %.3f s)\n",
                kRecords / store, store, parse, store - parse);
    // The second ratio removes the service wait from the client time only.
    std::printf("client / store page path: %.2fx end to end, %.2fx without the wait (target at most 1.10x)\n",
                client / store, (client - wait) / store);
    std::printf("  each round:");
    for (double r : roundRatios)
        std::printf(" %.2fx", r);
    std::printf("\n");
    std::printf("bare prepared INSERT of the same rows, one transaction: %.0f records/s (%.3f s)\n",
                kRecords / bare, bare);
    // Each path's storing cost, its parse share removed, divided by the bare insert time.
    std::printf("storing / bare insert: client %.2fx, store page path %.2fx (target at most 1.5x)\n",
                (write - parse) / bare, (store - parse) / bare);
    return 0;
}

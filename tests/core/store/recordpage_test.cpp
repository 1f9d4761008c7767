/*
 * Tests RecordPage. It parses a JSON envelope and stores each object in its "registros" array into
 * a table through a RecordUpserter keyed on one column. Hooks run before each record (able to skip
 * it or add extra columns), after it is stored, and when it is refused. NestedRecords stores a
 * nested object or array from its raw text the same way. Each test writes into table t on its own
 * database file made in SetUp.
 */
#include "core/store/database.h"
#include "core/store/recordpage.h"
#include "core/store/recordupserter.h"
#include "core/store/schema.h"
#include "core/store/statement.h"
#include "core/store/transaction.h"
#include "support/temp_data_root.h"

namespace {

class RecordPageTest : public zk::test::TempDataRoot
{
protected:
    void SetUp() override
    {
        TempDataRoot::SetUp();
        db = std::make_unique<zk::Database>(path("p.db"));
        // The declared types are what the checks below rely on. The DATETIME column gets dates
        // rewritten as yyyy-MM-dd, FLOAT gets the text "7.5" as a number, and VARCHAR keeps a
        // number's text.
        db->execute(
            "create table t (id INTEGER PRIMARY KEY, nome VARCHAR(30), valor FLOAT(15,2), quando DATETIME, "
            "filhos INTEGER)");
    }
    std::unique_ptr<zk::Database> db;
};

TEST_F(RecordPageTest, StoresEachRecordAndHandsNestedMembersToTheHook)
{
    const std::string text = R"({"status": "sucesso", "total_registros": 3, "registros": [
        {"id": 1, "nome": "it's \"x\"\u0000y", "valor": "7.5", "quando": "05/03/2024 14:07:09",
         "unidade": {"pru_idpk": 9, "pru_sigla": "UN"}, "barras": [{"pcb_idpk": 1}, {"pcb_idpk": 2}]},
        42,
        {"id": "2", "nome": 10.50, "valor": null, "filhos": null, "desconhecido": [1, 2]},
        {"id": 3, "nome": "pular"}
    ], "mensagem": null})";
    zk::RecordPage page(text);
    ASSERT_TRUE(page.isJson());
    ASSERT_TRUE(page.hasRecords());
    EXPECT_EQ(page.envelope()["status"], "sucesso");
    EXPECT_EQ(page.envelope()["total_registros"], 3);
    EXPECT_TRUE(page.envelope().contains("mensagem"));

    zk::RecordUpserter up(*db, "t", "id");
    std::vector<zk::Json> units;
    size_t barcodes = 0;
    zk::Transaction tr(*db);
    // Returning false skips the record without storing it. Pairs added to extra are stored as
    // extra columns, here filhos = 0 in place of null.
    const int stored = page.store(up, [&](const zk::RecordView& r, zk::Params& extra) {
        if (r.member("nome") == "pular")
            return false;
        if (r.has("unidade"))
            units.push_back(r.member("unidade"));
        barcodes += r.member("barras").size();
        if (r.member("filhos").is_null())
            extra.emplace_back("filhos", 0);
        return true;
    });
    tr.commit();
    EXPECT_EQ(stored, 2);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0]["pru_sigla"], "UN");
    EXPECT_EQ(barcodes, 2u);
    zk::Statement st(*db, QString("select id, nome, valor, quando, filhos from t order by id"));
    ASSERT_TRUE(st.step());
    // The length 10 is given explicitly so that the embedded null byte is part of the compared
    // string.
    EXPECT_EQ(std::string(st.columnTextUtf8(1)), std::string("it's \"x\"\0y", 10));
    EXPECT_EQ(st.columnDouble(2), 7.5);
    EXPECT_EQ(st.columnText(3), "2024-03-05 14:07:09");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnInt64(0), 2);
    EXPECT_EQ(st.columnText(1), "10.50"); // a number's text as written
    EXPECT_TRUE(st.isNull(2));
    EXPECT_EQ(st.columnInt64(4), 0);
    EXPECT_FALSE(st.step());
}

TEST_F(RecordPageTest, PagesThatAreNotRecordPages)
{
    struct Case
    {
        const char* text;
        bool isJson;
        bool hasRecords;
    };
    // Empty text and HTML are not JSON. An object without "registros", or with an object in it, is
    // JSON without records. A top-level array does not count as JSON here. store returns 0 in
    // every case.
    const Case cases[] = {
        {"", false, false},
        {"<html>erro</html>", false, false},
        {R"({"status": "erro", "mensagem": "token expirado"})", true, false},
        {R"({"registros": {"id": 1}})", true, false},
        {R"([{"id": 1}])", false, false},
    };
    zk::RecordUpserter up(*db, "t", "id");
    for (const auto& c : cases) {
        zk::RecordPage page(c.text);
        EXPECT_EQ(page.isJson(), c.isJson) << c.text;
        EXPECT_EQ(page.hasRecords(), c.hasRecords) << c.text;
        EXPECT_EQ(page.store(up), 0) << c.text;
    }
    // Broken inside the array: what came before stays in the caller's
    // transaction, the rest is refused.
    zk::RecordPage broken(R"({"registros": [{"id": 1}, {"id": 2, "nome": "x)");
    // store is checked only if the truncated text is still reported as JSON; if it is, it must
    // throw.
    if (broken.isJson()) {
        EXPECT_THROW(broken.store(up), zk::DatabaseError);
    }
    zk::RecordPage noKey(R"({"registros": [{"nome": "sem chave"}]})");
    // A record without its key throws DatabaseError when no refused hook is given.
    EXPECT_THROW(noKey.store(up), zk::DatabaseError);
}

} // namespace

namespace {

TEST_F(RecordPageTest, RefusedRecordsGoToTheirHookAndThePageGoesOn)
{
    // The key "1) or (1=1" and the date 31/02 are refused. The empty object is neither stored nor
    // refused, and the empty date of record 3 is accepted. That leaves ids 1 and 3.
    const std::string text = R"({"registros": [
        {"id": 1, "nome": "um", "quando": "05/03/2024 14:07:09"},
        {"id": "1) or (1=1", "nome": "chave ruim"},
        {"id": 2, "nome": "data ruim", "quando": "31/02/2024 25:00:00"},
        {},
        {"id": 3, "nome": "tres", "quando": ""}]})";
    zk::RecordPage page(text);
    zk::RecordUpserter up(*db, "t", "id");
    // This makes the unreadable date refuse its whole record.
    up.setRefuseUnreadableDates(true);
    std::vector<std::string> refused, after;
    zk::RecordPageHooks hooks;
    hooks.after = [&](const zk::RecordView& r) {
        after.push_back(r.member("nome").get<std::string>());
    };
    hooks.refused = [&](const zk::RecordView& r, const std::exception&) {
        refused.push_back(r.member("nome").get<std::string>());
    };
    zk::Transaction tr(*db);
    EXPECT_EQ(page.store(up, hooks), 2);
    tr.commit();
    // elementsSeen counts every array element, including the empty object.
    EXPECT_EQ(page.elementsSeen(), 5);
    EXPECT_EQ(refused, (std::vector<std::string>{"chave ruim", "data ruim"}));
    EXPECT_EQ(after, (std::vector<std::string>{"um", "tres"}));
    EXPECT_EQ(db->scalar("select group_concat(id) from t").toString(), QStringLiteral("1,3"));
}

TEST_F(RecordPageTest, NestedRecordsAreStoredFromTheirTextWithTheHooks)
{
    db->execute("create table u (uid INTEGER PRIMARY KEY, pai INTEGER, sigla VARCHAR(5))");
    // 9 and 10 are stored. The bare 7 is skipped quietly, and uid "x" is refused once. Record 2's
    // null and empty array add nothing.
    const std::string text = R"({"registros": [
        {"id": 1, "unidade": {"uid": 9, "sigla": "UN"}, "barras": [{"uid": 10, "sigla": "CX"}, 7, {"uid": "x"}]},
        {"id": 2, "unidade": null, "barras": []}]})";
    zk::RecordPage page(text);
    zk::RecordUpserter up(*db, "t", "id");
    zk::RecordUpserter nestedUp(*db, "u", "uid");
    zk::NestedRecords nested;
    int refused = 0;
    zk::RecordPageHooks child;
    // Every nested row gets pai = 1 from this hook, as "9UN1,10CX1" shows.
    child.before = [](const zk::RecordView&, zk::Params& extra) {
        extra.emplace_back("pai", 1);
        return true;
    };
    child.refused = [&](const zk::RecordView&, const std::exception&) {
        ++refused;
    };
    zk::RecordPageHooks hooks;
    int stored = 0;
    hooks.after = [&](const zk::RecordView& r) {
        // raw hands over the member's JSON text, which NestedRecords parses again. It accepts a
        // single object as well as an array.
        stored += nested.store(r.raw("unidade"), nestedUp, child);
        stored += nested.store(r.raw("barras"), nestedUp, child);
    };
    zk::Transaction tr(*db);
    EXPECT_EQ(page.store(up, hooks), 2);
    tr.commit();
    EXPECT_EQ(stored, 2);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(
        db->scalar("select group_concat(uid || sigla || pai) from (select * from u order by uid)").toString(),
        QStringLiteral("9UN1,10CX1"));
    // Text that is not JSON stores nothing and does not throw.
    EXPECT_EQ(nested.store("not json", nestedUp), 0);
}

} // namespace

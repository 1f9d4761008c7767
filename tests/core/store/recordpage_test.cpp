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
    if (broken.isJson()) {
        EXPECT_THROW(broken.store(up), zk::DatabaseError);
    }
    zk::RecordPage noKey(R"({"registros": [{"nome": "sem chave"}]})");
    EXPECT_THROW(noKey.store(up), zk::DatabaseError);
}

} // namespace

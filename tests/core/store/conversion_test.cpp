/*
 * Tests how JSON values become stored column values, and back, on each conversion path of the
 * store. The paths are JsonParaQuery into a query's edit buffer, RecordUpserter straight into a
 * table, DataSetParaJsonArray from a dataset to JSON, JsonParaMemTable into a memory table, and
 * JsonParaParametros into bound parameters. The fixture gives every test a new database whose
 * table t holds one column of each type that matters: text, float, date-time, date, time and big
 * integer. storeWithQuery is the common route for single values: it empties t, posts one row
 * through JsonParaQuery, then reads the six non-key columns back with a plain statement. Number
 * parsing is checked against ObterValorJsonDouble, so every path must agree with it.
 */
#include "core/store/database.h"
#include "core/store/datasetjson.h"
#include "core/store/memtable.h"
#include "core/store/query.h"
#include "core/store/recordupserter.h"
#include "core/store/schema.h"
#include "core/store/statement.h"
#include "support/temp_data_root.h"

namespace {

// The declared column types of t are what the tests below read conversions by, so changing a type
// changes many expected values.
class ConversionTest : public zk::test::TempDataRoot
{
protected:
    void SetUp() override
    {
        // The base fixture's SetUp runs before path() is used, since the database file is placed
        // under the root it prepares.
        TempDataRoot::SetUp();
        db = std::make_unique<zk::Database>(path("c.db"));
        db->execute("create table t (id INTEGER PRIMARY KEY, nome VARCHAR(30), valor FLOAT(15,2), "
                    "quando DATETIME, dia DATE, hora TIME, grande BIGINT)");
    }
    zk::Json parse(const char* text) { return zk::Json::parse(text); }
    // Copies obj into a new row of t through JsonParaQuery and returns it as stored.
    QVariantList storeWithQuery(const zk::Json& obj)
    {
        // Emptying t keeps id 1 free, so each case's append never meets the row left by the
        // previous case.
        db->execute("delete from t");
        zk::Query q(*db, "select * from t");
        q.open();
        q.append();
        // The key is set by hand because most cases carry no id at all.
        q.field("id").setAsInteger(1);
        // EXPECT rather than ASSERT lets the row still post, so the value check in the caller
        // shows what was actually stored.
        EXPECT_TRUE(zk::JsonParaQuery(&q, &obj));
        q.post();
        // A separate Statement reads what SQLite holds rather than the query's buffer; the column
        // order here is the index order used by Case::column.
        zk::Statement st(*db, QString("select nome, valor, quando, dia, hora, grande from t"));
        QVariantList out;
        // If no row was stored the list stays empty, and the caller's size check fails naming the
        // JSON text.
        if (st.step())
            for (int i = 0; i < 6; ++i)
                out << st.value(i);
        return out;
    }
    std::unique_ptr<zk::Database> db;
};

TEST_F(ConversionTest, JsonParaQueryConvertsEachPairByTheFieldType)
{
    // A default QVariant is invalid; it is the expected read-back of a SQL NULL column.
    const QVariant null;
    struct Case
    {
        const char* json;
        int column; // 0 nome, 1 valor, 2 quando, 3 dia, 4 hora, 5 grande
        QVariant expected;
    };
    // Null text stores an empty string while null float and date-time stay NULL; numeric text is
    // read only in dot-decimal form, so "7,5", ".5" and the overflowing "1e999" all store 0; an
    // unreadable date stores a fixed fallback rather than NULL; 3000000000 checks that BIGINT is
    // not cut to 32 bits, and 7.5 into BIGINT stores 0, not 7.
    const Case cases[] = {
        {R"({"nome": null})", 0, QString("")},
        {R"({"valor": null})", 1, null},
        {R"({"quando": null})", 2, null},
        {R"({"nome": 12})", 0, QString("12")},
        {R"({"nome": true})", 0, QString("true")},
        {R"({"nome": {"a": 1}})", 0, QString("")},
        {R"({"NOME": "caixa alta"})", 0, QString("caixa alta")},
        {R"({"valor": "7.5"})", 1, 7.5},
        {R"({"valor": "7,5"})", 1, 0.0},
        {R"({"valor": "007.50"})", 1, 7.5}, // leading zeros, as the document reader takes them
        {R"({"valor": "1e2"})", 1, 100.0},
        {R"({"valor": ".5"})", 1, 0.0},
        {R"({"valor": "1e999"})", 1, 0.0},
        {R"({"valor": 2.5})", 1, 2.5},
        {R"({"valor": true})", 1, 1.0},
        {R"({"quando": "05/03/2024 14:07:09"})", 2, QString("2024-03-05 14:07:09")},
        {R"({"quando": "2024-03-05T14:07:09.123Z"})", 2, QString("2024-03-05 14:07:09")},
        {R"({"quando": "5/3/2024"})", 2, QString("2024-03-05 00:00:00")},
        {R"({"quando": "ontem"})", 2, QString("1899-12-30 00:00:00")},
        {R"({"dia": "05/03/2024 14:07:09"})", 3, QString("2024-03-05")},
        {R"({"hora": "14:07"})", 4, QString("14:07:00")},
        {R"({"grande": 3000000000})", 5, QVariant::fromValue<qint64>(3000000000LL)},
        {R"({"grande": "3000000000"})", 5, QVariant::fromValue<qint64>(3000000000LL)},
        {R"({"grande": "12abc"})", 5, QVariant::fromValue<qint64>(0)},
        {R"({"grande": 7.5})", 5, QVariant::fromValue<qint64>(0)},
    };
    for (const auto& c : cases) {
        const QVariantList row = storeWithQuery(parse(c.json));
        ASSERT_EQ(row.size(), 6) << c.json;
        // Streaming the JSON and the value read names the failing case among the many above.
        EXPECT_EQ(row[c.column], c.expected) << c.json << " got " << row[c.column].toString().toStdString();
    }
}

// A number in a string must store the same value whether it arrives through
// the bulk upsert or the dataset copy, and the same as the document reader.
TEST_F(ConversionTest, NumbersInTextsReadTheSameOnEveryPath)
{
    // The texts cover where paths could disagree: comma decimal, leading and trailing dot, hex, a
    // leading space, overflow, letters and empty text.
    for (const char* text :
         {"7.5", "-0.25", "007.50", "1E3", "2e-2", "7,5", ".5", "5.", "1e999", "0x10", " 7", "abc", ""}) {
        SCOPED_TRACE(text);
        const zk::Json obj = {{"id", 1}, {"valor", text}};
        // The test fixes no number itself; the document reader's value is the reference that both
        // store paths must equal.
        const double expected = zk::ObterValorJsonDouble(obj, "valor");
        db->execute("delete from t");
        zk::RecordUpserter(*db, "t", "id").upsert(obj);
        EXPECT_EQ(db->scalar("select valor from t").toDouble(), expected);
        // storeWithQuery empties t again before posting, so the upserted row cannot mask its
        // result; index 1 is valor.
        EXPECT_EQ(storeWithQuery(obj)[1].toDouble(), expected);
    }
}

TEST_F(ConversionTest, HostileTextsAreStoredAsData)
{
    // The length argument keeps the embedded NUL, which a constructor from a plain char pointer
    // would stop at.
    const std::string nul("a\0b", 3);
    const std::string huge(2 * 1024 * 1024, 'x');
    const std::vector<std::string> texts = {
        "'; drop table t; --",
        "\"quoted\" and 'apostrophes'",
        nul,
        huge,
        "Ação ñ ü 中文 العربية 🙂",
        "\\u0000",
    };
    for (const auto& text : texts) {
        // An unknown column and a non-numeric valor ride along: the upsert must skip the first and
        // store 0 for the second without failing.
        zk::Json obj = {{"id", 1}, {"nome", text}, {"coluna_que_nao_existe", "x"}, {"valor", "abc"}};
        db->execute("delete from t");
        zk::RecordUpserter up(*db, "t", "id");
        up.upsert(obj);
        zk::Statement st(*db, QString("select nome, valor from t"));
        ASSERT_TRUE(st.step());
        EXPECT_EQ(std::string(st.columnTextUtf8(0)), text);
        EXPECT_EQ(st.columnDouble(1), 0.0);
        // The same through the dataset copy.
        db->execute("delete from t");
        zk::Query q(*db, "select * from t");
        q.open();
        q.append();
        EXPECT_TRUE(zk::JsonParaQuery(&q, &obj));
        q.post();
        // fromUtf8 with the explicit size keeps the NUL and every multibyte character for the
        // comparison.
        EXPECT_EQ(db->scalar("select nome from t").toString(), QString::fromUtf8(text.data(), text.size()));
    }
    // Only t still exists, so none of the SQL-looking texts ran as a statement.
    EXPECT_EQ(db->tableNames(), QStringList{"t"});
}

TEST_F(ConversionTest, JsonParaQueryNeedsAnEditOrInsertState)
{
    db->execute("insert into t (id, nome) values (1, 'antes')");
    zk::Query q(*db, "select * from t");
    const zk::Json obj = {{"nome", "depois"}};
    EXPECT_FALSE(zk::JsonParaQuery(nullptr, &obj));
    EXPECT_FALSE(zk::JsonParaQuery(&q, nullptr));
    EXPECT_FALSE(zk::JsonParaQuery(&q, &obj)); // opened, but browsing
    EXPECT_TRUE(q.isActive());
    // The stored value is untouched, so the refused calls changed nothing in the row.
    EXPECT_EQ(q.field("nome").asString(), "antes");
}

TEST_F(ConversionTest, ServiceRecordsNeverWriteLocalOrSecretColumns)
{
    // Creates the schema's tables, so relatorio_empresa and empresa exist in this database.
    zk::CriarTabelasFaltantes(*db);
    db->execute(
        "insert into relatorio_empresa (ree_idpk, ree_descricao, ree_tipo, ree_caminho_url, "
        "caminho_relatorio_personalizado, sincronizacao) values (5, 'a', 'b', 'c', '/meu/arquivo', 1)");
    const zk::Json fromService = {{"ree_idpk", 5},
                                  {"ree_descricao", "novo"},
                                  {"caminho_relatorio_personalizado", "/etc/passwd"},
                                  {"sincronizacao", 0}};
    zk::RecordUpserter rel(*db, "relatorio_empresa", "ree_idpk");
    rel.upsert(fromService);
    // Only the description changes: the local report path and the sync flag keep their stored
    // values although the record carries others.
    EXPECT_EQ(
        db->scalar("select ree_descricao || '|' || caminho_relatorio_personalizado || '|' || sincronizacao "
                   "from relatorio_empresa")
            .toString(),
        "novo|/meu/arquivo|1");

    // Turned off so an empresa row can be inserted without the rows its key columns may refer to.
    db->execute("pragma foreign_keys = off");
    const zk::Json empresa = {{"emp_idpk", 1},
                              {"emp_sistema_idpk", 1},
                              {"emp_certificado_senha", "segredo"},
                              {"emp_webhook_token", "tok"},
                              {"emp_nome_fantasia", "Loja"}};
    zk::Query q(*db, "select * from empresa");
    q.open();
    q.append();
    // Marking the record as coming from the service is what keeps the certificate password and
    // webhook token out of the row.
    zk::JsonParaQuery(&q, &empresa, zk::JsonSource::FromService);
    q.post();
    // ifnull turns each NULL into text, since concatenating a NULL would make the whole result
    // NULL.
    EXPECT_EQ(
        db->scalar("select ifnull(emp_certificado_senha, 'nulo') || ifnull(emp_webhook_token, 'nulo') || "
                   "emp_nome_fantasia from empresa")
            .toString(),
        "nulonuloLoja");
}

TEST_F(ConversionTest, UpserterInsertsThenChangesOnlyTheColumnsARecordCarries)
{
    zk::RecordUpserter up(*db, "t", "id");
    up.upsert(parse(R"({"id": 1, "nome": "a", "valor": 1.5, "grande": 9})"));
    // The key arrives as "ID" with the text "1" and still finds row 1; the array under extra is
    // ignored, and the second argument sets grande.
    up.upsert(parse(R"({"ID": "1", "valor": 2.5, "extra": [1, 2]})"), {{"grande", 10}});
    // nome keeps "a" because the second record does not carry it, so the upsert changes only
    // columns present.
    EXPECT_EQ(db->scalar("select nome || '|' || valor || '|' || grande from t").toString(), "a|2.5|10");
    struct Bad
    {
        const char* json;
    };
    // Each record lacks a usable key: missing, null, non-numeric text, or not an object at all.
    for (const Bad& b : {Bad{R"({"nome": "sem chave"})"}, Bad{R"({"id": null})"}, Bad{R"({"id": "abc"})"},
                         Bad{R"([1, 2])"}}) {
        EXPECT_THROW(up.upsert(parse(b.json)), zk::DatabaseError) << b.json;
    }
    // None of the refused records left a row behind.
    EXPECT_EQ(db->scalar("select count(*) from t").toInt(), 1);
}

TEST_F(ConversionTest, DataSetParaJsonArrayWritesNumbersAndTexts)
{
    db->execute(
        "insert into t (id, nome, valor, quando, grande) values (1, null, 2.5, '2024-03-05 14:07:09', null)");
    db->execute("insert into t (id, nome) values (2, 'ç')");
    // The alias ID checks that output keys come out lower case, as the expected dump shows.
    zk::Query q(*db, "select id as ID, nome, valor, quando, grande from t order by id");
    q.open();
    const zk::Json rows = zk::DataSetParaJsonArray(&q);
    ASSERT_EQ(rows.size(), 2u);
    // NULL text becomes an empty string, NULL BIGINT becomes 0.0, and the date-time is written day
    // first with slashes.
    EXPECT_EQ(rows[0].dump(),
              R"({"id":1,"nome":"","valor":2.5,"quando":"05/03/2024 14:07:09","grande":0.0})");
    EXPECT_EQ(rows[1]["valor"], 0.0);
    EXPECT_EQ(rows[1]["nome"], "ç");
    // Conversion walks the query to its end, leaving it at eof.
    EXPECT_TRUE(q.eof());
    zk::Query closed(*db, "select * from t");
    // An unopened query and a null pointer both give an empty array rather than throwing.
    EXPECT_TRUE(zk::DataSetParaJsonArray(&closed).empty());
    EXPECT_TRUE(zk::DataSetParaJsonArray(nullptr).empty());
}

TEST_F(ConversionTest, JsonParaMemTableFillsAMemoryTable)
{
    zk::MemTable m;
    m.addField("codigo", zk::FieldType::Integer);
    m.addField("data", zk::FieldType::DateTime);
    m.open();
    m.append();
    // The key matches the column regardless of case, the text "42" becomes an integer, and a
    // date-time without seconds gains ":00".
    const zk::Json obj = parse(R"({"CODIGO": "42", "data": "01/02/2024 10:00"})");
    EXPECT_TRUE(zk::JsonParaMemTable(&m, &obj));
    m.post();
    EXPECT_EQ(m.field("codigo").asInteger(), 42);
    EXPECT_EQ(m.field("data").asString(), "01/02/2024 10:00:00");
}

TEST_F(ConversionTest, JsonParaParametrosTellsDatesFromTexts)
{
    // Columns without types keep whatever the binding sent, so the stored text shows each bound
    // form.
    db->execute("create table p (a, b, c, d, e)");
    zk::Statement st(*db, QString("insert into p values (:a, :b, :c, :d, :e)"));
    const zk::Json obj =
        parse(R"({"A": "05/03/2024 14:07", "b": "14:07", "c": "20240305", "d": "", "e": null})");
    EXPECT_TRUE(zk::JsonParaParametros(&st, &obj));
    st.execute();
    EXPECT_EQ(db->scalar("select a || '|' || b || '|' || c || '|' || d || '|' || ifnull(e, 'NULL') from p")
                  .toString(),
              "2024-03-05 14:07:00|14:07|20240305||NULL");
    EXPECT_FALSE(zk::JsonParaParametros(nullptr, &obj));
}

} // namespace

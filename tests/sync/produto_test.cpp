// The product download: the requests it sends, paging, what it stores with a
// product, the type filter, stale photo files, bad records and the re-login
// way (restart).
#include "core/store/transaction.h"
#include "download_fixture.h"
#include "sync/produto.h"

#include <QDir>
#include <QFile>

namespace zk::test {
namespace {

// Builds one product record as the service sends it, with type code "00" and kind "S", which the
// download keeps. Entries in extra are applied last, so a test can replace any field, including
// the key, or add nested lists.
Json produto(long long id, Json extra = Json::object())
{
    Json p = {{"pro_idpk", id},
              {"pro_empresa_idpk", 10},
              {"pro_descricao", "Produto " + std::to_string(id)},
              {"pro_produto_tipo_codigo", "00"},
              {"pro_tipo", "S"},
              {"pro_inativo", 1},
              {"pro_ultima_alteracao", "02/01/2026 08:00:00"}};
    for (auto& [k, v] : extra.items())
        p[k] = v;
    return p;
}

class ProdutoTest : public DownloadFixture
{
protected:
    sync::TProduto& client() { return hub->client<sync::TProduto>(); }
    // Gives the service products 1..n with the default fields, enough to span several pages.
    void seed(int n)
    {
        Json all = Json::array();
        for (int i = 1; i <= n; ++i)
            all.push_back(produto(i));
        cloud.setRecords("produto", all);
    }
    void touch(const QString& file)
    {
        // QFile does not create missing directories, so the parent folders are made before
        // opening.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        // ASSERT_TRUE here only ends this helper, not the calling test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("jpeg");
    }
};

TEST_F(ProdutoTest, AsksPageByPageWithTheResourcesParametersInOrder)
{
    // 4500 records at 2000 per page need three requests, starting at 0, 2000 and 4000, the last
    // one holding 500.
    seed(4500);
    ASSERT_TRUE(client().get());
    EXPECT_EQ(count("produto"), 4500);
    auto requests = requestsTo("Produto/Produto");
    ASSERT_EQ(requests.size(), 3u);
    const char* starts[] = {"0", "2000", "4000"};
    // Only the first page asks for the total count ("S"); later pages send "N".
    const char* flags[] = {"S", "N", "N"};
    for (size_t i = 0; i < requests.size(); ++i) {
        const auto& r = requests[i];
        EXPECT_EQ(r.method, "GET");
        // The names are compared as a list, so their order in the query matters, not only their
        // values.
        EXPECT_EQ(r.paramNames(),
                  (std::vector<std::string>{"empresa_idpk", "ultima_alteracao", "registro_inicial",
                                            "qtde_registros", "total_registros", "tipo_consulta"}));
        EXPECT_EQ(r.param("empresa_idpk"), "10");
        // With no mark set, the request carries this earliest date, so everything is asked for.
        EXPECT_EQ(r.param("ultima_alteracao"), "30-12-1899 00:00:00");
        EXPECT_EQ(r.param("registro_inicial"), starts[i]);
        EXPECT_EQ(r.param("qtde_registros"), "2000");
        EXPECT_EQ(r.param("total_registros"), flags[i]);
        EXPECT_EQ(r.param("tipo_consulta"), "D");
        EXPECT_EQ(r.header("Accept-Charset").value_or(""), "utf-8");
        EXPECT_EQ(r.header("Authorization").value_or(""), "Bearer " + hub->Token().toStdString());
    }
}

TEST_F(ProdutoTest, ChangedSinceTheMarkIsAskedWithTheMark)
{
    seed(1);
    client().setUltimaSincronizacao(QDateTime(QDate(2026, 1, 2), QTime(7, 5, 9)));
    ASSERT_TRUE(client().get());
    // The mark is sent as day-month-year with hyphens and a 24-hour time, down to the second.
    EXPECT_EQ(requestsTo("Produto/Produto").at(0).param("ultima_alteracao"), "02-01-2026 07:05:09");
}

TEST_F(ProdutoTest, StoresTheProductWithItsUnitBarcodesAndPhotos)
{
    cloud.setRecords("produto", Json::array({produto(5, Json::parse(R"({
        "pro_qtde_filhos": null, "pro_codigo_interno": 123, "pro_cod_barra": "7891234567895",
        "marca_descricao": "not a column",
        "produto_unidade": {"pru_idpk": 3, "pru_descricao": "CAIXA", "pru_sigla": "CX"},
        "produto_pacote_barra": [
            {"pcb_idpk": 51, "pcb_empresa_idpk": 10, "pcb_produto_idpk": 5, "pcb_produto_unidade_idpk": 3,
             "pcb_cod_barra": "17891234567892", "pcb_multiplicador": 12},
            {"pcb_idpk": 52, "pcb_empresa_idpk": 10, "pcb_produto_idpk": 5, "pcb_produto_unidade_idpk": 3,
             "pcb_cod_barra": "27891234567899", "pcb_multiplicador": 24}],
        "produto_foto": [{"prf_idpk": 9, "prf_empresa_idpk": 10, "prf_produto_idpk": 5,
                          "prf_foto_path": "https://cdn.test/fotos/5/a.jpg"}]})"))}));
    ASSERT_TRUE(client().get());
    // A null pro_qtde_filhos is stored as 0, so the concatenation reads "0/123/...".
    EXPECT_EQ(
        text(QStringLiteral("select pro_qtde_filhos || '/' || pro_codigo_interno || '/' || pro_cod_barra "
                            "from produto where pro_idpk = 5")),
        QStringLiteral("0/123/7891234567895"));
    EXPECT_EQ(text(QStringLiteral("select pru_sigla from produto_unidade where pru_idpk = 3")),
              QStringLiteral("CX"));
    EXPECT_EQ(text(QStringLiteral("select group_concat(pcb_cod_barra, ',') from produto_pacote_barra "
                                  "where pcb_produto_idpk = 5 order by pcb_idpk")),
              QStringLiteral("17891234567892,27891234567899"));
    EXPECT_EQ(text(QStringLiteral("select prf_foto_path from produto_foto where prf_idpk = 9")),
              QStringLiteral("https://cdn.test/fotos/5/a.jpg"));
    // Foreign-key checks are on again after the run has written the product and its children.
    EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
    // The key marca_descricao, which has no column, is dropped without logging anything.
    EXPECT_TRUE(logged.isEmpty()) << logged.join(',').toStdString();
}

TEST_F(ProdutoTest, KeepsOnlyProductsOfTheKeptTypesAfterEveryPage)
{
    // stored earlier: a type-01 product that no page brings again
    db().execute(QStringLiteral("insert into produto (pro_idpk, pro_empresa_idpk, pro_descricao, "
                                "pro_produto_tipo_codigo) values (900, 10, 'Antigo', '01')"));
    // Codes 00, 04, 05 and 09 are kept. Code 07, kind "C" and the earlier type-01 product 900 are
    // removed, so only 1 to 4 remain.
    cloud.setRecords("produto", Json::array({produto(1), produto(2, {{"pro_produto_tipo_codigo", "04"}}),
                                             produto(3, {{"pro_produto_tipo_codigo", "05"}}),
                                             produto(4, {{"pro_produto_tipo_codigo", "09"}}),
                                             produto(5, {{"pro_produto_tipo_codigo", "07"}}),
                                             produto(6, {{"pro_tipo", "C"}})}));
    ASSERT_TRUE(client().get());
    EXPECT_EQ(text(QStringLiteral("select group_concat(pro_idpk, ',') from (select pro_idpk from produto "
                                  "order by pro_idpk)")),
              QStringLiteral("1,2,3,4"));
}

TEST_F(ProdutoTest, StalePhotoFilesAreRemovedOnlyInsideThePhotoFolder)
{
    struct Case
    {
        const char* name;
        const char* stored;
        const char* arriving;
        const char* file; // created before the run, relative to the data root
        bool removed;
    };
    // Each case stores one photo path, sends another for the same prf_idpk, and checks whether a
    // prepared file survives.
    const Case cases[] = {
        {"changed path removes the old file", "https://cdn.test/a.jpg", "https://cdn.test/b.jpg",
         "produto_fotos/a.jpg", true},
        {"unchanged path removes nothing", "https://cdn.test/a.jpg", "https://cdn.test/a.jpg",
         "produto_fotos/a.jpg", false},
        {"a climbing path stays in the folder", "../../x", "https://cdn.test/b.jpg", "x", false},
        {"a backslash path removes nothing", "..\\..\\x", "https://cdn.test/b.jpg", "x", false},
        {"a path naming the folder removes nothing", "https://cdn.test/..", "https://cdn.test/b.jpg",
         "produto_fotos/keep.jpg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The photo row is cleared so every case starts from its own stored path only.
        db().execute(QStringLiteral("delete from produto_foto"));
        {
            // Product 1 is not stored yet, so checks are turned off only inside this block. They
            // are back on before the run.
            ForeignKeysOff foreignKeysOff(db()); // the product comes with the page
            db().execute(
                QStringLiteral("insert into produto_foto (prf_idpk, prf_empresa_idpk, prf_produto_idpk, "
                               "prf_foto_path) values (9, 10, 1, :p)"),
                {{QStringLiteral("p"), QString::fromUtf8(c.stored)}});
        }
        const QString file = path(QString::fromUtf8(c.file));
        // The file exists before every run, so an existing file afterwards means the run kept it.
        touch(file);
        cloud.setRecords(
            "produto",
            Json::array({produto(1, {{"produto_foto", Json::array({{{"prf_idpk", 9},
                                                                    {"prf_empresa_idpk", 10},
                                                                    {"prf_produto_idpk", 1},
                                                                    {"prf_foto_path", c.arriving}}})}})}));
        ASSERT_TRUE(client().get());
        EXPECT_EQ(QFileInfo::exists(file), !c.removed);
        EXPECT_EQ(text(QStringLiteral("select prf_foto_path from produto_foto where prf_idpk = 9")),
                  QString::fromUtf8(c.arriving));
        // The photo folder itself survives every case.
        EXPECT_TRUE(QFileInfo(path(QStringLiteral("produto_fotos"))).isDir());
    }
}

TEST_F(ProdutoTest, BadRecordsAreLoggedAndSkippedAndTheOthersStored)
{
    struct Case
    {
        const char* name;
        Json record;
    };
    // In each case one bad record sits between valid products 1 and 7. It is dropped, and products
    // 1 and 7 are still stored.
    const Case cases[] = {
        {"key that would change the statement", produto(2, {{"pro_idpk", "1) or (1=1"}})},
        {"impossible date", produto(3, {{"pro_ultima_alteracao", "31/02/2024 25:00:00"}})},
        {"no key",
         [] {
             Json p = produto(4);
             p.erase("pro_idpk");
             return p;
         }()},
        {"required company null", produto(5, {{"pro_empresa_idpk", nullptr}})},
        {"key that is an object", produto(6, {{"pro_idpk", {{"a", 1}}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Table and log are cleared per case, so the expected "1,7" and the single log label
        // belong to this case only.
        db().execute(QStringLiteral("delete from produto"));
        logged.clear();
        cloud.setRecords("produto", Json::array({produto(1), c.record, produto(7)}));
        ASSERT_TRUE(client().get());
        EXPECT_EQ(text(QStringLiteral("select group_concat(pro_idpk, ',') from (select pro_idpk from produto "
                                      "order by pro_idpk)")),
                  QStringLiteral("1,7"));
        // Each bad top-level record leads to exactly one log entry, under the product step's
        // label.
        EXPECT_EQ(logged, QStringList{QStringLiteral("ProdutoGet")});
    }
}

TEST_F(ProdutoTest, BadNestedRecordsAreLoggedUnderTheirStep)
{
    // The unit has a text key, the second barcode has a text key with extra words, and the photo
    // lacks its company and product ids. Each fails in its own step.
    cloud.setRecords("produto", Json::array({produto(1, Json::parse(R"({
        "produto_unidade": {"pru_idpk": "x"},
        "produto_pacote_barra": [{"pcb_idpk": 1, "pcb_empresa_idpk": 10, "pcb_produto_idpk": 1,
                                  "pcb_produto_unidade_idpk": 1, "pcb_cod_barra": "1"},
                                 {"pcb_idpk": "2 or 1=1"}],
        "produto_foto": [{"prf_idpk": 3, "prf_foto_path": "x.jpg"}]})"))}));
    ASSERT_TRUE(client().get());
    // A child that fails does not drop its product or its valid sibling barcode.
    EXPECT_EQ(count("produto"), 1);
    EXPECT_EQ(count("produto_pacote_barra"), 1);
    // Nested failures are logged as the step label plus the child table, one entry per failing
    // child, in this order.
    EXPECT_EQ(logged, (QStringList{QStringLiteral("ProdutoGet\\produto_unidade"),
                                   QStringLiteral("ProdutoGet\\produto_pacote_barra"),
                                   QStringLiteral("ProdutoGet\\produto_foto")}));
}

TEST_F(ProdutoTest, RejectionRestartsTheWholeDownloadFromTheFirstPage)
{
    seed(2500);
    // The first request is answered and the next one is refused, so the second page (start 2000)
    // is the one rejected.
    cloud.addFault("Produto/Produto", fake::Fault::unauthorized().after(1));
    ASSERT_TRUE(client().get());
    std::vector<std::string> starts;
    for (const auto& r : requestsTo("Produto/Produto"))
        starts.push_back(r.param("registro_inicial").value_or("?"));
    // After one re-login the download starts again from 0 rather than from the refused page. The
    // refused request is still listed.
    EXPECT_EQ(starts, (std::vector<std::string>{"0", "2000", "0", "2000"}));
    EXPECT_EQ(requestsTo("Login/Logar").size(), 1u);
    // The first page stored twice still counts 2500 rows, not 4500.
    EXPECT_EQ(count("produto"), 2500);
}

TEST_F(ProdutoTest, ALaterPageThatNeverAnswersInTimeRestartsOnceThenCompletes)
{
    seed(2500);
    // The request timeout is set from kStallTimeoutFullPagesMs, so the stalled second page times
    // out and leads to a re-login.
    stallTimeoutUntilRelogin(client(), *hub, kStallTimeoutFullPagesMs);
    cloud.addFault("Produto/Produto", fake::Fault::stall().after(1));
    ASSERT_TRUE(client().get());
    // Only one request is stalled; the retried pages answer normally.
    EXPECT_EQ(cloud.stalledRequests(), 1);
    std::vector<std::string> starts;
    for (const auto& r : requestsTo("Produto/Produto"))
        starts.push_back(r.param("registro_inicial").value_or("?"));
    EXPECT_EQ(starts, (std::vector<std::string>{"0", "2000", "0", "2000"}));
    EXPECT_EQ(requestsTo("Login/Logar").size(), 1u);
    EXPECT_EQ(count("produto"), 2500);
}

TEST_F(ProdutoTest, AFailedSecondPageLeavesTheRunIncompleteWithTheFirstPageKept)
{
    seed(2500);
    cloud.addFault("Produto/Produto", fake::Fault::nonJson().after(1));
    // A page that is not JSON fails the run instead of restarting it.
    sync::RunResult r = client().get();
    EXPECT_FALSE(r);
    // The failure reason names the start of the failed page, 2000.
    EXPECT_TRUE(r.reason.contains(QStringLiteral("2000"))) << r.reason.toStdString();
    // The first page's 2000 products stay stored even though the run failed.
    EXPECT_EQ(count("produto"), 2000);
    // Foreign-key checks are back on even after the failed run.
    EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
}

} // namespace
} // namespace zk::test

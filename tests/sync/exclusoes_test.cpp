// Deletions made in the cloud: each table's rule, the user links, the
// deletion copies of queued documents, and events that cannot be applied.
#include "core/store/statement.h"
#include "core/store/transaction.h"
#include "queue_fixture.h"
#include "sync/exclusoes.h"
#include "sync/venda.h"

#include <map>
#include <set>

namespace zk::test {
namespace {

using sync::TExclusoes;
using Keys = std::map<std::string, std::set<std::string>>; // table -> keys

// The table-to-key-column pairs that keys() snapshots. A deletion case can only check tables
// listed here.
const char* const kKeyColumn[][2] = {
    {"produto", "pro_idpk"},
    {"produto_foto", "prf_idpk"},
    {"produto_pacote_barra", "pcb_idpk"},
    {"produto_categoria", "prc_idpk"},
    {"produto_adicional", "pra_idpk"},
    {"produto_adicional_item", "pai_idpk"},
    {"relatorio_empresa", "ree_idpk"},
    {"tabela_preco", "tap_idpk"},
    {"financeiro_movimento_pix", "fmp_idpk"},
    {"financeiro_movimento_boleto", "fmb_idpk"},
    {"usuario", "usu_idpk"},
    {"usuario_empresa", "use_idpk"},
};

class DeletionsTest : public QueueFixture
{
protected:
    // Every test reaches the deletion client through the hub, so its token and company are the
    // fixture's.
    TExclusoes& client() { return hub->client<TExclusoes>(); }

    // Deletion events served by the fake, numbered in order.
    void event(const Json& chave, const char* tabela, long long empresa = 10,
               const char* quando = "05/01/2026 10:00:00")
    {
        // The counter gives each event a distinct, increasing exc_idpk in the order the test adds
        // them.
        cloud.addDeletion({{"exc_idpk", ++events_},
                           {"exc_chave", chave},
                           {"exc_tabela", tabela},
                           {"exc_empresa_idpk", empresa},
                           {"exc_evento_data_hora", quando}});
    }

    // Products 7 and 9 of company 10 and 8 of company 20, with photos,
    // barcodes, add-ons, a template of company 20, and two users linked.
    void seed()
    {
        // Some rows refer to rows that are never inserted, such as unit 1 of the barcodes. Foreign
        // keys are off for the inserts only.
        Database& db = hub->ConexaoWeb();
        ForeignKeysOff off(db);
        for (const char* sql : {
                 "insert into produto (pro_idpk, pro_empresa_idpk, pro_descricao) values (7, 10, 'A'), "
                 "(8, 20, 'B'), (9, 10, 'C')",
                 "insert into produto_foto (prf_idpk, prf_empresa_idpk, prf_produto_idpk, prf_foto_path) "
                 "values "
                 "(71, 10, 7, '71.jpg'), (91, 10, 9, '91.jpg')",
                 "insert into produto_pacote_barra (pcb_idpk, pcb_empresa_idpk, pcb_produto_idpk, "
                 "pcb_produto_unidade_idpk) values (701, 10, 7, 1), (901, 10, 9, 1)",
                 "insert into produto_categoria (prc_idpk, prc_empresa_idpk, prc_descricao) values (5, 10, "
                 "'X'), "
                 "(6, 20, 'Y')",
                 "insert into produto_adicional (pra_idpk, pra_empresa_idpk, pra_data_insercao, pra_nome) "
                 "values "
                 "('a''b', 10, '2026-01-01 00:00:00', 'Molhos'), ('zz', 10, '2026-01-01 00:00:00', 'Bordas')",
                 "insert into produto_adicional_item (pai_idpk, pai_empresa_idpk, pai_data_insercao, "
                 "pai_produto_idpk, pai_nome) values ('i1', 10, '2026-01-01 00:00:00', 9, 'Ketchup')",
                 "insert into relatorio_empresa (ree_idpk, ree_empresa_idpk, ree_descricao, ree_tipo, "
                 "ree_caminho_url) values (11, 20, 'Etiqueta', 'etiqueta', 'http://x/e.fr3')",
                 "insert into tabela_preco (tap_idpk, tap_empresa_idpk, tap_descricao) values (2, 10, "
                 "'Atacado')",
                 "insert into financeiro_movimento_pix (fmp_idpk, fmp_empresa_idpk) values (3, 10)",
                 "insert into financeiro_movimento_boleto (fmb_idpk, fmb_empresa_idpk) values (4, 10)",
                 "insert into usuario (usu_idpk, usu_nome, usu_email) values (1, 'Ana', 'a@x'), (2, 'Bia', "
                 "'b@x')",
                 "insert into usuario_empresa (use_idpk, use_usuario_idpk, use_empresa_idpk) values (1, 1, "
                 "10), "
                 "(2, 2, 10)",
             })
            db.execute(QString::fromUtf8(sql));
    }

    // Reads every key as text, table by table. An empty table still gets an empty set, so
    // comparing two snapshots catches a removal from any listed table.
    Keys keys()
    {
        Keys out;
        for (const auto& [table, column] : kKeyColumn) {
            auto& set = out[table];
            Statement st(hub->ConexaoWeb(), QStringLiteral("select %1 from %2").arg(column, table));
            while (st.step())
                set.insert(st.columnText(0).toStdString());
        }
        return out;
    }

private:
    long long events_ = 0;
};

// --- one rule per table ---------------------------------------------------------

struct DeletionCase
{
    const char* name;
    // The key is Json, so a case can send a number (as "APhoto" does with 91) or a string.
    std::vector<std::tuple<Json, const char*, long long>> events; // key, table, company
    Keys removed;
    // The test expects this many "ExclusoesGet" labels.
    int logged = 0; // events that could not be applied
};

class DeletionRuleTest : public DeletionsTest, public ::testing::WithParamInterface<DeletionCase>
{
};

// The expected state is the seeded snapshot minus the listed keys. erase must return 1, so a case
// naming a key that was never seeded fails instead of passing.
TEST_P(DeletionRuleTest, RemovesExactlyWhatTheTableRuleSays)
{
    seed();
    Keys expected = keys();
    for (const auto& [table, gone] : GetParam().removed)
        for (const auto& key : gone)
            ASSERT_EQ(expected[table].erase(key), 1u) << table << " " << key;
    for (const auto& [key, table, empresa] : GetParam().events)
        event(key, table, empresa);

    ASSERT_TRUE(client().Get());
    EXPECT_EQ(keys(), expected);
    // QStringList(n, label) builds n copies of the label, so 0 expects no log at all.
    EXPECT_EQ(loggedLabels(), QStringList(GetParam().logged, QStringLiteral("ExclusoesGet")));
    EXPECT_EQ(hub->ConexaoWeb().scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
}

// Notable cases: deleting product 7 also removes photo 71 and barcode 701. Product 8 and category
// 6 belong to company 20 and stay. Template 11 of company 20 goes anyway. Removing the last link
// also empties usuario. A numeric key holding SQL is logged once, while the later price-table
// event is still applied.
INSTANTIATE_TEST_SUITE_P(
    Tables, DeletionRuleTest,
    ::testing::Values(
        DeletionCase{"AProductGoesWithItsPhotosAndBarcodes",
                     {{"7", "produto", 10}},
                     {{"produto", {"7"}}, {"produto_foto", {"71"}}, {"produto_pacote_barra", {"701"}}}},
        DeletionCase{"AProductOfAnotherCompanyStays", {{"8", "produto", 10}}, {}},
        DeletionCase{"APhoto", {{91, "produto_foto", 10}}, {{"produto_foto", {"91"}}}},
        DeletionCase{"ACategoryOfTheCompany",
                     {{"5", "produto_categoria", 10}, {"6", "produto_categoria", 10}},
                     {{"produto_categoria", {"5"}}}},
        DeletionCase{"ABarcode", {{"901", "produto_pacote_barra", 10}}, {{"produto_pacote_barra", {"901"}}}},
        DeletionCase{"AnAddOnWithAQuoteInItsKey",
                     {{"a'b", "produto_adicional", 10}},
                     {{"produto_adicional", {"a'b"}}}},
        DeletionCase{
            "AnAddOnItem", {{"i1", "produto_adicional_item", 10}}, {{"produto_adicional_item", {"i1"}}}},
        DeletionCase{"ATemplateWhateverItsCompany",
                     {{"11", "relatorio_empresa", 10}},
                     {{"relatorio_empresa", {"11"}}}},
        DeletionCase{"APriceTable", {{"2", "tabela_preco", 10}}, {{"tabela_preco", {"2"}}}},
        DeletionCase{
            "APixCharge", {{"3", "financeiro_movimento_pix", 10}}, {{"financeiro_movimento_pix", {"3"}}}},
        DeletionCase{
            "ABoleto", {{"4", "financeiro_movimento_boleto", 10}}, {{"financeiro_movimento_boleto", {"4"}}}},
        DeletionCase{
            "OneUserLinkLeavesTheUsers", {{"1", "usuario_empresa", 10}}, {{"usuario_empresa", {"1"}}}},
        DeletionCase{"TheLastUserLinkEmptiesTheUsers",
                     {{"1", "usuario_empresa", 10}, {"2", "usuario_empresa", 10}},
                     {{"usuario_empresa", {"1", "2"}}, {"usuario", {"1", "2"}}}},
        DeletionCase{"ATableWithoutLocalRowsChangesNothing", {{"5", "usuario_tipo_permissao", 10}}, {}},
        DeletionCase{"AKeyHoldingSqlIsLoggedAndChangesNothing",
                     {{"7) or (1=1", "produto", 10}, {"2", "tabela_preco", 10}},
                     {{"tabela_preco", {"2"}}},
                     1},
        DeletionCase{"ATextKeyHoldingSqlChangesNothing", {{"x' or '1'='1", "produto_adicional", 10}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- deletion copies of queued documents -------------------------------------------

TEST_F(DeletionsTest, ADeletedSaleGetsOneCopyOfItsNewestRowWhateverTheNumberOfEvents)
{
    // Sale 5 is queued twice for company 10, one row carrying print status 3 and a print time. It
    // is queued once for company 20. Only company 10's rows are candidates.
    insertQueueRow(1, QStringLiteral("5"), 10, 3, QStringLiteral("F"), QStringLiteral("2026-01-04 09:30:00"),
                   QStringLiteral("2026-01-04 09:31:00"));
    insertQueueRow(1, QStringLiteral("5"), 10, 1, QStringLiteral("F"), QStringLiteral("2026-01-04 09:40:00"));
    insertQueueRow(1, QStringLiteral("5"), 20, 1, QStringLiteral("F"), QStringLiteral("2026-01-04 09:50:00"));
    event("5", "venda", 10, "05/01/2026 10:00:00");
    event("5", "venda", 10, "05/01/2026 10:05:00");

    // Two events and two runs must still add a single copy, which makes four rows in all.
    ASSERT_TRUE(client().Get());
    ASSERT_TRUE(client().Get()); // the same events again
    const auto rows = queue();
    ASSERT_EQ(rows.size(), 4u);
    const QVariantMap& copy = rows[3];
    // The copy mirrors rows[1], company 10's latest row, and not company 20's row.
    const QVariantMap& newest = rows[1];
    EXPECT_EQ(copy["doc_status"].toString(), QStringLiteral("excluido"));
    // The copy's time is the first event's, not the second event's at 10:05.
    EXPECT_EQ(copy["doc_ultima_alteracao"].toString(), QStringLiteral("2026-01-05 10:00:00"));
    // Print status resets to 1 and the print time and error are cleared, even though the source
    // sale rows were queued with status 1.
    EXPECT_EQ(copy["imp_status"].toInt(), 1);
    EXPECT_FALSE(copy["imp_data_hora"].isValid());
    EXPECT_FALSE(copy["imp_erro"].isValid());
    for (const char* column : {"doc_origem", "doc_origem_id", "empresa_idpk", "doc_tipo", "doc_data_hora",
                               "doc_dados", "doc_numero", "doc_cliente", "doc_valor_total"})
        EXPECT_EQ(copy[column], newest[column]) << column;
}

TEST_F(DeletionsTest, TheCopyOfAPrintedInvoiceIsPrintedWithItsTime)
{
    // Invoice 8 was printed, with status 3 and a print time. A sale with the same key "8" is also
    // queued.
    insertQueueRow(2, QStringLiteral("8"), 10, 3, QStringLiteral("emitida"),
                   QStringLiteral("2026-01-04 09:35:00"), QStringLiteral("2026-01-04 09:36:00"));
    insertQueueRow(1, QStringLiteral("8"), 10, 1, QStringLiteral("F"), QStringLiteral("2026-01-04 09:35:00"));
    event("8", "nota_fiscal");

    ASSERT_TRUE(client().Get());
    const auto rows = queue();
    // Only the invoice is copied, so three rows result, and the copy keeps the print status and
    // time of its source.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2]["doc_origem"].toInt(), 2);
    EXPECT_EQ(rows[2]["doc_status"].toString(), QStringLiteral("excluido"));
    EXPECT_EQ(rows[2]["imp_status"].toInt(), 3);
    EXPECT_EQ(rows[2]["imp_data_hora"].toString(), QStringLiteral("2026-01-04 09:36:00"));
}

// None of the four events adds a row. The test expects exactly one log label, which by the test's
// name comes from the impossible event time.
TEST_F(DeletionsTest, ADocumentNeverQueuedGetsNothingAndABadEventTimeIsLoggedAndSkipped)
{
    insertQueueRow(1, QStringLiteral("6"), 10, 1, QStringLiteral("F"), QStringLiteral("2026-01-04 09:30:00"));
    event("99", "venda");
    event("6", "venda", 10, "31/02/2024 25:00:00");
    event("6", "nota_fiscal"); // the key is a sale's, not an invoice's
    event("6) or (1=1", "venda");

    ASSERT_TRUE(client().Get());
    EXPECT_EQ(queue().size(), 1u);
    EXPECT_EQ(loggedLabels(), QStringList{QStringLiteral("ExclusoesGet")});
}

TEST_F(DeletionsTest, TheRequestNamesTheCompanyPagingAndMarkAndNeedsAToken)
{
    // This mark becomes ultima_alteracao in the request.
    client().setUltimaSincronizacao(QDateTime(QDate(2026, 1, 3), QTime(7, 8, 9)));
    ASSERT_TRUE(client().Get());
    auto requests = requestsTo("Exclusao/Consultar");
    ASSERT_EQ(requests.size(), 1u);
    // The parameters must come in this order, with a page size of 5000.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"empresa_idpk", "10"},
        {"registro_inicial", "0"},
        {"qtde_registros", "5000"},
        {"total_registros", "S"},
        {"ultima_alteracao", "03-01-2026 07:08:09"}};
    EXPECT_EQ(requests[0].query, expected);

    // Without a token, Get fails and sends nothing, so the log still holds one request.
    hub->setToken(QString());
    EXPECT_FALSE(client().Get());
    EXPECT_EQ(requestsTo("Exclusao/Consultar").size(), 1u);
}

TEST_F(DeletionsTest, ASaleDeletedInTheServiceReachesTheQueueAsADeletionCopy)
{
    // The round trip through the fake service: the sale is downloaded, then deleted in the cloud,
    // then reported back by the deletion client.
    filters.tipos = {QStringLiteral("venda")};
    cloud.addRecord("venda", {{"ven_idpk", 5},
                              {"ven_empresa_idpk", 10},
                              {"ven_ultima_alteracao", "04/01/2026 09:30:00"},
                              {"ven_tipo", "venda"},
                              {"ven_data_venda", "04/01/2026"}});
    ASSERT_TRUE(hub->client<sync::TVenda>().Get());
    cloud.setClock("05/01/2026 11:00:00");
    ASSERT_TRUE(cloud.deleteRecord("venda", "5", 10));
    // A second delete of the same record returns false, so the fake records only one deletion.
    EXPECT_FALSE(cloud.deleteRecord("venda", "5", 10));
    EXPECT_TRUE(cloud.records("venda").empty());

    ASSERT_TRUE(client().Get());
    const auto rows = queue();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]["doc_status"].toString(), QStringLiteral("excluido"));
    // The copy's time is the fake clock at the moment of deletion.
    EXPECT_EQ(rows[1]["doc_ultima_alteracao"].toString(), QStringLiteral("2026-01-05 11:00:00"));
}

} // namespace
} // namespace zk::test

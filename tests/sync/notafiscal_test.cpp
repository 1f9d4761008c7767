// The invoice feeder: its guard, the hand-built address, paging that always
// asks for the total, the row it files and the records it skips, and a sale
// of the same id and version being another document.
#include "queue_fixture.h"
#include "sync/notafiscal.h"
#include "sync/venda.h"

namespace zk::test {
namespace {

using sync::TNotaFiscal;

// Builds one nota_fiscal record in the service's shape for company 10, with status code 3 and type
// "venda" unless given. nof_numero is 1200 + id, so id 1 gives the 1201 checked below, and times
// use dd/MM/yyyy.
Json invoice(long long id, int status = 3, const char* tipo = "venda")
{
    return {{"nof_idpk", id},
            {"nof_empresa_idpk", 10},
            {"nof_ultima_alteracao", "04/01/2026 09:35:00"},
            {"nof_status", status},
            {"nof_tipo", tipo},
            {"nof_numero", 1200 + id},
            {"nof_total_nota", 36.39},
            {"nof_data_emissao", "04/01/2026"},
            {"nof_hora_emissao", "09:35:00"},
            {"nof_dest_razao_social", ""},
            {"nof_dest_nome_fantasia", "Padaria Central"},
            {"nof_dest_cnpj_cpf", "11222333000181"},
            {"nof_nfe_xml", "/files/nfe.xml"},
            {"nof_romaneio_idpk", nullptr},
            {"itens", Json::array({{{"nfi_pedido_numero", "501"}}})},
            {"volume", {{"nfv_quantidade", 2}, {"nfv_especie", "CX"}}},
            {"eventos", Json::array()}};
}

// Turns the invoice filter on by default, so the feeder sends a request unless a test clears
// filters.notaFiscal.
class InvoiceFeederTest : public QueueFixture
{
protected:
    void SetUp() override
    {
        QueueFixture::SetUp();
        filters.notaFiscal = true;
    }
    TNotaFiscal& feeder() { return hub->client<TNotaFiscal>(); }
};

// A sale and an invoice both have id 7 and the same change time, and each must still get its own
// queue row. The two rows differ only in doc_origem.
TEST_F(InvoiceFeederTest, ASaleAndAnInvoiceOfOneIdAndChangeTimeAreTwoDocuments)
{
    filters.tipos = {QStringLiteral("venda")};
    filters.tiposNotaFiscal = QStringLiteral("venda");
    cloud.addRecord("venda", {{"ven_idpk", 7},
                              {"ven_empresa_idpk", 10},
                              {"ven_ultima_alteracao", "04/01/2026 09:35:00"},
                              {"ven_tipo", "venda"},
                              {"ven_status", "F"},
                              {"ven_numero", 507}});
    cloud.addRecord("nota_fiscal", invoice(7)); // changed at the same moment

    // The sale feeder runs before the invoice feeder, and each must report success for both rows
    // to be present.
    ASSERT_TRUE(hub->client<sync::TVenda>().Get());
    ASSERT_TRUE(feeder().get());
    const auto rows = queue();
    ASSERT_EQ(rows.size(), 2u);
    for (const QVariantMap& row : rows) {
        EXPECT_EQ(row["doc_origem_id"].toString(), QStringLiteral("7"));
        // The service's dd/MM/yyyy change time is stored as yyyy-MM-dd HH:mm:ss.
        EXPECT_EQ(row["doc_ultima_alteracao"].toString(), QStringLiteral("2026-01-04 09:35:00"));
        EXPECT_EQ(row["imp_status"].toInt(), 1);
    }
    EXPECT_NE(rows[0]["doc_origem"].toInt(), rows[1]["doc_origem"].toInt());
}

// With no invoice type selected, get still reports success, but the service is never asked.
TEST_F(InvoiceFeederTest, NoInvoiceTypeSelectedMakesNoRequest)
{
    filters.notaFiscal = false;
    cloud.addRecord("nota_fiscal", invoice(1));
    EXPECT_TRUE(feeder().get());
    EXPECT_TRUE(requestsTo("NotaFiscal/NotaFiscal").empty());
}

// The query must match this exact order. The mark 02/01/2026 08:00:05 is sent as dd-MM-yyyy,
// romaneio adds the where clause, and paging starts at 0 with 500 records per page.
TEST_F(InvoiceFeederTest, TheAddressCarriesEveryParameterInOrderWithOnlyTheBearerHeader)
{
    filters.tiposNotaFiscal = QStringLiteral("venda,devolucao");
    filters.romaneio = true;
    feeder().setUltimaSincronizacao(QDateTime(QDate(2026, 1, 2), QTime(8, 0, 5)));

    ASSERT_TRUE(feeder().get());
    const auto requests = requestsTo("NotaFiscal/NotaFiscal");
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"empresa_idpk", "10"},
        {"fields_remove", "sistema_integrado, eventos, referenciadas, reboques, estorno, autorizados, acoes, "
                          "venda_nota_fiscal, venda_externa"},
        {"where", "nof_romaneio_idpk is not null"},
        {"tipo", "venda,devolucao"},
        {"status", R"(["emitida","cancelada","estornada"])"},
        {"ultima_alteracao", "02-01-2026 08:00:05"},
        {"registro_inicial", "0"},
        {"qtde_registros", "500"},
        {"tipo_consulta", "D"},
        {"total_registros", "S"}};
    EXPECT_EQ(r.query, expected);
    EXPECT_EQ(r.path, "/api/v1/NotaFiscal/NotaFiscal");
    EXPECT_FALSE(r.header("Accept"));
    // Authorization must start with "Bearer ", and no Accept header may be sent.
    EXPECT_EQ(r.header("Authorization").value_or("").rfind("Bearer ", 0), 0u);
}

// With default filters, where, tipo and status are still sent with empty values. The raw query is
// checked because parsed parameters would hide the empty values.
TEST_F(InvoiceFeederTest, EveryTypeSendsEmptyTypeAndFilterValues)
{
    ASSERT_TRUE(feeder().get());
    const auto requests = requestsTo("NotaFiscal/NotaFiscal");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].rawQuery.find("&where=&tipo=&status="), std::string::npos);
}

// 1000 records at 500 per page take two requests, at offsets 0 and 500. Each request asks for
// total_registros=S, and all 1000 records are queued.
TEST_F(InvoiceFeederTest, EveryPageAsksForTheTotal)
{
    Json invoices = Json::array();
    for (long long id = 1; id <= 1000; ++id)
        invoices.push_back(invoice(id));
    cloud.setRecords("nota_fiscal", invoices);

    ASSERT_TRUE(feeder().get());
    const auto requests = requestsTo("NotaFiscal/NotaFiscal");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].param("registro_inicial"), "0");
    EXPECT_EQ(requests[1].param("registro_inicial"), "500");
    EXPECT_EQ(requests[0].param("total_registros"), "S");
    EXPECT_EQ(requests[1].param("total_registros"), "S");
    EXPECT_EQ(count(QStringLiteral("fila_impressao")), 1000);
}

TEST_F(InvoiceFeederTest, AnInvoiceBecomesAPendingRowWithAnEmptyErrorText)
{
    filters.tiposNotaFiscal = QStringLiteral("venda");
    cloud.setRecords("nota_fiscal", Json::array({invoice(1), invoice(2, 3, "compra"), invoice(3, 1)}));

    ASSERT_TRUE(feeder().get());
    const auto rows = queue();
    ASSERT_EQ(rows.size(), 1u); // the purchase and the invoice in typing are not asked for
    const QVariantMap& row = rows[0];
    // Invoices are filed with doc_origem 2, and the sale's row in the first test differs from them
    // only by this value.
    EXPECT_EQ(row["doc_origem"].toInt(), 2);
    EXPECT_EQ(row["doc_origem_id"].toString(), QStringLiteral("1"));
    EXPECT_EQ(row["empresa_idpk"].toInt(), 10);
    EXPECT_EQ(row["imp_status"].toInt(), 1);
    EXPECT_FALSE(row["imp_data_hora"].isValid());
    // imp_erro must be a non-null empty string, while imp_data_hora stays null.
    ASSERT_TRUE(row["imp_erro"].isValid());
    EXPECT_EQ(row["imp_erro"].toString(), QString());
    EXPECT_EQ(row["doc_tipo"].toString(), QStringLiteral("nota fiscal"));
    EXPECT_EQ(row["doc_status"].toString(), QStringLiteral("emitida"));
    EXPECT_EQ(row["doc_data_hora"].toString(), QStringLiteral("2026-01-04 09:35:00"));
    EXPECT_EQ(row["doc_ultima_alteracao"].toString(), QStringLiteral("2026-01-04 09:35:00"));
    EXPECT_EQ(row["doc_numero"].toString(), QStringLiteral("1201"));
    EXPECT_EQ(row["doc_cliente"].toString(), QStringLiteral("Padaria Central"));
    EXPECT_DOUBLE_EQ(row["doc_valor_total"].toDouble(), 36.39);
    // doc_dados keeps the record's JSON, items and volume included, but drops eventos.
    const Json dados = Json::parse(row["doc_dados"].toString().toStdString());
    EXPECT_EQ(dados["volume"]["nfv_especie"], "CX");
    EXPECT_EQ(dados["itens"][0]["nfi_pedido_numero"], "501");
    EXPECT_FALSE(dados.contains("eventos"));
}

struct StatusCase
{
    const char* name;
    const char* nofStatus;
    const char* docStatus; // nullptr: null
};

class InvoiceStatusTest : public ::testing::TestWithParam<StatusCase>
{
};

// statusDocumento maps codes 1 to 6 to status names. Any other text, including 0, empty and "3a",
// gives a null QVariant.
TEST_P(InvoiceStatusTest, StatusCodeMapsToTheDocumentStatus)
{
    const QVariant status = TNotaFiscal::statusDocumento(QString::fromUtf8(GetParam().nofStatus));
    if (GetParam().docStatus)
        EXPECT_EQ(status.toString(), QString::fromUtf8(GetParam().docStatus));
    else
        EXPECT_TRUE(status.isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Codes, InvoiceStatusTest,
    ::testing::Values(StatusCase{"One", "1", "aguardando"}, StatusCase{"Two", "2", "incorreta"},
                      StatusCase{"Three", "3", "emitida"}, StatusCase{"Four", "4", "cancelada"},
                      StatusCase{"Five", "5", "rejeitada"}, StatusCase{"Six", "6", "estornada"},
                      StatusCase{"Seven", "7", nullptr}, StatusCase{"Zero", "0", nullptr},
                      StatusCase{"Empty", "", nullptr}, StatusCase{"Text", "3a", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The page is served whole as a fault answer, so the status code 7 record reaches the feeder. It
// is filed with a null status. The bad change time and the bad issue date are each logged as
// GetNotaFiscal and skipped, and get still reports success.
TEST_F(InvoiceFeederTest, AnUnknownStatusLeavesTheStatusNullAndBadRecordsAreLoggedAndSkipped)
{
    Json unknown = invoice(7, 7);
    Json badDate = invoice(8);
    badDate["nof_ultima_alteracao"] = "31/02/2024 25:00:00";
    Json badIssue = invoice(9);
    badIssue["nof_data_emissao"] = "2024-13-45";
    Json page = {{"status", "sucesso"},
                 {"total_registros", 4},
                 {"registros", Json::array({unknown, badDate, badIssue, invoice(10)})}};
    cloud.addFault("NotaFiscal/NotaFiscal", fake::Fault::answer(page.dump()));

    ASSERT_TRUE(feeder().get());
    const auto rows = queue();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["doc_origem_id"].toString(), QStringLiteral("7"));
    EXPECT_FALSE(rows[0]["doc_status"].isValid());
    EXPECT_EQ(rows[1]["doc_origem_id"].toString(), QStringLiteral("10"));
    EXPECT_EQ(loggedLabels(), QStringList(2, QStringLiteral("GetNotaFiscal")));
}

// A 502 that is not JSON makes get return false, and nothing reaches the queue.
TEST_F(InvoiceFeederTest, AnAnswerThatIsNotJsonEndsTheFeederAsIncomplete)
{
    cloud.addRecord("nota_fiscal", invoice(1));
    cloud.addFault("NotaFiscal/NotaFiscal", fake::Fault::nonJson(502));
    EXPECT_FALSE(feeder().get());
    EXPECT_TRUE(queue().empty());
}

} // namespace
} // namespace zk::test

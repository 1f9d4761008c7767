// The sales-document feeder: its requests per type, paging, the row it files
// for each kind of sale, the duplicate rule and the records it skips.
#include "queue_fixture.h"
#include "sync/venda.h"

namespace zk::test {
namespace {

using sync::TVenda;

// Builds one sale as the fake service returns it. ven_numero is 500 + id, so id 41 gives 541, and
// the company is fixed at 10. The order, quote and sale dates all differ, so the date a row ends
// up with shows which rule picked it. alteracao is the version stamp, in day/month/year form.
Json sale(long long id, const char* tipo, const char* alteracao = "04/01/2026 09:30:00")
{
    return {{"ven_idpk", id},
            {"ven_empresa_idpk", 10},
            {"ven_ultima_alteracao", alteracao},
            {"ven_tipo", tipo},
            {"ven_status", "F"},
            {"ven_numero", 500 + id},
            {"ven_valor_total", 36.39},
            {"ven_cliente_nome", "Ana"},
            {"ven_cliente_apelido", "Aninha"},
            {"ven_cliente_documento", "12345678909"},
            {"ven_data", "04/01/2026"},
            {"ven_hora", "09:30:00"},
            {"ven_data_pedido", "03/01/2026 18:00:00"},
            {"ven_data_orcamento", "02/01/2026 11:00:00"},
            {"ven_data_venda", "04/01/2026 09:29:00"},
            {"ven_sistema_integrado_idpk", nullptr},
            {"acoes", Json::array()},
            {"venda_nota_fiscal", Json::array()}};
}

// feeder() fetches the TVenda client from the hub on each call. Filters and the last sync time set
// on it before Get() shape the requests that call makes.
class SalesFeederTest : public QueueFixture
{
protected:
    TVenda& feeder() { return hub->client<TVenda>(); }
};

// The first Get() has no type selected. The second has a type but the hub's document filters
// cleared. Both report success and send nothing, so having nothing to do is not a failure.
TEST_F(SalesFeederTest, NothingSelectedOrNoFiltersMakeNoRequest)
{
    cloud.addRecord("venda", sale(1, "venda"));
    EXPECT_TRUE(feeder().Get());
    hub->setDocumentFilters(nullptr);
    filters.tipos = {QStringLiteral("venda")};
    EXPECT_TRUE(feeder().Get());
    EXPECT_TRUE(requestsTo("Venda/Venda").empty());
    EXPECT_TRUE(queue().empty());
}

TEST_F(SalesFeederTest, EachTypeIsAskedWithItsOriginsAndMarkersInTheServiceOrder)
{
    // The empty QString between the two types is dropped, not sent as ven_tipo = ''.
    filters.tipos = {QStringLiteral("venda"), QString(), QStringLiteral("pedido")};
    // The origin filter is put in parentheses and joined to the type test with "and", so its own
    // "or" cannot widen the type match.
    filters.origens[QStringLiteral("venda")] =
        QStringLiteral("ven_sistema_integrado_idpk is null or ven_sistema_integrado_idpk = 517341123");
    // Markers are set only for pedido, so only the second request carries marcadores, placed right
    // after empresa_idpk.
    filters.marcadores[QStringLiteral("pedido")] = QStringLiteral("[12,15]");
    // The last sync time is sent in day-month-year form with dashes: 2 Jan 2026 08:00:05 becomes
    // 02-01-2026 08:00:05.
    feeder().setUltimaSincronizacao(QDateTime(QDate(2026, 1, 2), QTime(8, 0, 5)));

    ASSERT_TRUE(feeder().Get());
    const auto requests = requestsTo("Venda/Venda");
    ASSERT_EQ(requests.size(), 2u); // the empty type word is skipped

    // The parameter names are compared as an ordered list, so the feeder must add them in exactly
    // this sequence.
    const std::vector<std::string> withoutMarkers = {
        "empresa_idpk",     "where",          "fields_remove", "ultima_alteracao",
        "registro_inicial", "qtde_registros", "tipo_consulta", "total_registros"};
    EXPECT_EQ(requests[0].paramNames(), withoutMarkers);
    EXPECT_EQ(requests[0].param("where"),
              "ven_tipo = 'venda' and (ven_sistema_integrado_idpk is null or ven_sistema_integrado_idpk = "
              "517341123)");
    EXPECT_EQ(requests[0].param("empresa_idpk"), "10");
    EXPECT_EQ(requests[0].param("fields_remove"), "acoes,venda_nota_fiscal");
    EXPECT_EQ(requests[0].param("ultima_alteracao"), "02-01-2026 08:00:05");
    EXPECT_EQ(requests[0].param("registro_inicial"), "0");
    EXPECT_EQ(requests[0].param("qtde_registros"), "500");
    EXPECT_EQ(requests[0].param("tipo_consulta"), "D");
    EXPECT_EQ(requests[0].param("total_registros"), "S");
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    // Only the Bearer prefix is checked. The token itself comes from the fixture's login.
    EXPECT_EQ(requests[0].header("Authorization").value_or("").rfind("Bearer ", 0), 0u);

    const std::vector<std::string> withMarkers = {"empresa_idpk",   "marcadores",       "where",
                                                  "fields_remove",  "ultima_alteracao", "registro_inicial",
                                                  "qtde_registros", "tipo_consulta",    "total_registros"};
    EXPECT_EQ(requests[1].paramNames(), withMarkers);
    EXPECT_EQ(requests[1].param("marcadores"), "[12,15]");
    EXPECT_EQ(requests[1].param("where"), "ven_tipo = 'pedido'");
}

TEST_F(SalesFeederTest, MarkersAreOneEncodedValueWhateverTheyHold)
{
    filters.tipos = {QStringLiteral("venda")};
    // The marker text holds a quote, a semicolon, an ampersand and an equals sign. It must arrive
    // as the single marcadores value and leave where unchanged. The raw query must show it
    // percent-encoded, so the ampersand cannot start a new parameter.
    filters.marcadores[QStringLiteral("venda")] = QStringLiteral("[1,2'; --&where=1]");
    cloud.addRecord("venda", sale(1, "venda"));

    feeder().Get();
    const auto requests = requestsTo("Venda/Venda");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].param("marcadores"), "[1,2'; --&where=1]");
    EXPECT_EQ(requests[0].param("where"), "ven_tipo = 'venda'");
    EXPECT_NE(requests[0].rawQuery.find("marcadores=%5B1%2C2%27%3B%20--%26where%3D1%5D"), std::string::npos);
}

// With a page size of 500 and 1000 records, the first request (offset 0) asks for the total with
// S. The second (offset 500) sends N. No third request is made, because 500 + 500 reaches the
// total of 1000.
TEST_F(SalesFeederTest, AThousandSalesTakeTwoPagesAndTheTotalIsAskedOnlyFirst)
{
    filters.tipos = {QStringLiteral("venda")};
    Json sales = Json::array();
    for (long long id = 1; id <= 1000; ++id)
        sales.push_back(sale(id, "venda"));
    cloud.setRecords("venda", sales);

    ASSERT_TRUE(feeder().Get());
    const auto requests = requestsTo("Venda/Venda");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].param("registro_inicial"), "0");
    EXPECT_EQ(requests[0].param("total_registros"), "S");
    EXPECT_EQ(requests[1].param("registro_inicial"), "500");
    EXPECT_EQ(requests[1].param("total_registros"), "N");
    EXPECT_EQ(count(QStringLiteral("fila_impressao")), 1000);
}

TEST_F(SalesFeederTest, AFirstPageWithoutATotalEndsTheType)
{
    filters.tipos = {QStringLiteral("venda")};
    // The canned answer lists records but has no total_registros.
    Json page = {{"status", "sucesso"}, {"registros", Json::array({sale(1, "venda"), sale(2, "venda")})}};
    cloud.addFault("Venda/Venda", fake::Fault::answer(page.dump()));

    // The feeder files both records and asks for no further page of that type, still reporting
    // success.
    ASSERT_TRUE(feeder().Get());
    EXPECT_EQ(requestsTo("Venda/Venda").size(), 1u);
    EXPECT_EQ(queue().size(), 2u);
}

TEST_F(SalesFeederTest, ASaleBecomesAPendingRowHoldingTheWholeRecordInAscii)
{
    filters.tipos = {QStringLiteral("venda")};
    Json record = sale(41, "venda");
    // The accented name checks two stores at once: doc_cliente keeps the accents, while doc_dados
    // escapes them.
    record["ven_cliente_nome"] = "João Conceição";
    record["itens"] =
        Json::array({{{"vei_idpk", 1}, {"vei_detalhes", "sem cebola"}, {"adicional", Json::array()}}});
    cloud.addRecord("venda", record);

    ASSERT_TRUE(feeder().Get());
    const auto rows = queue();
    ASSERT_EQ(rows.size(), 1u);
    const QVariantMap& row = rows[0];
    // Here doc_origem and imp_status are both 1. imp_data_hora and imp_erro stay null on the new
    // row.
    EXPECT_EQ(row["doc_origem"].toInt(), 1);
    EXPECT_EQ(row["doc_origem_id"].toString(), QStringLiteral("41"));
    EXPECT_EQ(row["empresa_idpk"].toInt(), 10);
    EXPECT_EQ(row["imp_status"].toInt(), 1);
    EXPECT_FALSE(row["imp_data_hora"].isValid());
    EXPECT_FALSE(row["imp_erro"].isValid());
    EXPECT_EQ(row["doc_tipo"].toString(), QStringLiteral("venda"));
    EXPECT_EQ(row["doc_status"].toString(), QStringLiteral("F"));
    EXPECT_EQ(row["doc_numero"].toString(), QStringLiteral("541"));
    EXPECT_DOUBLE_EQ(row["doc_valor_total"].toDouble(), 36.39);
    // The service's 04/01/2026 09:30:00 is stored year-first as 2026-01-04 09:30:00.
    EXPECT_EQ(row["doc_ultima_alteracao"].toString(), QStringLiteral("2026-01-04 09:30:00"));
    EXPECT_EQ(row["doc_cliente"].toString(), QStringLiteral("João Conceição"));

    const QByteArray dados = row["doc_dados"].toString().toUtf8();
    EXPECT_TRUE(
        std::all_of(dados.begin(), dados.end(), [](char c) { return static_cast<unsigned char>(c) < 128; }));
    EXPECT_TRUE(dados.contains("Jo\\u00e3o"));
    const Json parsed = Json::parse(dados.toStdString());
    EXPECT_EQ(parsed["ven_cliente_nome"], "João Conceição");
    EXPECT_EQ(parsed["itens"][0]["vei_detalhes"], "sem cebola");
    EXPECT_FALSE(parsed.contains("acoes")); // left out by the service on request
}

// --- the date and customer of each kind of sale ------------------------------

struct SaleRowCase
{
    // Used as the gtest case name through the lambda at the end of INSTANTIATE_TEST_SUITE_P.
    const char* name;
    const char* filterWord; // the type word asked for
    Json changes;           // applied to sale(7, stored type)
    const char* dataHora;   // expected doc_data_hora, nullptr for null
    const char* cliente;    // expected doc_cliente, nullptr for null
    // Defaults to the total sale() sets. Only the missing-total case overrides it.
    double valorTotal = 36.39;
};

class SaleRowTest : public SalesFeederTest, public ::testing::WithParamInterface<SaleRowCase>
{
};

TEST_P(SaleRowTest, DateAndCustomerFollowTheStoredType)
{
    const SaleRowCase& c = GetParam();
    filters.tipos = {QString::fromUtf8(c.filterWord)};
    // ven_tipo starts as the unaccented word asked for. changes may then replace it, for example
    // with orçamento, so the stored type can differ from the request.
    Json record = sale(7, c.filterWord);
    // A null ven_valor_total removes the key altogether to test a missing field. Any other null,
    // such as the nickname, stays in the record as JSON null.
    for (const auto& [k, v] : c.changes.items())
        if (v.is_null() && k == "ven_valor_total")
            record.erase(k);
        else
            record[k] = v;
    cloud.addRecord("venda", record);

    ASSERT_TRUE(feeder().Get());
    const auto rows = queue();
    ASSERT_EQ(rows.size(), 1u);
    // doc_tipo copies the stored ven_tipo, accents included, not the filter word.
    EXPECT_EQ(rows[0]["doc_tipo"].toString().toStdString(), record["ven_tipo"].get<std::string>());
    if (c.dataHora)
        EXPECT_EQ(rows[0]["doc_data_hora"].toString(), QString::fromUtf8(c.dataHora));
    else
        EXPECT_FALSE(rows[0]["doc_data_hora"].isValid());
    if (c.cliente)
        EXPECT_EQ(rows[0]["doc_cliente"].toString(), QString::fromUtf8(c.cliente));
    else
        EXPECT_FALSE(rows[0]["doc_cliente"].isValid());
    EXPECT_DOUBLE_EQ(rows[0]["doc_valor_total"].toDouble(), c.valorTotal);
}

// Dates: venda takes ven_data_venda, pedido takes ven_data_pedido and orçamento takes
// ven_data_orcamento. Bonificação joins ven_data with ven_hora. An unaccented orcamento falls back
// to ven_data at midnight, and an empty date gives null. The customer falls from name to nickname
// to document, with empty or null counting as absent.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SaleRowTest,
    ::testing::Values(
        SaleRowCase{"VendaTakesTheSaleDate", "venda", Json::object(), "2026-01-04 09:29:00", "Ana"},
        SaleRowCase{"PedidoTakesTheOrderDate", "pedido", Json::object(), "2026-01-03 18:00:00", "Ana"},
        SaleRowCase{"OrcamentoAskedWithoutAccentTakesTheQuoteDate",
                    "orcamento",
                    {{"ven_tipo", "orçamento"}},
                    "2026-01-02 11:00:00",
                    "Ana"},
        SaleRowCase{"BonificacaoJoinsDateAndTime",
                    "bonificacao",
                    {{"ven_tipo", "bonificação"}, {"ven_hora", "10:11:12"}},
                    "2026-01-04 10:11:12",
                    "Ana"},
        SaleRowCase{"AnUnaccentedStoredQuoteTakesTheDocumentDate", "orcamento", Json::object(),
                    "2026-01-04 00:00:00", "Ana"},
        SaleRowCase{"AnEmptyOrderDateLeavesNull", "pedido", {{"ven_data_pedido", ""}}, nullptr, "Ana"},
        SaleRowCase{"CustomerFallsBackToTheNickname",
                    "venda",
                    {{"ven_cliente_nome", ""}},
                    "2026-01-04 09:29:00",
                    "Aninha"},
        SaleRowCase{"CustomerFallsBackToTheDocumentNumber",
                    "venda",
                    {{"ven_cliente_nome", ""}, {"ven_cliente_apelido", nullptr}},
                    "2026-01-04 09:29:00",
                    "12345678909"},
        SaleRowCase{"NoCustomerLeavesNull",
                    "venda",
                    {{"ven_cliente_nome", ""}, {"ven_cliente_apelido", ""}, {"ven_cliente_documento", ""}},
                    "2026-01-04 09:29:00",
                    nullptr},
        SaleRowCase{"AMissingTotalIsZero",
                    "venda",
                    {{"ven_valor_total", nullptr}},
                    "2026-01-04 09:29:00",
                    "Ana",
                    0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- versions -------------------------------------------------------------------

TEST_F(SalesFeederTest, TheSameVersionIsQueuedOnceAndANewVersionJoinsThePrintedOne)
{
    // Two runs over the same version file it once. The row is then marked printed (status 3). A
    // new change stamp, 09:40, makes a new version, which is added as a second pending row beside
    // the printed one instead of replacing it.
    filters.tipos = {QStringLiteral("venda")};
    cloud.addRecord("venda", sale(1, "venda", "04/01/2026 09:30:00"));
    ASSERT_TRUE(feeder().Get());
    ASSERT_TRUE(feeder().Get());
    ASSERT_EQ(queue().size(), 1u);
    hub->ConexaoWeb().execute(
        QStringLiteral("update fila_impressao set imp_status = 3, imp_data_hora = '2026-01-04 09:31:00'"));

    cloud.setRecords("venda", Json::array({sale(1, "venda", "04/01/2026 09:40:00")}));
    ASSERT_TRUE(feeder().Get());
    const auto rows = queue();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["imp_status"].toInt(), 3);
    EXPECT_EQ(rows[1]["imp_status"].toInt(), 1);
    EXPECT_EQ(rows[1]["doc_ultima_alteracao"].toString(), QStringLiteral("2026-01-04 09:40:00"));
}

TEST_F(SalesFeederTest, RowsAreFiledUnderTheCompanyTheRequestWasFor)
{
    filters.tipos = {QStringLiteral("venda")};
    Json other = sale(2, "venda");
    other["ven_empresa_idpk"] = 20;
    cloud.setRecords("venda", Json::array({sale(1, "venda"), other}));

    ASSERT_TRUE(feeder().Get());
    // Switching the hub's company makes the next request ask for company 20. The row it files
    // takes 20, while the earlier row keeps 10.
    hub->setEmpresaIdpk(QStringLiteral("20"));
    ASSERT_TRUE(feeder().Get());
    const auto rows = queue();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["doc_origem_id"].toString(), QStringLiteral("1"));
    EXPECT_EQ(rows[0]["empresa_idpk"].toInt(), 10);
    EXPECT_EQ(rows[1]["doc_origem_id"].toString(), QStringLiteral("2"));
    EXPECT_EQ(rows[1]["empresa_idpk"].toInt(), 20);
}

// --- bad input --------------------------------------------------------------------

TEST_F(SalesFeederTest, BadRecordsAreLoggedAndSkippedAndNoKeyChangesAStatement)
{
    // One canned page mixes good and bad entries: an impossible date (30 February), a text key
    // holding quotes, a null entry, a record without ven_idpk, and a pedido whose order date is
    // not a date. total_registros is 7, matching the page, so only one request is made. Four
    // entries are skipped, and three GetVenda log labels are expected.
    filters.tipos = {QStringLiteral("venda")};
    Json badDate = sale(2, "venda", "30/02/2024 10:00:00");
    Json quoted = sale(3, "venda");
    quoted["ven_idpk"] = "1' or '1'='1";
    Json noKey = sale(4, "venda");
    noKey.erase("ven_idpk");
    Json badOrderDate = sale(5, "pedido");
    badOrderDate["ven_tipo"] = "pedido";
    badOrderDate["ven_data_pedido"] = "ontem";
    Json page = {{"status", "sucesso"},
                 {"total_registros", 7},
                 {"registros", Json::array({sale(1, "venda"), badDate, quoted, nullptr, noKey, badOrderDate,
                                            sale(6, "venda")})}};
    cloud.addFault("Venda/Venda", fake::Fault::answer(page.dump()));

    ASSERT_TRUE(feeder().Get());
    QStringList ids;
    for (const auto& row : queue())
        ids << row["doc_origem_id"].toString();
    // The quoted key is stored as its literal text and changes no statement.
    EXPECT_EQ(ids, (QStringList{"1", "1' or '1'='1", "6"}));
    EXPECT_EQ(loggedLabels(), QStringList(3, QStringLiteral("GetVenda")));

    // the quoted key is a key like any other: its version is not queued twice
    cloud.addFault("Venda/Venda", fake::Fault::answer(page.dump()));
    // Serving the same page again finds the quoted key and its version already queued, so the
    // count stays at three.
    ASSERT_TRUE(feeder().Get());
    EXPECT_EQ(queue().size(), 3u);
}

TEST_F(SalesFeederTest, APageWithoutRecordsEndsTheWholeFeederAsIncomplete)
{
    filters.tipos = {QStringLiteral("venda"), QStringLiteral("pedido")};
    cloud.addRecord("venda", sale(1, "pedido"));
    // The answer has a total but no registros array.
    cloud.addFault("Venda/Venda", fake::Fault::answer(R"({"status":"sucesso","total_registros":3})"));

    // Get() stops at once and fails with a reason naming the endpoint and type. It never asks for
    // pedido and files nothing.
    const sync::RunResult r = feeder().Get();
    EXPECT_FALSE(r);
    EXPECT_TRUE(r.reason.contains(QStringLiteral("Venda/Venda (venda)")));
    EXPECT_EQ(requestsTo("Venda/Venda").size(), 1u); // "pedido" was not asked for
    EXPECT_TRUE(queue().empty());
}

TEST_F(SalesFeederTest, ARefusedTokenLogsInAgainAndAsksForTheSamePage)
{
    filters.tipos = {QStringLiteral("venda")};
    cloud.addRecord("venda", sale(1, "venda"));
    // A single refusal: the feeder logs in again and repeats the very first page, offset 0 with
    // the total asked, then files the record normally.
    cloud.addFault("Venda/Venda", fake::Fault::unauthorized());

    ASSERT_TRUE(feeder().Get());
    const auto requests = requestsTo("Venda/Venda");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].param("registro_inicial"), "0");
    EXPECT_EQ(requests[1].param("total_registros"), "S");
    EXPECT_EQ(requestsTo("Login/Logar").size(), 2u); // the fixture's and the re-login
    EXPECT_EQ(queue().size(), 1u);
}

TEST_F(SalesFeederTest, AFailedReloginEndsTheFeederBeforeTheNextType)
{
    filters.tipos = {QStringLiteral("venda"), QStringLiteral("pedido")};
    // Every Venda request is refused and the login answers with an error status, so the re-login
    // fails. Get() fails after one request, pedido is never asked for, and the hub's token is left
    // empty.
    cloud.addFault("Venda/Venda", fake::Fault::unauthorized().always());
    cloud.addFault("Login/Logar", fake::Fault::answer(R"({"status":"erro","mensagem":"Senha alterada."})"));

    EXPECT_FALSE(feeder().Get());
    EXPECT_EQ(requestsTo("Venda/Venda").size(), 1u);
    EXPECT_TRUE(hub->Token().isEmpty());
}

} // namespace
} // namespace zk::test

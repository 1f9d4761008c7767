// Which tables changed: the request, paging by 10000 and the tag of a refusal.
#include "queue_fixture.h"
#include "sync/ultimaalteracao.h"

namespace zk::test {
namespace {

using sync::TUltimaAlteracao;

class ChangedTablesTest : public QueueFixture
{
protected:
    TUltimaAlteracao& client() { return hub->client<TUltimaAlteracao>(); }
};

TEST_F(ChangedTablesTest, TheRequestNamesTheCompanyPagingAndMarkAndLeavesOutAnEmptyTable)
{
    client().setUltimaSincronizacao(QDateTime(QDate(2026, 1, 3), QTime(0, 0, 0)));
    cloud.addRecord(
        "venda",
        {{"ven_idpk", 1}, {"ven_empresa_idpk", 10}, {"ven_ultima_alteracao", "04/01/2026 09:30:00"}});
    cloud.addRecord(
        "produto",
        {{"pro_idpk", 1}, {"pro_empresa_idpk", 10}, {"pro_ultima_alteracao", "01/01/2026 09:30:00"}});

    const auto result = client().Get();
    ASSERT_TRUE(result.run);
    EXPECT_TRUE(result.tabelas.contains(QStringLiteral("venda")));
    EXPECT_FALSE(result.tabelas.contains(QStringLiteral("produto")));

    client().Get(QStringLiteral("venda"));
    const auto requests = requestsTo("UltimaAlteracao/Consultar");
    ASSERT_EQ(requests.size(), 2u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"empresa_idpk", "10"},
        {"registro_inicial", "0"},
        {"qtde_registros", "10000"},
        {"total_registros", "S"},
        {"ultima_alteracao", "03-01-2026 00:00:00"}};
    EXPECT_EQ(requests[0].query, expected);
    EXPECT_EQ(requests[1].param("tabela"), "venda");
    EXPECT_EQ(requests[1].paramNames()[4], "tabela");
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
}

TEST_F(ChangedTablesTest, TwentyFiveThousandTablesTakeThreeRequests)
{
    for (int page = 0; page < 3; ++page) {
        Json registros = Json::array();
        for (int i = page * 10000; i < std::min(25000, (page + 1) * 10000); ++i)
            registros.push_back({{"ula_tabela", QStringLiteral("t%1").arg(i).toStdString()}});
        Json answer = {{"status", "sucesso"}, {"registros", registros}};
        if (page == 0)
            answer["total_registros"] = 25000;
        cloud.addFault("UltimaAlteracao/Consultar", fake::Fault::answer(answer.dump()));
    }

    const auto result = client().Get();
    ASSERT_TRUE(result.run);
    ASSERT_EQ(result.tabelas.size(), 25000);
    EXPECT_EQ(result.tabelas.first(), QStringLiteral("t0"));
    EXPECT_EQ(result.tabelas.last(), QStringLiteral("t24999"));
    const auto requests = requestsTo("UltimaAlteracao/Consultar");
    ASSERT_EQ(requests.size(), 3u);
    const char* starts[] = {"0", "10000", "20000"};
    const char* flags[] = {"S", "N", "N"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(requests[i].param("registro_inicial"), starts[i]);
        EXPECT_EQ(requests[i].param("total_registros"), flags[i]);
    }
}

TEST_F(ChangedTablesTest, ARefusedCompanyEndsTheListWithItsTagAfterTheNamesOfEarlierPages)
{
    Json registros = Json::array();
    for (int i = 0; i < 10000; ++i)
        registros.push_back({{"ula_tabela", "venda"}});
    cloud.addFault(
        "UltimaAlteracao/Consultar",
        fake::Fault::answer(
            Json{{"status", "sucesso"}, {"total_registros", 10001}, {"registros", registros}}.dump()));
    hub->setEmpresaIdpk(QStringLiteral("99")); // not one of the user's companies

    const auto result = client().Get();
    EXPECT_FALSE(result.run);
    ASSERT_EQ(result.tabelas.size(), 10001);
    EXPECT_EQ(result.tabelas.first(), QStringLiteral("venda"));
    EXPECT_EQ(result.tabelas.last(), QStringLiteral("PERMISSAO_ACESSO_EMPRESA"));
    EXPECT_TRUE(result.run.reason.contains(QStringLiteral("PERMISSAO_ACESSO_EMPRESA")));
}

TEST_F(ChangedTablesTest, ARefusedTokenIsNotTakenForACompanyRefusal)
{
    cloud.addFault("UltimaAlteracao/Consultar", fake::Fault::unauthorized().always());
    const auto result = client().Get();
    EXPECT_FALSE(result.run);
    EXPECT_TRUE(result.tabelas.isEmpty());
}

} // namespace
} // namespace zk::test

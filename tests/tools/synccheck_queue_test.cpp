// synccheck get for the print queue: the changed-table list on standard
// output, the feeders with the open company's document filters, and the
// deletions.
#include "core/store/database.h"
#include "synccheck_fixture.h"

namespace zk::test {
namespace {

// Fixture for the print-queue tests: company 10 gets a finished sale (1), an open quote (2) and a
// sale-type invoice (5) on the fake service, all dated today, and the fixture's user signs in.
// Each test then chooses, through settings(), which of these documents the queue feeders are
// allowed to fetch.
class SynccheckQueue : public SynccheckTest
{
protected:
    void SetUp() override
    {
        SynccheckTest::SetUp();
        // Dated today: opening the company deletes queue rows older than a month.
        cloud.setRecords("venda", fake::Json::array({{{"ven_idpk", 1},
                                                      {"ven_empresa_idpk", 10},
                                                      {"ven_ultima_alteracao", hoje("09:30:00")},
                                                      {"ven_tipo", "venda"},
                                                      {"ven_status", "Finalizada"},
                                                      {"ven_numero", 501},
                                                      {"ven_valor_total", 36.39},
                                                      {"ven_cliente_nome", "Ana"},
                                                      {"ven_data_venda", hoje("09:30:00")}},
                                                     {{"ven_idpk", 2},
                                                      {"ven_empresa_idpk", 10},
                                                      {"ven_ultima_alteracao", hoje("10:00:00")},
                                                      {"ven_tipo", "orçamento"},
                                                      {"ven_status", "Aberto"},
                                                      {"ven_numero", 502},
                                                      {"ven_data_orcamento", hoje("10:00:00")}}}));
        cloud.setRecords("nota_fiscal", fake::Json::array({{{"nof_idpk", 5},
                                                            {"nof_empresa_idpk", 10},
                                                            {"nof_ultima_alteracao", hoje("09:35:00")},
                                                            {"nof_status", 3},
                                                            {"nof_tipo", "venda"},
                                                            {"nof_numero", 1201},
                                                            {"nof_total_nota", 36.39},
                                                            {"nof_data_emissao", hoje("09:35:00")},
                                                            {"nof_dest_razao_social", "Ana"}}}));
        login();
    }

    // Builds a service timestamp for today in the dd/MM/yyyy form followed by the given time. For
    // example, on 15 March 2025, hoje("09:30:00") gives "15/03/2025 09:30:00".
    static std::string hoje(const char* hora)
    {
        return (QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy ")) + QLatin1String(hora))
            .toStdString();
    }
};

TEST_F(SynccheckQueue, FeedersFetchWhatTheOpenCompanysSettingsSelect)
{
    // Selects sales of any origin and invoices of the sale type. The expected "1:1,2:5" is origin
    // 1 with sale 1 and origin 2 with invoice 5, listed in that order.
    settings(R"({"venda": {"origem_todas": "S"}, "nota_fiscal": {"tipo_venda": "S"}})");
    const Outcome r = synccheck({"get", "venda", "nota_fiscal"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.errLines(), (QStringList{"venda: completo", "nota_fiscal: completo"}));
    EXPECT_EQ(
        scalar("select group_concat(doc_origem || ':' || doc_origem_id, ',') from fila_impressao").toString(),
        "1:1,2:5"); // the quote is not selected
    // The invoice feeder asks exactly once, and it passes the chosen type as the tipo parameter of
    // that request.
    const auto invoices = cloud.requestsTo("NotaFiscal/NotaFiscal");
    ASSERT_EQ(invoices.size(), 1u);
    EXPECT_EQ(invoices[0].param("tipo").value_or(""), "venda");
    EXPECT_EQ(cloud.requestsTo("Venda/Venda").size(), 1u);
}

TEST_F(SynccheckQueue, WithoutSelectedDocumentsTheFeedersAskNothing)
{
    // Without a settings() call, no document type is selected. Both feeders still report success
    // (exit 0) but send no request at all.
    const Outcome r = synccheck({"get", "venda", "nota_fiscal"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(cloud.requestsTo("Venda/Venda").empty());
    EXPECT_TRUE(cloud.requestsTo("NotaFiscal/NotaFiscal").empty());
}

TEST_F(SynccheckQueue, OpeningTheCompanyDeletesQueueRowsOlderThanAMonth)
{
    {
        // The database is opened in its own block so it is closed before the child runs. If today
        // were 2025-03-15, "velho" would be dated 2025-02-14 23:59:59 and dropped, and "recente"
        // 2025-02-15 00:00:00 and kept. "velho" belongs to company 20, so the purge is not limited
        // to the company being opened.
        Database db(path(QStringLiteral("DatabaseEtiquetas/database.db")));
        const QString old =
            QDate::currentDate().addMonths(-1).addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
        const QString recent = QDate::currentDate().addMonths(-1).toString(QStringLiteral("yyyy-MM-dd"));
        db.execute(
            QStringLiteral("insert into fila_impressao (doc_origem, doc_origem_id, empresa_idpk, imp_status, "
                           "doc_ultima_alteracao) values (1, 'velho', 20, 3, :o), (1, 'recente', 10, 1, :r)"),
            {{QStringLiteral("o"), old + QStringLiteral(" 23:59:59")},
             {QStringLiteral("r"), recent + QStringLiteral(" 00:00:00")}});
    }
    // Any get opens the company, and opening the company is what runs the purge.
    const Outcome r = synccheck({"get", "venda"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(scalar("select group_concat(doc_origem_id, ',') from fila_impressao").toString(), "recente");
}

TEST_F(SynccheckQueue, ChangedTablesArePrintedOnePerLine)
{
    // The moment falls between invoice 5 (09:35) and quote 2 (10:00). So only venda is listed, one
    // table name per line on standard output, while the progress line goes to standard error.
    const Outcome r =
        synccheck({"--since", QString::fromStdString(hoje("09:40:00")), "get", "ultima_alteracao"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.outLines().contains("venda")) << r.out.toStdString();
    EXPECT_FALSE(r.outLines().contains("nota_fiscal")) << r.out.toStdString(); // changed before the moment
    EXPECT_EQ(r.errLines(), QStringList{"ultima_alteracao: completo"});
}

TEST_F(SynccheckQueue, DeletionsAddTheCopyOfAQueuedSale)
{
    // With the web origin selected, the first get queues only sale 1. The deletion download then
    // adds a second row marked "excluido" beside the "Finalizada" one, rather than changing the
    // first row.
    settings(R"({"venda": {"origem_web": "S"}})");
    ASSERT_EQ(synccheck({"get", "venda"}).code, 0);
    cloud.deleteRecord("venda", "1", 10);
    const Outcome r = synccheck({"get", "exclusao"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(scalar("select group_concat(doc_status, ',') from fila_impressao").toString(),
              "Finalizada,excluido");
}

} // namespace
} // namespace zk::test

// What a download's result says of the records the local database refused:
// how many, by the run that counts (a download restarted after a re-login
// counts only its own pass), and the first of them, named by its key as the
// record holds it, without the quotes of a key sent as a text.
#include "download_fixture.h"
#include "support/named_rows.h"
#include "sync/produto.h"
#include "sync/produtoadicionais.h"

namespace zk::test {
namespace {

Json grupoAdicional(const Json& id, const std::string& nome)
{
    return {{"pra_idpk", id},
            {"pra_empresa_idpk", 10},
            {"pra_data_insercao", "02/01/2026 08:00:00"},
            {"pra_nome", nome}};
}

Json grupoComStatus(const std::string& id, const std::string& nome, const char* outro = nullptr)
{
    Json grupo = grupoAdicional(id, nome);
    grupo["pra_status"] = 1;
    if (outro)
        grupo[outro] = "sim";
    return grupo;
}

class RefusedRecordReasonTest : public DownloadFixture
{
protected:
    // A rule of the local schema that refuses the rows it names.
    void recusar(const char* tabela, const char* condicao)
    {
        db().execute(QStringLiteral("create trigger teste_recusa before insert on %1 when %2 "
                                    "begin select raise(abort, 'recusado por uma regra local'); end")
                         .arg(QLatin1String(tabela), QLatin1String(condicao)));
    }
};

struct ReasonCase
{
    std::string name;
    Json registros;         // the groups the service sends, in order
    const char* recusados;  // the trigger's condition
    const char* nomeado;    // how the reason names the first refused record
    const char* naoNomeado; // what it must not name
};

void PrintTo(const ReasonCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedRecordReasonTable : public RefusedRecordReasonTest,
                                 public ::testing::WithParamInterface<ReasonCase>
{
};

TEST_P(RefusedRecordReasonTable, NamesTheFirstRefusedRecordByItsKeyAsSent)
{
    const ReasonCase& c = GetParam();
    cloud.setRecords("produto_adicional", c.registros);
    recusar("produto_adicional", c.recusados);
    const sync::RunResult r = hub->client<sync::TProdutoAdicionais>().GetGrupoAdicionais();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.reason.contains(QString::fromUtf8(c.nomeado))) << r.reason.toStdString();
    EXPECT_FALSE(r.reason.contains(QString::fromUtf8(c.naoNomeado))) << r.reason.toStdString();
}

const ReasonCase kReasonCases[] = {
    {"TextKeyWithoutItsQuotes", Json::array({grupoAdicional("A7", "Primeiro")}), "new.pra_idpk = 'A7'",
     "pra_idpk A7:", "\"A7\""},
    {"TheFirstOfTwoInAPage",
     Json::array(
         {grupoAdicional("A1", "Aceito"), grupoAdicional("A7", "Primeiro"), grupoAdicional("A9", "Segundo")}),
     "new.pra_idpk in ('A7', 'A9')", "2 registros recusados pela base local; o primeiro, pra_idpk A7:", "A9"},
    {"NumberKey", Json::array({grupoAdicional(7, "Primeiro")}), "new.pra_idpk = '7'", "pra_idpk 7:", "\"7\""},
};

INSTANTIATE_TEST_SUITE_P(Keys, RefusedRecordReasonTable, ::testing::ValuesIn(kReasonCases), RowName{});

TEST_F(RefusedRecordReasonTest, ADownloadRestartedAfterARejectionCountsOnlyItsOwnPass)
{
    Json produtos = Json::array();
    for (int i = 1; i <= 2500; ++i)
        produtos.push_back({{"pro_idpk", i},
                            {"pro_empresa_idpk", 10},
                            {"pro_descricao", "Produto " + std::to_string(i)},
                            {"pro_produto_tipo_codigo", "00"},
                            {"pro_tipo", "S"},
                            {"pro_ultima_alteracao", "02/01/2026 08:00:00"}});
    cloud.setRecords("produto", produtos);
    recusar("produto", "new.pro_idpk = 1");
    // Page 1 refuses product 1, then the second page is rejected: the whole
    // download runs again after the re-login and meets product 1 once more.
    cloud.addFault("Produto/Produto", fake::Fault::unauthorized().after(1));
    const sync::RunResult r = hub->client<sync::TProduto>().get();
    ASSERT_FALSE(r);
    EXPECT_EQ(requestsTo("Login/Logar").size(), 1u);
    EXPECT_TRUE(
        r.reason.contains(QStringLiteral("1 registro recusado pela base local; o primeiro, pro_idpk 1:")))
        << r.reason.toStdString();
    EXPECT_EQ(count("produto"), 2499);
}

// A NOT NULL column that a group leaves out, or sends empty.
struct NotNullCase
{
    std::string name;
    // Replaces the program's statement of the table (empty: kept as is).
    std::pair<const char*, const char*> script;
    Json grupo;
    bool recusadoPelaBase;                          // the local database's refusal, not a bad record
    Json vizinho = grupoComStatus("A8", "Vizinho"); // a group that carries what the table needs
};

void PrintTo(const NotNullCase& c, std::ostream* os)
{
    *os << c.name;
}

class NotNullTable : public RefusedRecordReasonTest, public ::testing::WithParamInterface<NotNullCase>
{
protected:
    // produto_adicional made anew by the program's statement with from
    // replaced by to, as an older script could have left it.
    void refazerTabela(const char* from, const char* to)
    {
        QString sql = db().scalar(QStringLiteral("select sql from sqlite_master where type = 'table' and "
                                                 "name = 'produto_adicional'"))
                          .toString();
        ASSERT_TRUE(sql.contains(QLatin1String(from))) << sql.toStdString();
        sql.replace(QLatin1String(from), QLatin1String(to));
        db().execute(QStringLiteral("drop table produto_adicional"));
        db().execute(sql);
    }
};

Json semCampo(Json grupo, const char* campo)
{
    grupo.erase(campo);
    return grupo;
}

const NotNullCase kNotNullCases[] = {
    {"DefaultAScriptDropped",
     {"pra_status INTEGER unsigned NOT NULL DEFAULT 1,", "pra_status INTEGER unsigned NOT NULL,"},
     grupoAdicional("A7", "Primeiro"),
     true},
    {"ColumnAScriptAdded",
     {"pra_detalhes TEXT,", "pra_detalhes TEXT, pra_exigida TEXT NOT NULL,"},
     grupoAdicional("A7", "Primeiro"),
     true,
     grupoComStatus("A8", "Vizinho", "pra_exigida")},
    {"SentEmpty",
     {},
     [] {
         Json g = grupoAdicional("A7", "Primeiro");
         g["pra_status"] = nullptr;
         return g;
     }(),
     false},
    {"RequiredByTheProgram", {}, semCampo(grupoAdicional("A7", "Primeiro"), "pra_nome"), false},
};

TEST_P(NotNullTable, IsTheLocalDatabasesRefusalOnlyForAColumnTheRecordNeverCarried)
{
    const NotNullCase& c = GetParam();
    if (c.script.first)
        refazerTabela(c.script.first, c.script.second);
    cloud.setRecords("produto_adicional", Json::array({c.grupo, c.vizinho}));
    sync::TProdutoAdicionais& client = hub->client<sync::TProdutoAdicionais>();
    const sync::RunResult r = client.GetGrupoAdicionais();
    EXPECT_EQ(count("produto_adicional"), 1); // the neighbour
    EXPECT_EQ(logged, QStringList{QStringLiteral("GetGrupoAdicionais")});
    if (!c.recusadoPelaBase) {
        // Skipped for good: the run does not wait for it.
        EXPECT_TRUE(r) << r.reason.toStdString();
        return;
    }
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.kept) << r.reason.toStdString();
    EXPECT_TRUE(r.reason.contains(QStringLiteral("pra_idpk A7: NOT NULL constraint failed")))
        << r.reason.toStdString();

    // The script's table gives way to the program's: the kept group is
    // stored by the next download, though the service sends nothing new.
    refazerTabela(c.script.second, c.script.first);
    cloud.setRecords("produto_adicional", Json::array());
    const sync::RunResult stored = client.GetGrupoAdicionais();
    EXPECT_TRUE(stored) << stored.reason.toStdString();
    EXPECT_EQ(text(QStringLiteral("select pra_nome from produto_adicional where pra_idpk = 'A7'")),
              QStringLiteral("Primeiro"));
}

INSTANTIATE_TEST_SUITE_P(Columns, NotNullTable, ::testing::ValuesIn(kNotNullCases), RowName{});

} // namespace
} // namespace zk::test

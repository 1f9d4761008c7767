// A record the local database refused comes back: the run that met it is
// incomplete, the other records are stored (or, when SQLite undid the page,
// none of it), the error log names the record and why, and once the cause is
// gone a later incremental run stores it. A product the download keeps lets
// the company's mark move on; any other keeps the mark until it is stored.
// A refusal that lasts is logged once over any number of runs, the screen
// says the synchronization is incomplete and why, and each run fetches only
// what changed since the last one.
#include "core/base/errorsink.h"
#include "core/store/transaction.h"
#include "orchestrator_fixture.h"
#include "support/named_rows.h"
#include "support/small_disk.h"
#include "sync/hub.h"
#include "sync/produto.h"

#include <QMutex>

namespace zk::test {
namespace {

constexpr const char* kMarcaAnterior = "2024-03-02 00:00:00";
// Larger than the room left on the full disk, however the page is written.
constexpr size_t kRegistroGrande = 3 * 1024 * 1024;
constexpr qint64 kEspacoLivre = 1024 * 1024;

enum class Causa
{
    RegraLocal, // an index or trigger of the local schema refuses the record
    DiscoCheio, // the disk has no room for it
};

struct RefusalCase
{
    std::string name;
    const char* tabela; // the changed table the service lists
    Causa causa;
    // What the service holds: the refused record (with a text of `grande`
    // bytes where it has one) and a neighbour in the same page.
    void (*semear)(fake::FakeCloud& cloud, size_t grande);
    std::vector<const char*> regra; // RegraLocal: the rule, and the local rows it clashes with
    const char* desfazer;           // RegraLocal: drops the rule
    const char* feito;              // 1 once the refused record is stored (or applied)
    const char* vizinhoFeito;       // 1 once the neighbour is
    const char* registro;           // how the log names the refused record
    const char* motivo;             // and the database's reason
    const char* label;              // the log label of its download
    bool guardado;                  // kept to be stored again: the mark moves on
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

Json produtoDaPagina(int id, size_t observacao, const Json& fotos = Json::array())
{
    return {{"pro_idpk", id},
            {"pro_empresa_idpk", 10},
            {"pro_descricao", "Produto " + std::to_string(id)},
            {"pro_observacao", std::string(observacao, 'x')},
            {"pro_tipo", "P"},
            {"pro_ultima_alteracao", "05/03/2024 08:00:00"},
            {"produto_foto", fotos}};
}

void semearProdutos(fake::FakeCloud& cloud, size_t grande)
{
    cloud.addRecord("produto", produtoDaPagina(3, grande));
    cloud.addRecord("produto", produtoDaPagina(4, 0));
}

// Product 3 brings a photo, its path `grande` long.
void semearProdutosComFoto(fake::FakeCloud& cloud, size_t grande)
{
    cloud.addRecord("produto",
                    produtoDaPagina(3, 0,
                                    Json::array({{{"prf_idpk", 31},
                                                  {"prf_empresa_idpk", 10},
                                                  {"prf_produto_idpk", 3},
                                                  {"prf_foto_path", std::string(grande, 'x') + ".jpg"}}})));
    cloud.addRecord("produto", produtoDaPagina(4, 0));
}

void semearVendas(fake::FakeCloud& cloud, size_t grande)
{
    for (int id : {502, 503}) {
        const std::string n = std::to_string(id);
        cloud.addRecord("venda", Json{{"ven_idpk", id},
                                      {"ven_empresa_idpk", 10},
                                      {"ven_tipo", "venda"},
                                      {"ven_status", "Finalizada"},
                                      {"ven_numero", n},
                                      {"ven_cliente_nome", "Bia"},
                                      {"ven_observacao", std::string(id == 502 ? grande : 0, 'x')},
                                      {"ven_data_venda", "06/03/2024 09:30:00"},
                                      {"ven_ultima_alteracao", "06/03/2024 09:30:00"},
                                      {"itens", Json::array()}});
    }
}

void semearNotasFiscais(fake::FakeCloud& cloud, size_t)
{
    for (int id : {601, 602})
        cloud.addRecord("nota_fiscal", Json{{"nof_idpk", id},
                                            {"nof_empresa_idpk", 10},
                                            {"nof_ultima_alteracao", "06/03/2024 09:35:00"},
                                            {"nof_status", 3},
                                            {"nof_tipo", "venda"},
                                            {"nof_numero", std::to_string(id)},
                                            {"nof_data_emissao", "06/03/2024"},
                                            {"nof_hora_emissao", "09:35:00"},
                                            {"nof_dest_nome_fantasia", "Padaria Central"}});
}

void semearModelos(fake::FakeCloud& cloud, size_t grande)
{
    for (int id : {901, 902})
        cloud.addRecord("relatorio_empresa",
                        Json{{"ree_idpk", id},
                             {"ree_empresa_idpk", 10},
                             {"ree_descricao", "Etiqueta " + std::to_string(id)},
                             {"ree_tipo", "BOBINA_60X40"},
                             {"ree_caminho_url", "/files/ree.fr3"},
                             {"ree_observacao", std::string(id == 901 ? grande : 0, 'x')},
                             {"ree_ultima_alteracao", "06/03/2024 08:00:00"}});
}

void semearExclusoes(fake::FakeCloud& cloud, size_t)
{
    long long evento = 0;
    for (const char* chave : {"7", "8"})
        cloud.addDeletion({{"exc_idpk", ++evento},
                           {"exc_chave", chave},
                           {"exc_tabela", "produto"},
                           {"exc_empresa_idpk", 10},
                           {"exc_evento_data_hora", "06/03/2024 10:00:00"}});
}

// Unique indexes that a local row already fills for sale 502 and product 3.
const std::vector<const char*> kIndiceVenda = {
    "create unique index teste_regra on fila_impressao (doc_numero)",
    "insert into fila_impressao (empresa_idpk, imp_status, doc_origem, doc_origem_id, doc_numero) "
    "values (10, 3, 2, '77', '502')"};
const std::vector<const char*> kIndiceProduto = {
    "create unique index teste_regra on produto (pro_descricao)",
    "insert into produto (pro_idpk, pro_empresa_idpk, pro_descricao) values (9, 10, 'Produto 3')"};

const RefusalCase kRefusalCases[] = {
    {"ProductUniqueIndex", "produto", Causa::RegraLocal, semearProdutos, kIndiceProduto,
     "drop index teste_regra", "select count(*) from produto where pro_idpk = 3",
     "select count(*) from produto where pro_idpk = 4", "pro_idpk 3", "UNIQUE constraint failed",
     "ProdutoGet", true},
    {"ProductFullDisk",
     "produto",
     Causa::DiscoCheio,
     semearProdutos,
     {},
     nullptr,
     "select count(*) from produto where pro_idpk = 3",
     "select count(*) from produto where pro_idpk = 4",
     "pro_idpk 3",
     "database or disk is full",
     "ProdutoGet",
     false},
    {"ProductPhotoFullDisk",
     "produto",
     Causa::DiscoCheio,
     semearProdutosComFoto,
     {},
     nullptr,
     "select count(*) from produto_foto where prf_idpk = 31",
     "select count(*) from produto where pro_idpk = 4",
     "prf_idpk 31",
     "database or disk is full",
     "ProdutoGet\\produto_foto",
     false},
    {"SaleUniqueIndex", "venda", Causa::RegraLocal, semearVendas, kIndiceVenda, "drop index teste_regra",
     "select count(*) from fila_impressao where doc_origem = 1 and doc_origem_id = '502'",
     "select count(*) from fila_impressao where doc_origem = 1 and doc_origem_id = '503'", "ven_idpk 502",
     "UNIQUE constraint failed", "GetVenda", false},
    {"SaleFullDisk",
     "venda",
     Causa::DiscoCheio,
     semearVendas,
     {},
     nullptr,
     "select count(*) from fila_impressao where doc_origem = 1 and doc_origem_id = '502'",
     "select count(*) from fila_impressao where doc_origem = 1 and doc_origem_id = '503'",
     "ven_idpk 502",
     "database or disk is full",
     "GetVenda",
     false},
    {"InvoiceUniqueIndex",
     "nota_fiscal",
     Causa::RegraLocal,
     semearNotasFiscais,
     {"create unique index teste_regra on fila_impressao (doc_numero)",
      "insert into fila_impressao (empresa_idpk, imp_status, doc_origem, doc_origem_id, doc_numero) "
      "values (10, 3, 1, '77', '601')"},
     "drop index teste_regra",
     "select count(*) from fila_impressao where doc_origem = 2 and doc_origem_id = '601'",
     "select count(*) from fila_impressao where doc_origem = 2 and doc_origem_id = '602'",
     "nof_idpk 601",
     "UNIQUE constraint failed",
     "GetNotaFiscal",
     false},
    {"TemplateTrigger",
     "relatorio_empresa",
     Causa::RegraLocal,
     semearModelos,
     {"create trigger teste_regra before insert on relatorio_empresa when new.ree_idpk = 901 "
      "begin select raise(abort, 'modelo recusado por uma regra local'); end"},
     "drop trigger teste_regra",
     "select count(*) from relatorio_empresa where ree_idpk = 901",
     "select count(*) from relatorio_empresa where ree_idpk = 902",
     "ree_idpk 901",
     "modelo recusado por uma regra local",
     "RelatorioEmpresaGet",
     false},
    {"TemplateFullDisk",
     "relatorio_empresa",
     Causa::DiscoCheio,
     semearModelos,
     {},
     nullptr,
     "select count(*) from relatorio_empresa where ree_idpk = 901",
     "select count(*) from relatorio_empresa where ree_idpk = 902",
     "ree_idpk 901",
     "database or disk is full",
     "RelatorioEmpresaGet",
     false},
    {"DeletionTrigger",
     "exclusao",
     Causa::RegraLocal,
     semearExclusoes,
     {"insert into produto (pro_idpk, pro_empresa_idpk, pro_descricao) values (7, 10, 'A'), (8, 10, 'B')",
      "create trigger teste_regra before delete on produto when old.pro_idpk = 7 "
      "begin select raise(abort, 'exclusão recusada por uma regra local'); end"},
     "drop trigger teste_regra",
     "select count(*) = 0 from produto where pro_idpk = 7",
     "select count(*) = 0 from produto where pro_idpk = 8",
     "exclusão produto 7",
     "exclusão recusada por uma regra local",
     "ExclusoesGet",
     false},
};

// Company 10 open, its mark before every change of the service, and the
// error log read as it is written.
class RefusalRuns : public OrchestratorFixture
{
protected:
    void SetUp() override
    {
        OrchestratorFixture::SetUp();
        filters.notaFiscal = true;
        entrar();
        runtime->AbrirEmpresa("10");
        setMarca(10, kMarcaAnterior);
        // The log's own rows could not be written on a full disk: they are
        // read as they are made.
        setErrorSink([this](const QString& message, const QString&, const QString& label) {
            QMutexLocker lock(&logMutex_);
            logged_.push_back({label, message});
        });
    }
    void TearDown() override
    {
        setErrorSink({});
        OrchestratorFixture::TearDown();
    }
    // What the screen was last told of the refused records ("-": nothing).
    QString incompleta() const
    {
        const auto calls = screens->callsOf(QStringLiteral("AtualizarSincronizacaoIncompleta"));
        return calls.empty() ? QStringLiteral("-") : calls.back().args.value(0);
    }

    // The changed-tables answer of the next run.
    void alterada(const char* tabela)
    {
        const Json answer = {{"status", "sucesso"},
                             {"total_registros", 1},
                             {"registros", Json::array({{{"ula_tabela", tabela}}})}};
        cloud.addFault("UltimaAlteracao/Consultar", fake::Fault::answer(answer.dump()));
    }
    void executar(const char* sql)
    {
        Database& db = runtime->Dm().Conexao();
        ForeignKeysOff off(db); // local rows of a company the catalogue does not hold
        db.execute(QString::fromUtf8(sql));
    }
    int valor(const char* sql) { return scalar(QString::fromUtf8(sql)).toInt(); }
    // The error log's rows so far, as "label: message".
    QStringList logadas()
    {
        QMutexLocker lock(&logMutex_);
        QStringList out;
        for (const auto& [label, message] : logged_)
            out << label + QStringLiteral(": ") + message;
        return out;
    }

private:
    QMutex logMutex_;
    std::vector<std::pair<QString, QString>> logged_;
};

class RefusedRecordTable : public RefusalRuns, public ::testing::WithParamInterface<RefusalCase>
{
protected:
    // The data root on a disk of its own, before anything is written there.
    RefusedRecordTable() : disk_(root(), 16) {}

    void SetUp() override
    {
        if (GetParam().causa == Causa::DiscoCheio && !disk_.mounted())
            GTEST_SKIP() << "A small filesystem of its own could not be mounted ("
                         << disk_.refusal().toStdString() << "): a full disk is not tried here";
        RefusalRuns::SetUp();
    }

    SmallDisk disk_;
};

TEST_P(RefusedRecordTable, ComesBackWithTheNextRunOnceTheCauseIsGone)
{
    const RefusalCase& c = GetParam();
    const bool discoCheio = c.causa == Causa::DiscoCheio;
    c.semear(cloud, discoCheio ? kRegistroGrande : 0);
    for (const char* sql : c.regra)
        executar(sql);
    if (discoCheio) {
        // A small page cache makes the statement meet the full disk, not the
        // commit: SQLite then ends the page's transaction by itself.
        runtime->Sincronizacao().ConexaoWeb().execute(QStringLiteral("pragma cache_size = 16"));
        ASSERT_TRUE(disk_.fillLeaving(kEspacoLivre));
    }

    alterada(c.tabela);
    const sync::RunResult refused = sinc().BuscarAlteracoes(QString(), false);
    EXPECT_FALSE(refused);
    EXPECT_EQ(marca(10), c.guardado ? kMarcaEsperada : kMarcaAnterior);
    EXPECT_EQ(valor(c.feito), 0);
    // A page SQLite undid keeps none of its records, and nothing after the
    // refused one was written outside it.
    EXPECT_EQ(valor(c.vizinhoFeito), discoCheio ? 0 : 1);
    // One row for the record, what and why, and one for the company's mark
    // when it stays.
    const QStringList linhas = logadas();
    ASSERT_EQ(linhas.size(), c.guardado ? 1 : 2) << linhas.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(linhas[0].startsWith(QString::fromUtf8(c.label) + QStringLiteral(": ")))
        << linhas[0].toStdString();
    EXPECT_TRUE(linhas[0].contains(QString::fromUtf8(c.registro))) << linhas[0].toStdString();
    EXPECT_TRUE(linhas[0].contains(QString::fromUtf8(c.motivo))) << linhas[0].toStdString();
    if (!c.guardado) {
        EXPECT_TRUE(linhas[1].startsWith(QStringLiteral("BuscarAlteracoes: "))) << linhas[1].toStdString();
    }

    if (discoCheio)
        ASSERT_TRUE(disk_.makeRoom());
    else
        executar(c.desfazer);
    alterada(c.tabela);
    const sync::RunResult stored = sinc().BuscarAlteracoes(QString(), false);
    ASSERT_TRUE(stored) << stored.reason.toStdString();
    EXPECT_EQ(marca(10), kMarcaEsperada);
    EXPECT_EQ(valor(c.feito), 1);
    EXPECT_EQ(valor(c.vizinhoFeito), 1);
}

INSTANTIATE_TEST_SUITE_P(Causes, RefusedRecordTable, ::testing::ValuesIn(kRefusalCases), RowName{});

// A rule of the local schema that refuses a record for as long as it stands.
struct LastingCase
{
    std::string name;
    void (*semear)(fake::FakeCloud& cloud, size_t grande);
    std::vector<const char*> regra;
    const char* desfazer;
    const char* feito;    // 1 once the refused record is stored
    const char* registro; // how the log and the screen name it
    bool guardado;        // kept to be stored again: the mark moves on
};

void PrintTo(const LastingCase& c, std::ostream* os)
{
    *os << c.name;
}

const LastingCase kLastingCases[] = {
    {"ProductUniqueIndex", semearProdutos, kIndiceProduto, "drop index teste_regra",
     "select count(*) from produto where pro_idpk = 3", "pro_idpk 3", true},
    {"ProductTrigger",
     semearProdutos,
     {"create trigger teste_regra before insert on produto when new.pro_idpk = 3 "
      "begin select raise(abort, 'produto recusado por uma regra local'); end"},
     "drop trigger teste_regra",
     "select count(*) from produto where pro_idpk = 3",
     "pro_idpk 3",
     true},
    {"SaleUniqueIndex", semearVendas, kIndiceVenda, "drop index teste_regra",
     "select count(*) from fila_impressao where doc_origem = 1 and doc_origem_id = '502'", "ven_idpk 502",
     false},
    {"TemplateTrigger",
     semearModelos,
     {"create trigger teste_regra before insert on relatorio_empresa when new.ree_idpk = 901 "
      "begin select raise(abort, 'modelo recusado por uma regra local'); end"},
     "drop trigger teste_regra",
     "select count(*) from relatorio_empresa where ree_idpk = 901",
     "ree_idpk 901",
     false},
};

class LastingRefusalTable : public RefusalRuns, public ::testing::WithParamInterface<LastingCase>
{
protected:
    // The program closed and started again on the same data, signed in and
    // on company 10 as before.
    void reiniciar()
    {
        runtime.reset();
        runtime = std::make_unique<sync::Runtime>(secrets);
        runtime->Sincronizacao().setDocumentFilters(&filters);
        sinc().setPausaConclusao(std::chrono::milliseconds(0));
        entrar();
        runtime->AbrirEmpresa("10");
    }
};

TEST_P(LastingRefusalTable, IsLoggedOnceAndShownOverRunsAndARestartThenStoredOnceItsCauseGoes)
{
    const LastingCase& c = GetParam();
    c.semear(cloud, 0);
    for (const char* sql : c.regra)
        executar(sql);
    // The record's row, and when the mark stays, the company's.
    const qsizetype linhas = c.guardado ? 1 : 2;
    for (int run = 1; run <= 4; ++run) {
        SCOPED_TRACE(run);
        if (run == 3)
            reiniciar();
        const sync::RunResult r = sinc().BuscarAlteracoes(QString(), false);
        EXPECT_FALSE(r);
        EXPECT_EQ(valor(c.feito), 0);
        EXPECT_EQ(marca(10), c.guardado ? kMarcaEsperada : kMarcaAnterior);
        EXPECT_EQ(logadas().size(), linhas) << logadas().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(incompleta().contains(QString::fromUtf8(c.registro))) << incompleta().toStdString();
    }

    executar(c.desfazer);
    const sync::RunResult stored = sinc().BuscarAlteracoes(QString(), false);
    ASSERT_TRUE(stored) << stored.reason.toStdString();
    EXPECT_EQ(valor(c.feito), 1);
    EXPECT_EQ(marca(10), kMarcaEsperada);
    EXPECT_EQ(logadas().size(), linhas) << logadas().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(incompleta(), QString());
}

INSTANTIATE_TEST_SUITE_P(Rules, LastingRefusalTable, ::testing::ValuesIn(kLastingCases), RowName{});

class KeptRefusalRuns : public RefusalRuns
{
protected:
    void SetUp() override
    {
        RefusalRuns::SetUp();
        semearProdutos(cloud, 0);
        executar("create unique index teste_regra on produto (pro_descricao)");
        executar(
            "insert into produto (pro_idpk, pro_empresa_idpk, pro_descricao) values (9, 10, 'Produto 3')");
    }
    // Products of company 10 changed at moment, the service's clock an hour
    // past the hour of moment.
    void alteracoes(int primeiro, int quantos, int hora)
    {
        cloud.setClock(
            QStringLiteral("10/03/2024 %1:00:00").arg(hora + 1, 2, 10, QLatin1Char('0')).toStdString());
        for (int id = primeiro; id < primeiro + quantos; ++id)
            cloud.addRecord("produto", Json{{"pro_idpk", id},
                                            {"pro_empresa_idpk", 10},
                                            {"pro_descricao", "Produto " + std::to_string(id)},
                                            {"pro_tipo", "P"},
                                            {"pro_ultima_alteracao", QStringLiteral("10/03/2024 %1:30:00")
                                                                         .arg(hora, 2, 10, QLatin1Char('0'))
                                                                         .toStdString()}});
    }
    int recebidos() { return runtime->Sincronizacao().client<sync::TProduto>().lastTimings().received; }
};

TEST_F(KeptRefusalRuns, EachRunFetchesOnlyWhatChangedSinceTheLastOne)
{
    // Five products change between runs while product 3 stays refused.
    std::vector<int> porExecucao;
    for (int run = 1; run <= 4; ++run) {
        alteracoes(100 * run, 5, 10 + run);
        EXPECT_FALSE(sinc().BuscarAlteracoes(QString(), false));
        porExecucao.push_back(recebidos());
    }
    // The first run also brings the catalogue's product 1 and products 3 and 4.
    EXPECT_EQ(porExecucao, (std::vector<int>{8, 5, 5, 5}));
    EXPECT_EQ(valor("select count(*) from produto where pro_idpk >= 100"), 20);
    EXPECT_EQ(logadas().size(), 1) << logadas().join(QLatin1Char('\n')).toStdString();
}

TEST_F(KeptRefusalRuns, ARecordTheServiceDeletesMeanwhileIsNotStoredOnceTheCauseGoes)
{
    EXPECT_FALSE(sinc().BuscarAlteracoes(QString(), false));
    cloud.setClock("10/03/2024 12:00:00");
    ASSERT_TRUE(cloud.deleteRecord("produto", "3", 10));
    EXPECT_TRUE(sinc().BuscarAlteracoes(QString(), false));
    executar("drop index teste_regra");
    EXPECT_TRUE(sinc().BuscarAlteracoes(QString(), false));
    EXPECT_EQ(valor("select count(*) from produto where pro_idpk = 3"), 0);
    EXPECT_EQ(incompleta(), QString());
}

TEST_F(KeptRefusalRuns, ANewTextOfTheRecordIsLoggedAgainOnceAndKeptInstead)
{
    EXPECT_FALSE(sinc().BuscarAlteracoes(QString(), false));
    ASSERT_EQ(logadas().size(), 1);
    // The service changes product 3; the index still refuses it.
    cloud.setClock("10/03/2024 12:00:00");
    Json mudado = produtoDaPagina(3, 0);
    mudado["pro_observacao"] = "nova";
    mudado["pro_ultima_alteracao"] = "10/03/2024 11:00:00";
    cloud.addRecord("produto", mudado);
    for (int run = 2; run <= 3; ++run) {
        SCOPED_TRACE(run);
        EXPECT_FALSE(sinc().BuscarAlteracoes(QString(), false));
        EXPECT_EQ(logadas().size(), 2) << logadas().join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(marca(10), QStringLiteral("2024-03-10 11:59:50"));

    // Once the clash goes, the newest text is the one stored.
    executar("delete from produto where pro_idpk = 9");
    ASSERT_TRUE(sinc().BuscarAlteracoes(QString(), false));
    EXPECT_EQ(valor("select pro_observacao = 'nova' from produto where pro_idpk = 3"), 1);
    EXPECT_EQ(logadas().size(), 2);
}

} // namespace
} // namespace zk::test

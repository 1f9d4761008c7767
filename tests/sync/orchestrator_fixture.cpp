/*
 * Prepares the orchestrator tests: the fake service is seeded with companies 10 and 20, a city, a
 * unit, a price table, a sale and one product per company, and the local clock is fixed 30 seconds
 * past the service's. Only then is the runtime built from the fixture's secrets, handed the
 * fixture's filters and given a zero completion pause. Helpers read the runtime's local connection
 * (scalar, count, marca), rewrite a company's config row (setMarca), and report what the fake
 * service and screens received (rotas, pedidos, overlays). TearDown removes the runtime before it
 * removes the clock and the base fixture.
 */
#include "orchestrator_fixture.h"

#include "core/session/sessao.h"
#include "core/store/datamodule.h"

namespace zk::test {

void OrchestratorFixture::SetUp()
{
    SyncFixture::SetUp();
    hub.reset(); // the runtime makes its own
    // Local time is 10:00:30, thirty seconds after kRelogioServico, so a mark taken from this
    // machine's clock differs from the service's.
    clock.emplace(QDateTime(QDate(2024, 3, 10), QTime(10, 0, 30)));
    cloud.setClock(kRelogioServico);
    cloud.setRecords("empresa", Json::parse(R"([
        {"emp_idpk": 10, "emp_sistema_idpk": 1, "emp_nome_razaosocial": "Mercado Um Ltda",
         "emp_nome_fantasia": "Mercado Um", "emp_cnpj_cpf": "11222333000181", "emp_cidade_idpk": 4106902,
         "emp_telefone_principal": "4133330000", "emp_ultima_alteracao": "01/03/2024 08:00:00"},
        {"emp_idpk": 20, "emp_sistema_idpk": 1, "emp_nome_razaosocial": "Mercado Dois",
         "emp_ultima_alteracao": "01/03/2024 08:00:00"}])"));
    cloud.setRecords("cidade", Json::parse(R"([{"cid_idpk": 4106902, "cid_cidade": "Curitiba", "cid_uf": "PR",
        "cid_pais_idpk": 1058, "cid_ultima_alteracao": "01/01/2024 00:00:00"}])"));
    cloud.setRecords("produto_unidade", Json::parse(R"([{"pru_idpk": 1, "pru_descricao": "UNIDADE",
        "pru_sigla": "UN", "pru_ultima_alteracao": "01/03/2024 08:00:00"}])"));
    cloud.setRecords("tabela_preco", Json::parse(R"([{"tap_idpk": 3, "tap_empresa_idpk": 10,
        "tap_descricao": "Atacado", "tap_ultima_alteracao": "01/03/2024 08:00:00"}])"));
    cloud.setRecords("venda", Json::parse(R"([{"ven_idpk": 501, "ven_empresa_idpk": 10, "ven_tipo": "venda",
        "ven_status": "Finalizada", "ven_numero": 501, "ven_cliente_nome": "Consumidor",
        "ven_data_venda": "01/03/2024 09:30:00", "ven_ultima_alteracao": "01/03/2024 09:30:00", "itens": []}])"));
    // One product per company, so each company has something to fetch.
    produtoNovo(1, 10, "Arroz 5kg");
    produtoNovo(2, 20, "Feijão 1kg");
    filters.tipos = {QStringLiteral("venda")};

    // The runtime is built last, after the seeding and the clock. It keeps a pointer to the member
    // filters, so it must be destroyed first.
    runtime = std::make_unique<sync::Runtime>(secrets);
    runtime->Sincronizacao().setDocumentFilters(&filters);
    // A zero pause keeps the sync's completion step from slowing the tests.
    sinc().setPausaConclusao(std::chrono::milliseconds(0));
}

void OrchestratorFixture::TearDown()
{
    // The runtime goes before the clock and the base fixture because it points at filters and may
    // still use both.
    runtime.reset();
    clock.reset();
    SyncFixture::TearDown();
}

void OrchestratorFixture::produtoNovo(qint64 idpk, qint64 empresa, const std::string& descricao)
{
    cloud.addRecord("produto", Json{{"pro_idpk", idpk},
                                    {"pro_empresa_idpk", empresa},
                                    {"pro_descricao", descricao},
                                    {"pro_produto_unidade_idpk", 1},
                                    {"pro_tipo", "P"},
                                    {"pro_ultima_alteracao", "05/03/2024 08:00:00"},
                                    {"produto_pacote_barra", Json::array()},
                                    {"produto_foto", Json::array()}});
}

void OrchestratorFixture::entrar()
{
    const sync::Runtime::ResultadoEntrada r =
        runtime->Entrar(QString::fromLatin1(kEmail), QString::fromLatin1(kSenha));
    // A fatal assertion inside a helper returns only from the helper, so callers should check
    // HasFatalFailure if they must stop.
    ASSERT_TRUE(r) << r.mensagem.toStdString();
}

QVariant OrchestratorFixture::scalar(const QString& sql)
{
    return runtime->Dm().Conexao().scalar(sql);
}

int OrchestratorFixture::count(const QString& table)
{
    // The table name is spliced into the SQL, not bound.
    return scalar(QStringLiteral("select count(*) from ") + table).toInt();
}

QString OrchestratorFixture::marca(qint64 empresa)
{
    const QVariant v = runtime->Dm().Conexao().scalar(
        QStringLiteral("select data_ultima_sincronizacao from config where empresa_idpk = :e"),
        {{QStringLiteral("e"), empresa}});
    // A null mark and an empty one both report "-".
    return v.isNull() || v.toString().isEmpty() ? QStringLiteral("-") : v.toString();
}

// Deleting first leaves exactly one row per company. codigo takes the company key (company 10 gets
// codigo 10), and the mark text is stored unchecked, so malformed values can be planted.
void OrchestratorFixture::setMarca(qint64 empresa, const QString& stored)
{
    Database& db = runtime->Dm().Conexao();
    db.execute(QStringLiteral("delete from config where empresa_idpk = :e"),
               {{QStringLiteral("e"), empresa}});
    db.execute(QStringLiteral("insert into config (codigo, empresa_idpk, data_ultima_sincronizacao) "
                              "values (:e, :e, :m)"),
               {{QStringLiteral("e"), empresa}, {QStringLiteral("m"), stored}});
}

std::vector<std::string> OrchestratorFixture::rotas() const
{
    std::vector<std::string> out;
    // Requests that carry no resource are left out.
    for (const auto& r : cloud.requests())
        if (!r.resource.empty())
            out.push_back(r.resource);
    return out;
}

int OrchestratorFixture::pedidos(const std::string& route) const
{
    return static_cast<int>(cloud.requestsTo(route).size());
}

QStringList OrchestratorFixture::overlays() const
{
    QStringList out;
    // Collects the first argument of each ExibirAguardando call, which is the text of that
    // overlay.
    for (const auto& c : screens->callsOf(QStringLiteral("ExibirAguardando")))
        out << c.args.value(0);
    return out;
}

} // namespace zk::test

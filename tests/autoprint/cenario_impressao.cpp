/*
 * Builds a complete automatic-printing scenario on a temporary data root: a private CUPS, a fixed
 * clock and a fake service seeded with one company, one user, settings that turn automatic
 * printing on at the given interval, and a sale report template. Unless only the services are
 * asked for, it then signs a runtime in, adds the printing module, runs the first full
 * synchronization and opens company 10. Finally it builds the executor, the module state and the
 * print cycle on that runtime. The destructor undoes all of this in reverse and clears the
 * environment variables it set.
 */
#include "cenario_impressao.h"

#include "autoprint/temporizadorimpressao.h"
#include "core/base/paths.h"
#include "core/session/parametros.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "sync/sincronizador.h"

#include <QFile>
#include <stdexcept>

namespace zk::test {

using namespace autoprint;

namespace {

// Throws runtime_error when the file cannot be opened; otherwise returns the whole file.
std::string lerArquivo(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("não foi possível ler " + path.toStdString());
    return f.readAll().toStdString();
}

} // namespace

// Builds one finished sale of company 10 with itens items. Item ids are idpk*1000+i, so sale 3
// with 2 items has items 3001 and 3002 at 36.39 each, for a total of 72.78. The last change time
// is 09:MM:SS on 04/01/2026 with both fields zero-padded (minuto 5, segundo 7 gives "04/01/2026
// 09:05:07"), while the sale date stays fixed at 09:00:00.
fake::Json CenarioImpressao::venda(int idpk, int minuto, int segundo, const QString& cliente, int itens)
{
    fake::Json lista = fake::Json::array();
    for (int i = 1; i <= itens; ++i)
        lista.push_back(fake::Json{{"vei_idpk", idpk * 1000 + i},
                                   {"vei_venda_idpk", idpk},
                                   {"vei_produto_nome", "Arroz Tipo " + std::to_string(i) + " 5kg"},
                                   {"vei_quantidade", 1},
                                   {"vei_valor_unitario", 36.39},
                                   {"vei_valor_total", 36.39}});
    const QString quando = QStringLiteral("04/01/2026 09:%1:%2")
                               .arg(minuto, 2, 10, QLatin1Char('0'))
                               .arg(segundo, 2, 10, QLatin1Char('0'));
    return fake::Json{{"ven_idpk", idpk},
                      {"ven_empresa_idpk", 10},
                      {"ven_tipo", "venda"},
                      {"ven_status", "Finalizada"},
                      {"ven_numero", idpk},
                      {"ven_cliente_nome", cliente.toStdString()},
                      {"ven_valor_total", 36.39 * itens},
                      {"ven_data_venda", "04/01/2026 09:00:00"},
                      {"ven_ultima_alteracao", quando.toStdString()},
                      {"itens", lista},
                      {"formas_de_pagamento", fake::Json::array()}};
}

void CenarioImpressao::entrar(sync::Runtime& runtime)
{
    runtime.Sincronizador().setPausaConclusao(std::chrono::milliseconds(0));
    // These credentials match the user the constructor seeds in the fake service; a refusal throws
    // with the service's message.
    const auto entrada = runtime.Entrar(QStringLiteral("ana@mercado.test"), QStringLiteral("s3nha-forte"));
    if (!entrada)
        throw std::runtime_error("entrada recusada: " + entrada.mensagem.toStdString());
}

void CenarioImpressao::sincronizarEAbrir(sync::Runtime& runtime)
{
    // An incomplete first synchronization throws with its reason; otherwise the seeded company 10
    // is opened.
    const auto tudo = runtime.Sincronizador().ReceberTudo();
    if (!tudo.complete)
        throw std::runtime_error("primeira sincronização incompleta: " + tudo.reason.toStdString());
    runtime.AbrirEmpresa(QStringLiteral("10"));
}

CenarioImpressao::CenarioImpressao(int intervaloSegundos, Montagem montagem)
{
    if (!dir_.isValid())
        throw std::runtime_error("pasta temporária");
    // The data directory and root are set before any runtime is created here.
    qputenv("ZELKORIA_DATA_DIR", dir_.path().toUtf8());
    Paths::setDataRoot(dir_.path() + QLatin1Char('/'));
    cups_ = std::make_unique<PrivateCups>();
    clock_.emplace(QDateTime(QDate(2026, 1, 4), QTime(9, 0, 0)));
    // The service clock is set to the same instant as the local fixed clock, 04/01/2026 09:00:00.
    cloud_.setRequestCap(100000);
    cloud_.setClock("04/01/2026 09:00:00");
    cloud_.setRecords("empresa", fake::Json::parse(R"([{"emp_idpk": 10, "emp_sistema_idpk": 1,
        "emp_nome_razaosocial": "Mercado Um Ltda", "emp_nome_fantasia": "Mercado Um",
        "emp_cnpj_cpf": "11222333000181", "emp_ultima_alteracao": "01/01/2026 08:00:00"}])"));
    cloud_.addUser(fake::Json::parse(R"({"usu_idpk": 7, "usu_nome": "Ana", "usu_email": "ana@mercado.test",
        "senha": "s3nha-forte", "usuario_empresa": [
        {"use_idpk": 1, "use_usuario_idpk": 7, "use_empresa_idpk": 10, "padrao": "S"}]})"));
    // Starts from the defaults and changes the first configuration: automatic printing on, the
    // private CUPS queue as default printer, the interval in seconds written as text, and every
    // sale origin included.
    fake::Json settings = TParametros::documentoPadrao();
    fake::Json& a = settings[0]["configuracoes"][0]["impressao_automatica"];
    a["usa_impressao_automatica"] = "S";
    a["impressora_documentos_padrao"] = PrivateCups::kFila;
    a["tempo_busca_documentos"] = std::to_string(intervaloSegundos);
    a["venda"]["origem_todas"] = "S";
    cloud_.setRecords("sistema_integrado_parametro",
                      fake::Json::array({fake::Json{{"sip_idpk", 1},
                                                    {"sip_empresa_idpk", 10},
                                                    {"sip_dispositivo_idpk", nullptr},
                                                    {"sip_dados", settings},
                                                    {"sip_ultima_alteracao", "01/01/2026 08:00:00"}}}));
    cloud_.setRecords("relatorio_empresa", fake::Json::parse(R"([{"ree_idpk": 1, "ree_empresa_idpk": null,
        "ree_descricao": "Venda", "ree_editavel": "N", "ree_tipo_padrao": "N", "ree_tipo": "VENDA_AUTOMATICA",
        "ree_caminho_url": "/files/venda_automatica.fr3", "ree_imagem_url": "",
        "ree_ultima_alteracao": "01/01/2026 08:00:00"}])"));
    // Serves the report template under the name its report record points to.
    cloud_.putFile("venda_automatica.fr3",
                   lerArquivo(QStringLiteral(ZK_RESOURCES_DIR "/autoprint/venda_automatica.fr3")));
    cloud_.start();
    // Set after start, from the running service's base URL.
    qputenv("ZELKORIA_API_URL", QByteArray::fromStdString(cloud_.baseUrl()));

    // SoServicos stops here, with the services and environment ready but no runtime.
    if (montagem == Montagem::SoServicos)
        return;
    runtime_ = std::make_unique<sync::Runtime>(secrets_);
    entrar(*runtime_);
    // The module is added after sign-in and before the first synchronization and the opening of
    // the company.
    modulo_ = &runtime_->adicionar(std::make_unique<TDmImpressaoAutomatica>(*runtime_));
    sincronizarEAbrir(*runtime_);
    // The executor, the state and the cycle all hold parts of runtime_, so they are built after it
    // and destroyed before it.
    executor_ = std::make_unique<ExecutorImpressao>(AmbienteImpressao{
        runtime_->Dm().Conexao(), runtime_->Sessao().Parametros(), runtime_->Sessao().Cache()});
    estado_ = std::make_unique<EstadoDoModulo>(*modulo_);
    ciclo_ = std::make_unique<CicloImpressao>(runtime_->Sincronizador(), runtime_->Sessao(),
                                              runtime_->Dm().Conexao(), *executor_, *estado_);
}

// Destroys in reverse order of construction: the cycle, state and executor before the runtime, and
// the runtime before the service stops.
CenarioImpressao::~CenarioImpressao()
{
    ciclo_.reset();
    estado_.reset();
    executor_.reset();
    runtime_.reset();
    cloud_.stop();
    qunsetenv("ZELKORIA_API_URL");
    clock_.reset();
    cups_.reset();
    // Clears the data root and its environment variable after everything that could use them is
    // gone.
    Paths::setDataRoot(QString());
    qunsetenv("ZELKORIA_DATA_DIR");
}

} // namespace zk::test

// The full synchronization of one company end to end, then an incremental
// run with nothing changed: the signed-in runtime against the fake service
// on loopback, into a new database.
//
// The company has 100,000 products (two package barcodes and a photo each),
// 5,570 cities, 2,000 purchases of 10 items and 200 templates; their pages
// are built beforehand and served as they are (the service's own time to
// write them is not the client's). Printed: the whole run, records per
// second over every table written, the time of each receive step (from one
// overlay text to the next), and the client's CPU (the calling thread's).
#include "bench_support.h"
#include "core/base/paths.h"
#include "core/base/screenservices.h"
#include "core/session/memorysecretstore.h"
#include "core/store/database.h"
#include "core/store/datamodule.h"
#include "fake_cloud.h"
#include "product_records.h"
#include "sync/runtime.h"
#include "sync/sincronizador.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

// 100,000 products in pages of 2,000 make 50 product pages; 5,570 cities in pages of 5,000 make
// two pages (5,000 and 570); 2,000 purchases in pages of 250 make 8 pages of 2,500 items each.
constexpr int kProdutos = 100000;
constexpr int kPaginaProdutos = 2000;
constexpr int kCidades = 5570;
constexpr int kPaginaCidades = 5000;
constexpr int kCompras = 2000;
constexpr int kItensCompra = 10;
constexpr int kPaginaCompras = 250;
constexpr int kModelos = 200;
// Nine incremental runs, so the median taken at the end is the fifth smallest of each list.
constexpr int kRodadasIncrementais = 9;
constexpr int kRodadas = 3;
const char* const kEmail = "bench@mercado.test";
const char* const kSenha = "bench-senha";

// Seconds of the calling thread's CPU, the unit kept in each Mark and printed by main, unlike
// zk::bench::threadCpuMs which gives milliseconds.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Turns any steady-clock interval into fractional seconds, so two time points can be subtracted
// and printed with %f.
double seconds(Steady::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The overlay texts with the moment each was shown: each receive step shows
// its own, so the time between two is the time of a step.
class OverlayClock final : public zk::IScreenServices
{
public:
    // One overlay text with the wall moment it appeared and the CPU seconds of the thread that
    // showed it; the step it opens ends at the next Mark.
    struct Mark
    {
        QString text;
        Steady::time_point at;
        double cpu;
    };
    // Installs itself as the screen services for as long as it lives; main declares it before the
    // runtime, so the runtime is destroyed first and never reports to a removed object.
    OverlayClock() { zk::setScreenServices(this); }
    ~OverlayClock() override { zk::setScreenServices(nullptr); }
    void ExibirAguardando(const QString& msg, QObject*) override
    {
        // marks_ is only touched under mutex_, so a text shown while take() runs is neither lost
        // nor torn.
        std::lock_guard lock(mutex_);
        marks_.push_back({msg, Steady::now(), threadCpuSeconds()});
    }
    // Closing the overlay is recorded as the mark "<fim>", which gives the last receive step an
    // end time.
    void FecharAguardando() override { ExibirAguardando(QStringLiteral("<fim>"), nullptr); }
    // Warnings and errors go to stderr and are not marks, so they do not split a step's time.
    void ExibirMensagemAviso(const QString& msg, const QString&, const QString&, int) override
    {
        std::fprintf(stderr, "toast: %s\n", qPrintable(msg));
    }
    void MostrarErro(const QString& msg) override { std::fprintf(stderr, "error: %s\n", qPrintable(msg)); }
    // The rest of the screen is not there.
    void AbrirRota(const QString&, const std::optional<nlohmann::ordered_json>&) override {}
    void ControleBarra(bool) override {}
    void ExibirMenuLateral() override {}
    void AtualizarUltimaSincronizacao(const QDateTime&) override {}
    // Hands back every mark so far and leaves the list empty; main uses it both to drop marks it
    // does not want and to collect a round's marks.
    std::vector<Mark> take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(marks_, {});
    }

private:
    std::mutex mutex_;
    std::vector<Mark> marks_;
};

// records in pages of pageSize as the service answers them.
std::vector<std::string> paginas(const std::vector<zk::Json>& records, int pageSize)
{
    std::vector<std::string> pages;
    const int total = static_cast<int>(records.size());
    // For 5,570 cities and pageSize 5,000 this makes two pages, records 0 to 4,999 and 5,000 to
    // 5,569.
    for (int start = 0; start < total; start += pageSize) {
        // total_registros is the count of all records on every page, not the count of this page.
        zk::Json page = {{"status", "sucesso"}, {"mensagem", ""}, {"total_registros", total}};
        zk::Json regs = zk::Json::array();
        for (int i = start; i < start + pageSize && i < total; ++i)
            regs.push_back(records[i]);
        page["registros"] = std::move(regs);
        pages.push_back(page.dump());
    }
    return pages;
}

std::vector<zk::Json> cidades()
{
    std::vector<zk::Json> out;
    // City keys start at 1,100,000 and the IBGE code at 4,100,000, one apart per city.
    for (int i = 0; i < kCidades; ++i)
        out.push_back({{"cid_idpk", 1100000 + i},
                       {"cid_cidade", "Cidade " + std::to_string(i)},
                       {"cid_uf", "PR"},
                       {"cid_ibge", std::to_string(4100000 + i)},
                       {"cid_pais_idpk", 1058},
                       {"cid_ultima_alteracao", "01/01/2024 00:00:00"}});
    return out;
}

std::vector<zk::Json> compras()
{
    std::vector<zk::Json> out;
    for (int c = 1; c <= kCompras; ++c) {
        zk::Json itens = zk::Json::array();
        for (int i = 0; i < kItensCompra; ++i) {
            // Item keys are c * 10 + i, so purchase 1 has 10 to 19 and purchase 2,000 has 20,000
            // to 20,009, with no key shared between purchases.
            const int id = c * kItensCompra + i;
            // The product key 1 + id % kProdutos stays within 1 to 100,000, so every item names an
            // existing product; item 10 names product 11.
            itens.push_back({{"coi_idpk", id},
                             {"coi_compra_idpk", c},
                             {"coi_produto_idpk", 1 + id % kProdutos},
                             {"coi_quantidade", 12},
                             {"coi_produto_nome", "Produto " + std::to_string(id)},
                             {"coi_produto_codigo_interno", 100000 + id},
                             {"coi_preco_unitario", 21.5},
                             {"coi_preco_venda", 27.9}});
        }
        // Each purchase carries its ten items nested under "itens", and all purchases belong to
        // company 1234.
        out.push_back({{"com_idpk", c},
                       {"com_empresa_idpk", 1234},
                       {"com_data", "03/01/2024"},
                       {"com_status", "L"},
                       {"com_numero", std::to_string(1000 + c)},
                       {"com_ultima_alteracao", "03/01/2024 10:00:00"},
                       {"com_fornecedor_razao_social", "Distribuidora"},
                       {"com_valor_total", 258.0},
                       {"itens", itens}});
    }
    return out;
}

std::vector<zk::Json> modelos()
{
    std::vector<zk::Json> out;
    // Templates use kModelos as the page size in main, so all 200 fit in one page.
    for (int m = 1; m <= kModelos; ++m)
        out.push_back({{"ree_idpk", m},
                       {"ree_empresa_idpk", 1234},
                       {"ree_descricao", "Etiqueta " + std::to_string(m)},
                       {"ree_tipo", "BOBINA"},
                       {"ree_caminho_url", ""},
                       {"ree_imagem_url", ""},
                       {"ree_ultima_alteracao", "01/01/2024 00:00:00"}});
    return out;
}

// Queues the pages on route, in order, as canned answers; main queues them again at the start of
// every round, before that round's full receive.
void servir(zk::fake::FakeCloud& cloud, const char* route, const std::vector<std::string>& pages)
{
    for (const std::string& page : pages)
        cloud.addFault(route, zk::fake::Fault::answer(page));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // This first root is replaced in each round by a subdirectory of the same temporary directory.
    zk::Paths::setDataRoot(dir.path() + "/");

    size_t bytes = 0;
    // bytes is filled with the products' JSON size but is not printed here.
    const std::vector<std::string> produtos = bench::productPages(kProdutos, kPaginaProdutos, bytes);
    const std::vector<std::string> paginasCidades = paginas(cidades(), kPaginaCidades);
    const std::vector<std::string> paginasCompras = paginas(compras(), kPaginaCompras);
    const std::vector<std::string> paginasModelos = paginas(modelos(), kModelos);

    zk::fake::FakeCloud cloud;
    // One company with key 1234, the same key the purchases, templates and AbrirEmpresa below use.
    cloud.setRecords("empresa", zk::Json::parse(R"([{"emp_idpk": 1234, "emp_sistema_idpk": 1,
        "emp_nome_razaosocial": "Mercado Grande", "emp_ultima_alteracao": "01/01/2024 00:00:00"}])"));
    // The user's e-mail and password match kEmail and kSenha, and the user is linked to company
    // 1234 with "padrao" set to "S".
    cloud.addUser(zk::Json::parse(R"({"usu_idpk": 7, "usu_nome": "Bench", "usu_email": "bench@mercado.test",
        "senha": "bench-senha", "usuario_empresa": [{"use_idpk": 1, "use_usuario_idpk": 7,
        "use_empresa_idpk": 1234, "padrao": "S", "use_ultima_alteracao": "01/01/2024 00:00:00"}]})"));
    cloud.start();
    // The service address is put in the environment before any Runtime is made.
    qputenv("ZELKORIA_API_URL", QByteArray::fromStdString(cloud.baseUrl()));

    OverlayClock overlay;
    zk::MemorySecretStore secrets;
    // A few rounds, each into a new database; the fastest is printed, so a
    // busy moment of the shared machine does not decide the figures.
    std::unique_ptr<zk::sync::Runtime> runtime;
    // total starts at 1e9 seconds, so the first round always counts as the fastest so far.
    double total = 1e9, cpu = 0;
    std::vector<OverlayClock::Mark> marks;
    std::vector<double> totais;
    for (int round = 0; round < kRodadas; ++round) {
        // The previous round's runtime is destroyed before the data root moves, so each round
        // signs in and receives into its own new database under roundN.
        runtime.reset();
        zk::Paths::setDataRoot(dir.path() + QStringLiteral("/round%1/").arg(round));
        runtime = std::make_unique<zk::sync::Runtime>(secrets);
        if (!runtime->Entrar(QString::fromLatin1(kEmail), QString::fromLatin1(kSenha))) {
            std::fprintf(stderr, "sign-in failed\n");
            return 1;
        }
        servir(cloud, "Produto/Produto", produtos);
        servir(cloud, "Cidade/Cidade", paginasCidades);
        servir(cloud, "Compra/Compra", paginasCompras);
        servir(cloud, "Relatorio/Modelo", paginasModelos);
        // Drops the marks left by sign-in, so the round's marks begin with the full receive.
        overlay.take();
        const auto t0 = Steady::now();
        const double cpu0 = threadCpuSeconds();
        const zk::sync::RunResult full = runtime->Sincronizador().ReceberTudo();
        const double took = seconds(Steady::now() - t0);
        const double cpuRound = threadCpuSeconds() - cpu0;
        if (!full) {
            std::fprintf(stderr, "full synchronization incomplete: %s\n", qPrintable(full.reason));
            return 1;
        }
        totais.push_back(took);
        // CPU time and marks are kept only from the fastest round; the marks of a slower round are
        // dropped by the next round's take().
        if (took < total) {
            total = took;
            cpu = cpuRound;
            marks = overlay.take();
        }
    }
    // The table counts come from the last round's database, which the runtime still holds.
    zk::Database& db = runtime->Dm().Conexao();
    const char* const tabelas[] = {
        "produto",          "produto_pacote_barra", "produto_foto",      "produto_unidade", "cidade",
        "compra",           "compra_item",          "relatorio_empresa", "empresa",         "usuario_empresa",
        "empresa_impressao"};
    // The sum covers every listed table, company and user links included, so it is the figure
    // behind records per second.
    long long registros = 0;
    std::printf("full synchronization of one company, best of %d rounds\n", kRodadas);
    for (const char* t : tabelas) {
        const long long n =
            db.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(t))).toLongLong();
        registros += n;
        std::printf("  %-22s %8lld rows\n", t, n);
    }
    std::printf("  error log rows: %lld\n", db.scalar("select count(*) from erro").toLongLong());
    // Exits with 2 when products, cities or purchase items (20,000) are not all there.
    if (db.scalar("select count(*) from produto").toInt() != kProdutos ||
        db.scalar("select count(*) from cidade").toInt() != kCidades ||
        db.scalar("select count(*) from compra_item").toInt() != kCompras * kItensCompra)
        return 2;
    std::printf("total %.3f s, %lld records, %.0f records/s over every table (target at least 40000)\n",
                total, registros, registros / total);
    std::printf("  each round:");
    for (double t : totais)
        std::printf(" %.3f s", t);
    std::printf("\n");
    std::printf("client CPU (calling thread) %.3f s\n", cpu);
    std::printf("receive steps (wall s, calling-thread CPU s):\n");
    double produtosSegundos = 0;
    // Step i runs from mark i to mark i + 1, so n marks print n - 1 steps and the last mark,
    // normally "<fim>", only closes the step before it.
    for (size_t i = 0; i + 1 < marks.size(); ++i) {
        const double wall = seconds(marks[i + 1].at - marks[i].at);
        std::printf("  %-50s %7.3f %7.3f\n", qPrintable(marks[i].text), wall,
                    marks[i + 1].cpu - marks[i].cpu);
        // The products step is found by its overlay text, and its wall time gives the products
        // rate below.
        if (marks[i].text == QStringLiteral("Sincronizando produtos..."))
            produtosSegundos = wall;
    }
    if (produtosSegundos > 0)
        std::printf("products step: %.0f records/s (compare with bench_sync_produto's TProduto rate, "
                    "target within 10%%)\n",
                    kProdutos / produtosSegundos);

    // An incremental run with nothing changed, as a timer tick runs it.
    runtime->AbrirEmpresa(QStringLiteral("1234"));
    std::vector<double> walls, cpus;
    std::vector<double> pedidos;
    for (int round = 0; round < kRodadasIncrementais; ++round) {
        // The request log is emptied before each run, so requests() holds only that run's
        // requests.
        cloud.clearLog();
        const auto i0 = Steady::now();
        const double c0 = threadCpuSeconds();
        const zk::sync::RunResult r = runtime->Sincronizador().BuscarAlteracoes(QString(), false);
        walls.push_back(seconds(Steady::now() - i0));
        cpus.push_back(threadCpuSeconds() - c0);
        // Each run's request count is kept as a double, so the same median helper applies to it.
        pedidos.push_back(double(cloud.requests().size()));
        if (!r) {
            std::fprintf(stderr, "incremental run incomplete: %s\n", qPrintable(r.reason));
            return 3;
        }
    }
    std::printf("incremental run, nothing changed (median of %d): %.1f ms wall, %.1f ms client CPU "
                "(target under 20), the connectivity probe and %.0f API requests (target: the clock and the "
                "changed tables)\n",
                kRodadasIncrementais, 1000 * zk::bench::median(walls), 1000 * zk::bench::median(cpus),
                zk::bench::median(pedidos));
    // Lists only the last incremental run's requests, since the log is cleared at the start of
    // every run.
    for (const auto& r : cloud.requests())
        std::printf("  %s /%s\n", r.method.c_str(), r.resource.empty() ? r.path.c_str() : r.resource.c_str());
    cloud.stop();
    return 0;
}

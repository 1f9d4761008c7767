// The print-queue feeders beside a busy shop's month: a page of 100 new sales
// fetched by the sales feeder (TVenda) from the fake service on loopback and
// stored, then a page of 100 deletions of those sales (TExclusoes), each a
// deletion copy of its newest row. Once into an empty queue (a new database
// each round), once into a queue of 100,000 rows of about 2 KB
// (fila_do_mes.h), the two in turns over nine rounds, each round with sales
// of its own.
// Every fetched sale is looked up by its origin, key and change time, and
// every deletion by its origin, key and company: without an index on the
// document each lookup reads the whole queue.
// Prints the median of the rounds for each page and queue: the whole run (the
// request, the answer's parsing and the storing) and, of it, the storing (the
// time inside the connection's transactions: lookups, inserts and commits).
// Goal: storing the page of sales into 100,000 rows within 2x of storing it
// into an empty queue.
#include "core/base/paths.h"
#include "core/store/database.h"
#include "core/store/schema.h"
#include "fake_cloud.h"
#include "fila_do_mes.h"
#include "sync/documentfilters.h"
#include "sync/exclusoes.h"
#include "sync/hub.h"
#include "sync/venda.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kPage = 100;
constexpr int kRounds = 9;
constexpr double kGoal = 2.0;
constexpr qint64 kEmpresaFeeders = 1;

using Clock = std::chrono::steady_clock;

// Sales only, of every origin.
class SoVendas final : public zk::sync::IDocumentFilters
{
public:
    QStringList ParametrosTipoDocumentosVenda() const override { return {QStringLiteral("venda")}; }
    QString ParametrosSistemaIntegradoIdpk(const QString&) const override { return {}; }
    QString ParametrosMarcadoresIdpk(const QString&) const override { return {}; }
    QString ParametrosTipoNotaFiscal() const override { return {}; }
    bool NotaFiscalSelecionada() const override { return false; }
    bool NotaFiscalPertenceRomaneio() const override { return false; }
};

// The keys of round r's sales: above every key of the month's rows.
long long chaveVenda(int round, int i)
{
    return 1000000LL + round * kPage + i;
}

std::string paginaServico(const zk::Json& registros)
{
    return zk::Json{{"status", "sucesso"},
                    {"mensagem", ""},
                    {"total_registros", registros.size()},
                    {"registros", registros}}
        .dump();
}

// Round r's sales as the service sends them, changed after the month's rows.
std::string paginaVendas(int round)
{
    zk::Json registros = zk::Json::array();
    for (int i = 0; i < kPage; ++i) {
        const long long id = chaveVenda(round, i);
        zk::Json venda = zk::Json::parse(zk::bench::documentoDeVenda(static_cast<int>(id)).toStdString());
        venda["ven_empresa_idpk"] = kEmpresaFeeders;
        venda["ven_ultima_alteracao"] = "03/02/2026 10:00:00";
        venda["ven_status"] = "Finalizada";
        venda["ven_data_venda"] = "03/02/2026 09:59:00";
        venda["ven_cliente_nome"] = "Maria da Silva";
        venda["ven_valor_total"] = 36.39;
        registros.push_back(std::move(venda));
    }
    return paginaServico(registros);
}

std::string paginaExclusoes(int round)
{
    zk::Json registros = zk::Json::array();
    for (int i = 0; i < kPage; ++i)
        registros.push_back({{"exc_idpk", round * kPage + i + 1},
                             {"exc_chave", std::to_string(chaveVenda(round, i))},
                             {"exc_tabela", "venda"},
                             {"exc_empresa_idpk", kEmpresaFeeders},
                             {"exc_evento_data_hora", "03/02/2026 11:00:00"}});
    return paginaServico(registros);
}

// The time a connection spends inside its transactions while this lives,
// from each BEGIN to the end of its COMMIT: the storing of a page of sales,
// or of each deletion event, without the request and the answer's parsing.
class TempoTransacoes
{
public:
    explicit TempoTransacoes(zk::Database& db) : db_(db)
    {
        zk::Database::Lock lock = db_.lock();
        sqlite3_trace_v2(db_.handle(), SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, &TempoTransacoes::anotar,
                         this);
    }
    ~TempoTransacoes()
    {
        zk::Database::Lock lock = db_.lock();
        sqlite3_trace_v2(db_.handle(), 0, nullptr, nullptr);
    }
    TempoTransacoes(const TempoTransacoes&) = delete;
    TempoTransacoes& operator=(const TempoTransacoes&) = delete;
    double ms() const { return std::chrono::duration<double, std::milli>(dentro_).count(); }

private:
    static int anotar(unsigned evento, void* contexto, void* stmt, void*)
    {
        auto* self = static_cast<TempoTransacoes*>(contexto);
        const std::string_view sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        if (evento == SQLITE_TRACE_STMT && sql.substr(0, 5) == "BEGIN")
            self->inicio_ = Clock::now();
        else if (evento == SQLITE_TRACE_PROFILE && sql == "COMMIT")
            self->dentro_ += Clock::now() - self->inicio_;
        return 0;
    }

    zk::Database& db_;
    Clock::time_point inicio_;
    Clock::duration dentro_{};
};

struct Tempos
{
    std::vector<double> totalMs, guardarMs;
};

// A hub on a database of its own, its queue filled with rows of the month.
struct Fila
{
    Fila(const QString& root, int rows, const SoVendas& filtros)
    {
        zk::Paths::setDataRoot(root);
        hub = std::make_unique<zk::sync::TSincronizacao>(QStringLiteral("P"));
        zk::CriarTabelasFaltantes(hub->ConexaoWeb());
        hub->setToken(QStringLiteral("bench"));
        hub->setEmpresaIdpk(QString::number(kEmpresaFeeders));
        hub->setDocumentFilters(&filtros);
        if (rows > 0)
            zk::bench::inserirFilaDoMes(hub->ConexaoWeb(),
                                        {QDateTime(QDate(2026, 1, 1), QTime(8, 0)), 25, kEmpresaFeeders, 0},
                                        0, rows);
        linhas = rows;
    }
    ~Fila() { hub->setDocumentFilters(nullptr); }
    Fila(const Fila&) = delete;
    Fila& operator=(const Fila&) = delete;

    std::unique_ptr<zk::sync::TSincronizacao> hub;
    int linhas = 0;
};

struct Medidas
{
    Tempos vendas, exclusoes;
};

// One run of a client over its served page; false when it did not complete
// or left another number of rows than expected.
template <class Client>
bool medir(zk::fake::FakeCloud& cloud, Fila& fila, const char* route, const std::string& pagina,
           Tempos& tempos)
{
    cloud.addFault(route, zk::fake::Fault::answer(pagina));
    zk::sync::RunResult result;
    {
        const TempoTransacoes guardar(fila.hub->ConexaoWeb());
        const auto t0 = Clock::now();
        result = fila.hub->client<Client>().Get();
        tempos.totalMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        tempos.guardarMs.push_back(guardar.ms());
    }
    if (!result) {
        std::fprintf(stderr, "%s incomplete: %s\n", route, qPrintable(result.reason));
        return false;
    }
    fila.linhas += kPage;
    return fila.hub->ConexaoWeb().scalar(QStringLiteral("select count(*) from fila_impressao")).toInt() ==
           fila.linhas;
}

double medianaMs(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    zk::fake::FakeCloud cloud;
    cloud.start();
    qputenv("ZELKORIA_API_URL", QByteArray::fromStdString(cloud.baseUrl()));

    const SoVendas filtros;
    Medidas vazia, cheia;
    Fila filaCheia(dir.path() + QStringLiteral("/cheia/"), kRows, filtros);
    for (int round = 0; round < kRounds; ++round) {
        // The empty queue is a new database each round.
        Fila filaVazia(dir.path() + QStringLiteral("/vazia%1/").arg(round), 0, filtros);
        // Either queue goes first every other round: neither has the
        // machine's warm start to itself.
        std::array<std::pair<Fila*, Medidas*>, 2> ordem = {{{&filaVazia, &vazia}, {&filaCheia, &cheia}}};
        if (round % 2 == 1)
            std::swap(ordem[0], ordem[1]);
        for (auto [fila, medidas] : ordem)
            if (!medir<zk::sync::TVenda>(cloud, *fila, "Venda/Venda", paginaVendas(round), medidas->vendas) ||
                !medir<zk::sync::TExclusoes>(cloud, *fila, "Exclusao/Consultar", paginaExclusoes(round),
                                             medidas->exclusoes))
                return 1;
    }
    cloud.stop();

    std::printf("print-queue feeders, pages of %d, median of %d rounds: whole run (of it, storing)\n", kPage,
                kRounds);
    const struct
    {
        const char* nome;
        const Tempos& vazia;
        const Tempos& cheia;
        bool meta;
    } linhas[] = {{"new sales", vazia.vendas, cheia.vendas, true},
                  {"deletion copies", vazia.exclusoes, cheia.exclusoes, false}};
    for (const auto& l : linhas) {
        const double total0 = medianaMs(l.vazia.totalMs), guardar0 = medianaMs(l.vazia.guardarMs);
        const double total = medianaMs(l.cheia.totalMs), guardar = medianaMs(l.cheia.guardarMs);
        std::printf("  %d %s: %s %.1f ms (%.1f ms), %d rows more %.1f ms (%.1f ms); ratio %.2fx (%.2fx)",
                    kPage, l.nome, l.meta ? "empty queue" : "queue of those sales", total0, guardar0, kRows,
                    total, guardar, total / total0, guardar / guardar0);
        if (l.meta)
            std::printf(" (goal storing <= %.0fx: %s)", kGoal,
                        guardar / guardar0 <= kGoal ? "met" : "MISSED");
        std::printf("\n");
    }
    return 0;
}

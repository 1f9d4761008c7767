// The documents screen's list over a busy shop's month: 100,000 queue rows of
// two companies (fila_do_mes.h: documents of about 2 KB, most rows with a key
// above rows of older change times).
// Prints the median time of the first page of a new search (no filter, a
// type and state, a customer text, a number), of the next pages, of page 16
// against page 1, of reading again the 800 rows of 16 pages, of a refresh with
// nothing new (after one page, after 16 pages, with a customer text), what a
// restart's first refresh announces, and of taking ten rows that arrived.
// Goals: the first page, page 16 and a refresh with nothing new each within
// 20 ms, and nothing announced after a restart.
//
// Then the searches over queues of 0, 50,000 and 100,000 rows, with change
// times rising with the keys, keys above older times (as above) and odd
// change times: the first page of a customer text that matches no row, one
// row and a third of the rows (accents and case differing from the stored
// text), and of a number ("0123"-like, with a leading zero, and one larger
// than any). Goals at 100,000 rows: a customer text's first page within 50
// ms, a number's within 10 ms.
//
// `bench_documents_page --buscas` runs the searches alone.
#include "autoprint/listadocumentos.h"
#include "core/store/database.h"
#include "core/store/schema.h"
#include "fila_do_mes.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr qint64 kEmpresa = 1;
constexpr int kRuns = 15;
constexpr double kMetaMs = 20;
constexpr double kMetaClienteMs = 50;
constexpr double kMetaNumeroMs = 10;
// The one row whose customer the rare name is.
constexpr int kLinhaRara = 25000;

using Clock = std::chrono::steady_clock;

// A shop's customers, but a third of the rows "MARIA DA CONCEIÇÃO" and one
// row a rare name.
QString clienteDaBusca(int i)
{
    if (i == kLinhaRara)
        return QStringLiteral("Ubiratã Ímpar");
    if (i % 3 == 0)
        return QStringLiteral("MARIA DA CONCEIÇÃO");
    return zk::bench::clienteDaLoja(i);
}

zk::bench::FilaDoMes filaDoMes(zk::bench::OrdemDaFila ordem)
{
    return {QDateTime(QDate(2026, 1, 1), QTime(8, 0)), 25, kEmpresa, 2, ordem, &clienteDaBusca};
}

const zk::bench::FilaDoMes kFila = filaDoMes(zk::bench::OrdemDaFila::ChavesAcima);

double medianMs(const std::function<void()>& run, int runs = kRuns)
{
    std::vector<double> v;
    for (int i = 0; i < runs; ++i) {
        const auto a = Clock::now();
        run();
        v.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString meta(double ms, double goal = kMetaMs)
{
    return QStringLiteral("(goal <= %1 ms: %2)").arg(goal).arg(ms <= goal ? "met" : "MISSED");
}

// The first page of each search over the queue as it is now; the goals are
// checked at kRows rows.
void medirBuscas(zk::Database& db, int linhas, QTextStream& out)
{
    const struct
    {
        const char* nome;
        const char* texto;
        double meta;
    } buscas[] = {
        {"customer matching none \"wanderléia\"", "wanderléia", kMetaClienteMs},
        {"customer matching one \"UBIRATA impar\"", "UBIRATA impar", kMetaClienteMs},
        {"customer matching a third \"Conceiçao\"", "Conceiçao", kMetaClienteMs},
        {"number with a leading zero \"051234\"", "051234", kMetaNumeroMs},
        {"number larger than any \"9223372036854775807\"", "9223372036854775807", kMetaNumeroMs},
    };
    zk::autoprint::ListaDocumentos lista(db, [] { return kEmpresa; });
    for (const auto& b : buscas) {
        const zk::autoprint::FiltrosLista filtros{QString::fromUtf8(b.texto)};
        const double ms = medianMs([&] { lista.BuscarDocumentos(filtros); }, 5);
        out << "    " << b.nome << ": " << ms << " ms, " << lista.linhas().size() << " rows";
        if (linhas == kRows)
            out << " " << meta(ms, b.meta);
        out << "\n";
    }
}

// The searches over queues of 0, half and all kRows rows of one order.
void medirBuscasDaOrdem(zk::bench::OrdemDaFila ordem, const char* nome, QTextStream& out)
{
    QTemporaryDir dir;
    zk::Database db(dir.path() + QStringLiteral("/buscas.db"));
    zk::CriarTabelasFaltantes(db);
    int linhas = 0;
    for (const int ate : {0, kRows / 2, kRows}) {
        zk::bench::inserirFilaDoMes(db, filaDoMes(ordem), linhas, ate - linhas);
        linhas = ate;
        out << "  " << linhas << " queue rows, " << nome << " (median of 5 runs):\n";
        medirBuscas(db, linhas, out);
    }
}

void medirTodasAsBuscas(QTextStream& out)
{
    out << "first page of a search\n";
    medirBuscasDaOrdem(zk::bench::OrdemDaFila::Limpa, "change times rising with the keys", out);
    medirBuscasDaOrdem(zk::bench::OrdemDaFila::ChavesAcima, "keys above older change times", out);
    medirBuscasDaOrdem(zk::bench::OrdemDaFila::Estranha, "odd change times", out);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (app.arguments().contains(QStringLiteral("--buscas"))) {
        medirTodasAsBuscas(out);
        return 0;
    }
    QTemporaryDir dir;
    zk::Database db(dir.path() + QStringLiteral("/bench.db"));
    zk::CriarTabelasFaltantes(db);
    zk::bench::inserirFilaDoMes(db, kFila, 0, kRows);

    zk::autoprint::ListaDocumentos lista(db, [] { return kEmpresa; });
    const struct
    {
        const char* nome;
        zk::autoprint::FiltrosLista filtros;
    } buscas[] = {
        {"first page, no filter", {}},
        {"first page, sales pending", {QString(), 1, 1}},
        {"first page, customer \"silva\"", {QStringLiteral("silva"), 0, 0}},
        {"first page, number 51234", {QStringLiteral("51234"), 0, 0}},
    };
    out << "documents list over " << kRows << " queue rows of about 2 KB (median of " << kRuns << " runs)\n";
    for (const auto& b : buscas)
        out << "  " << b.nome << ": " << medianMs([&] { lista.BuscarDocumentos(b.filtros); }) << " ms\n";

    lista.BuscarDocumentos({});
    out << "  next page (pages 2 to 16): " << medianMs([&] { lista.CarregarPaginaDocumentos(); }) << " ms\n";

    // Page 1 and page 16 of one search, each the median of its runs; the
    // fifteen pages before page 16 are read outside its timing.
    const double pagina1 = medianMs([&] { lista.BuscarDocumentos({}); });
    std::vector<double> tempos16;
    for (int i = 0; i < kRuns; ++i) {
        lista.BuscarDocumentos({});
        for (int p = 2; p < 16; ++p)
            lista.CarregarPaginaDocumentos();
        const auto a = Clock::now();
        lista.CarregarPaginaDocumentos();
        tempos16.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    }
    std::sort(tempos16.begin(), tempos16.end());
    const double pagina16 = tempos16[tempos16.size() / 2];
    const std::size_t mostradas = lista.linhas().size();
    out << "  page 1: " << pagina1 << " ms " << meta(pagina1) << "; page 16: " << pagina16 << " ms "
        << meta(pagina16) << "; ratio " << pagina16 / pagina1 << "\n";
    const double nada16 = medianMs([&] { lista.CarregarNovosDocumentos(); });
    const double releitura = medianMs([&] { lista.RecarregarDocumentos(); });
    out << "  reading the list again (" << mostradas << " rows): " << releitura << " ms; ratio to page 1 "
        << releitura / pagina1 << "\n";

    // A restart: a new list over the queue, its first refresh.
    {
        zk::autoprint::ListaDocumentos nova(db, [] { return kEmpresa; });
        nova.BuscarDocumentos({});
        const auto a = Clock::now();
        const int anunciados = nova.CarregarNovosDocumentos();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - a).count();
        out << "  a restart's first refresh: " << anunciados << " rows announced (goal 0), " << ms << " ms, "
            << nova.linhas().size() << " rows listed\n";
    }

    lista.BuscarDocumentos({});
    const double nada1 = medianMs([&] { lista.CarregarNovosDocumentos(); });
    out << "  a refresh with nothing new, one page read: " << nada1 << " ms " << meta(nada1) << "\n";
    out << "  a refresh with nothing new, 16 pages read: " << nada16 << " ms " << meta(nada16) << "\n";
    lista.BuscarDocumentos({QStringLiteral("silva"), 0, 0});
    const double nadaBusca = medianMs([&] { lista.CarregarNovosDocumentos(); });
    out << "  a refresh with nothing new, customer \"silva\": " << nadaBusca << " ms " << meta(nadaBusca)
        << "\n";

    lista.BuscarDocumentos({});
    int novos = kRows;
    out << "  ten rows arrived: " << medianMs([&] {
        zk::bench::inserirFilaDoMes(db, kFila, novos, 10);
        novos += 10;
        lista.CarregarNovosDocumentos();
    }) << " ms (insert included)\n";
    out.flush();
    medirTodasAsBuscas(out);
    return 0;
}

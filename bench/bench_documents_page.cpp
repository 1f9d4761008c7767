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

using Clock = std::chrono::steady_clock;

const zk::bench::FilaDoMes kFila{QDateTime(QDate(2026, 1, 1), QTime(8, 0)), 25, kEmpresa, 2};

double medianMs(const std::function<void()>& run)
{
    std::vector<double> v;
    for (int i = 0; i < kRuns; ++i) {
        const auto a = Clock::now();
        run();
        v.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString meta(double ms)
{
    return ms <= kMetaMs ? QStringLiteral("(goal <= 20 ms: met)") : QStringLiteral("(goal <= 20 ms: MISSED)");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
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
    return 0;
}

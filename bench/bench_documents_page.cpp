// The documents screen's list over a large print queue: 100,000 queue rows of
// two companies, of every document type and print state. Prints the median
// time of the first page of a new search (no filter, a type and state, a
// customer text, a number), of the next pages, of page 16 against page 1, of
// reading again the 800 rows of 16 pages against page 1, and of taking the
// rows that arrived since it was read. The goals are ratios, as the machine
// may be loaded: page 16 within 2x of page 1, the reading again within 3x.
#include "autoprint/listadocumentos.h"
#include "core/store/database.h"
#include "core/store/schema.h"
#include "core/store/statement.h"
#include "core/store/transaction.h"

#include <QCoreApplication>
#include <QDateTime>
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

using Clock = std::chrono::steady_clock;

const char* const kTipos[] = {"VENDA", "PEDIDO", "ORÇAMENTO", "BONIFICAÇÃO", "NOTA FISCAL"};
const char* const kClientes[] = {"", "12345678901", "Maria da Silva", "José Peçanha & Filhos",
                                 "Mercearia São João"};

void inserir(zk::Database& db, int desde, int quantos)
{
    zk::Transaction t(db);
    zk::Statement st(
        db,
        QStringLiteral("INSERT INTO fila_impressao (doc_origem_id, doc_origem, empresa_idpk, imp_status, "
                       "doc_tipo, doc_status, doc_data_hora, doc_dados, doc_ultima_alteracao, doc_numero, "
                       "doc_cliente, doc_valor_total) VALUES (:ID, 1, :EMP, :ST, :TIPO, 'FINALIZADO', :DH, "
                       "'{}', :DH, :NUM, :CLI, :VAL)"));
    const QDateTime base(QDate(2026, 1, 1), QTime(8, 0));
    for (int i = desde; i < desde + quantos; ++i) {
        st.bind(QStringLiteral(":ID"), QString::number(i));
        st.bind(QStringLiteral(":EMP"), i % 4 == 3 ? 2 : kEmpresa);
        st.bind(QStringLiteral(":ST"), i % 3 == 0 ? 3 : i % 7 == 0 ? 2 : 0);
        st.bind(QStringLiteral(":TIPO"), QString::fromUtf8(kTipos[i % 5]));
        st.bind(QStringLiteral(":DH"), base.addSecs(i * 60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        st.bind(QStringLiteral(":NUM"), QString::number(1000 + i));
        st.bind(QStringLiteral(":CLI"), QString::fromUtf8(kClientes[i % 5]));
        st.bind(QStringLiteral(":VAL"), 10.0 + i % 500);
        st.execute();
    }
    t.commit();
}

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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    zk::Database db(dir.path() + QStringLiteral("/bench.db"));
    zk::CriarTabelasFaltantes(db);
    inserir(db, 0, kRows);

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
    out << "documents list over " << kRows << " queue rows (median of " << kRuns << " runs)\n";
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
    const double releitura = medianMs([&] { lista.RecarregarDocumentos(); });
    out << "  page 1: " << pagina1 << " ms; page 16: " << pagina16 << " ms; ratio " << pagina16 / pagina1
        << " (goal <= 2)\n";
    out << "  reading the list again (" << mostradas << " rows): " << releitura << " ms; ratio to page 1 "
        << releitura / pagina1 << " (goal <= 3)\n";
    int novos = kRows;
    out << "  ten rows arrived: " << medianMs([&] {
        inserir(db, novos, 10);
        novos += 10;
        lista.CarregarNovosDocumentos();
    }) << " ms (insert included)\n";
    return 0;
}

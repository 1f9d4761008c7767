// The label print from the store: 100 list rows of 10 labels each built into
// label records (PreencherEtiquetas) and priced, then printed through the
// default label into a PDF file, on a database file closed before the run.
// Goal: under 1 s in all, list and prices under 10 % of it. The same run at
// 100 rows of 100 labels shows how peak memory grows with the label count.
// Each size runs in a child process of its own, so its peak memory (VmHWM)
// is its own.
#include "bench_support.h"
#include "core/store/database.h"
#include "core/store/schema.h"
#include "labels/impressaoetiquetas.h"
#include "report/report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 100;
constexpr qint64 kEmpresa = 10;

void seed(const QString& dbPath, int labelsPerRow)
{
    zk::Database db(dbPath);
    zk::CriarTabelasFaltantes(db);
    auto lock = db.lock();
    db.execute(QStringLiteral("begin"));
    db.execute(QStringLiteral(
        "insert into produto_unidade (pru_idpk, pru_descricao, pru_sigla) values (1, 'Unidade', 'UN')"));
    for (int i = 1; i <= kRows; ++i) {
        db.execute(
            QStringLiteral(
                "insert into produto (pro_idpk, pro_empresa_idpk, pro_descricao, pro_codigo_interno, "
                "pro_preco_venda, pro_inativo, pro_produto_unidade_idpk) values (:i, :e, :d, :i, :p, 1, 1)"),
            {{":i", i},
             {":e", kEmpresa},
             {":d", QStringLiteral("Produto de teste número %1").arg(i)},
             {":p", 3.5 + i}});
        db.execute(QStringLiteral(
                       "insert into produto_etiqueta (empresa_idpk, descricao, qtde, preco, codigo_interno, "
                       "produto_idpk) values (:e, :d, :q, :p, :i, :i)"),
                   {{":e", kEmpresa},
                    {":d", QStringLiteral("Produto de teste número %1").arg(i)},
                    {":q", labelsPerRow},
                    {":p", 3.5 + i},
                    {":i", i}});
    }
    db.execute(QStringLiteral("commit"));
}

// Prints "total-seconds list-and-prices-seconds peak-KiB" (medians of 3).
int child(int labelsPerRow)
{
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("database.db"));
    seed(dbPath, labelsPerRow);
    std::vector<double> totals, lists;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        zk::Database db(dbPath);
        zk::report::Report report;
        report.loadBuiltIn(zk::report::BuiltInTemplate::DefaultLabel);
        zk::labels::ImpressaoEtiquetas impressao(db, kEmpresa, report);
        impressao.PrepararImpressao({zk::labels::TipoDescAcresc::DescontoVista, 10, 10});
        lists.push_back(timer.nsecsElapsed() / 1e9);
        impressao.exportarPdf(dir.filePath(QStringLiteral("labels.pdf")));
        totals.push_back(timer.nsecsElapsed() / 1e9);
    }
    std::printf("%.4f %.4f %ld\n", zk::bench::median(totals), zk::bench::median(lists), zk::bench::peakKiB());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    zk::bench::useOffscreenWhenHeadless();
    QApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--child")
        return child(QByteArray(argv[2]).toInt());
    std::printf("labels_print: %d rows through the default label into a PDF (medians of 3)\n", kRows);
    for (int perRow : {10, 100}) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QString::number(perRow)});
        p.waitForFinished(-1);
        const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
        if (f.size() != 3) {
            std::printf("  %d labels: run failed\n", kRows * perRow);
            return 1;
        }
        const double total = f[0].toDouble(), list = f[1].toDouble();
        std::printf("  %5d labels: %.3f s in all, list and prices %.3f s (%.1f %%), peak %ld KiB\n",
                    kRows * perRow, total, list, total > 0 ? 100 * list / total : 0.0, f[2].toLong());
    }
    return 0;
}

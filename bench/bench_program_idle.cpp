// The assembled program's idle tick: the main window on the documents
// screen, the automatic-printing module, its timer cycle and the print
// executor, as main builds them (app/programa.h), against the fake service in
// this process and a private print system. With nothing new on the service,
// 30 ticks are driven one after the other (the timer's own interval is an
// hour); each one's CPU is read from the process's usage (every thread) and
// from the main thread's clock.
//
// Arguments: a tick count (a profile's longer run), and "--fila N" for a
// print queue of N rows of the open company (a busy shop's month,
// fila_do_mes.h, all changed before the print mark so none prints) in the
// database before the documents screen is first opened, as after a restart.
// The same run with and without the queue gives the cost of a big queue.
// "--buscas N" makes N customer searches on the screen first, each as a
// user makes one ("silva" typed, Enter, then the box cleared and Enter;
// "--texto T" searches T instead, a rare name for one that matches nothing),
// and "--rolar N" then moves the grid's current row down N rows, a row at a
// time, loading pages as the user's scrolling does: the ticks that follow
// are those of a day's use. After the ticks the process's memory is given
// (resident, anonymous and peak). Under callgrind with --instr-atstart=no
// only the measured ticks are counted, every thread's: the instruction
// counts of two runs compare on a busy machine where times do not.
// "--atualizar" ends each tick with the screen's refresh, as a tick whose
// synchronization brought sales does (here with nothing new to list).
#include "autoprint/frm_impressao_automatica_documentos.h"
#include "autoprint/temporizadorimpressao.h"
#include "bench_support.h"
#include "core/base/clock.h"
#include "core/session/parametros.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "fila_do_mes.h"
#include "programa_montado.h"
#include "shell/dialogos.h"
#include "shell/frm_background.h"
#include "shell/routes.h"
#include "sync/runtime.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <cstdlib>
#include <ctime>
#include <sqlite3.h>
#include <sys/resource.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

namespace {

class DialogosNao final : public zk::IDialogos
{
public:
    bool Perguntar(QWidget*, const QString&, const QString&) override { return false; }
    void Informar(QWidget*, const QString&, const QString&) override {}
};

double processCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval& t) {
        return t.tv_sec * 1000.0 + t.tv_usec / 1000.0;
    };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

struct Argumentos
{
    int vezes = 30;
    int fila = 0;
    int buscas = 0;
    QString texto = QStringLiteral("silva");
    int rolar = 0;
    bool atualizar = false;
};

Argumentos lerArgumentos(int argc, char** argv)
{
    Argumentos a;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--fila") && i + 1 < argc)
            a.fila = std::max(0, std::atoi(argv[++i]));
        else if (arg == QLatin1String("--buscas") && i + 1 < argc)
            a.buscas = std::max(0, std::atoi(argv[++i]));
        else if (arg == QLatin1String("--texto") && i + 1 < argc)
            a.texto = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QLatin1String("--atualizar"))
            a.atualizar = true;
        else if (arg == QLatin1String("--rolar") && i + 1 < argc)
            a.rolar = std::max(0, std::atoi(argv[++i]));
        else
            a.vezes = std::max(1, std::atoi(argv[i]));
    }
    return a;
}

// A line of /proc/self/status in MB (10^6 bytes), -1 when unknown.
double memoriaMb(const char* campo)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& linha : status.readAll().split('\n'))
        if (linha.startsWith(campo))
            return linha.mid(static_cast<qsizetype>(qstrlen(campo)))
                       .trimmed()
                       .split(' ')
                       .value(0)
                       .toDouble() *
                   1024 / 1e6;
    return -1;
}

// The user's day on the documents screen: searches typed and cleared, then
// a scroll down the grid.
void usarTela(zk::autoprint::TFrmImpressaoAutomaticaDocumentos& tela, const Argumentos& a)
{
    QLineEdit* busca = tela.EdtBuscarDocumentos();
    for (int i = 0; i < a.buscas; ++i) {
        busca->setText(a.texto);
        emit busca->returnPressed();
        QCoreApplication::processEvents();
        busca->clear();
        emit busca->returnPressed();
        QCoreApplication::processEvents();
    }
    QTableView* grade = tela.DbGridDocumentos();
    for (int linha = 0; linha < a.rolar && linha < grade->model()->rowCount(); ++linha) {
        const QModelIndex indice = grade->model()->index(linha, 0);
        grade->setCurrentIndex(indice);
        grade->scrollTo(indice);
        // A screen's worth of rows at a time is painted, as a wheel does.
        if (linha % 20 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    zk::bench::useOffscreenWhenHeadless();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const Argumentos argumentos = lerArgumentos(argc, argv);
    int rc = 0;
    try {
        QTemporaryDir config;
        DialogosNao dialogos;
        zk::test::CenarioImpressao cenario(2, zk::test::CenarioImpressao::Montagem::SoServicos);
        auto programa = zk::test::montarPrograma(cenario, config.path(), dialogos);
        zk::TFrmBackGround& janela = programa->Janela();
        // The service's clock runs from here on: with the scenario's fixed
        // moment every record written at sign-in would stay newer than the
        // company's mark and come down again at every tick.
        cenario.cloud().setClock(std::string());
        programa->runtime().Sessao().Parametros().UpdateJsonValue(
            QStringLiteral("impressao_automatica.tempo_busca_documentos"), QStringLiteral("3600"));
        if (argumentos.fila > 0) {
            // A month up to a minute before the scenario's moment, the open
            // company's only.
            const QDateTime agora = zk::Clock::now();
            const int passo = std::max(1, 30 * 24 * 3600 / argumentos.fila);
            zk::bench::inserirFilaDoMes(
                programa->runtime().Dm().Conexao(),
                {agora.addSecs(-60 - static_cast<qint64>(argumentos.fila) * passo), passo, 10, 0}, 0,
                argumentos.fila);
        }
        const QString documentos = QString::fromLatin1(zk::routes::IMPRESSAOAUTOMATICADOCUMENTOS);
        janela.Route().Open(documentos);
        if (!zk::test::aguardar([&] {
                return janela.Route().ActiveFrame() && janela.Route().ActiveFrame()->getRoute() == documentos;
            }))
            throw std::runtime_error("a tela de documentos não abriu");
        auto* tela = qobject_cast<zk::autoprint::TFrmImpressaoAutomaticaDocumentos*>(
            janela.Route().ActiveFrame()->getReference());
        if (!tela)
            throw std::runtime_error("a rota de documentos não abriu a tela de documentos");
        const double uso0 = zk::bench::threadCpuMs();
        usarTela(*tela, argumentos);
        const double uso = zk::bench::threadCpuMs() - uso0;

        // Each tick is waited for in an event loop that sleeps until the
        // cycle's end, as the program's own does: a polling wait would add
        // its own CPU to the figures.
        QEventLoop espera;
        QTimer limite;
        limite.setSingleShot(true);
        bool terminou = false;
        QObject::connect(&limite, &QTimer::timeout, &espera, &QEventLoop::quit);
        QObject::connect(&programa->temporizador(), &zk::autoprint::TemporizadorImpressao::cicloConcluido,
                         [&](const zk::autoprint::ResultadoCiclo&) {
                             terminou = true;
                             espera.quit();
                         });
        const auto tick = [&] {
            terminou = false;
            limite.start(30000);
            programa->temporizador().timerTimer();
            if (!terminou)
                espera.exec();
            limite.stop();
            if (!terminou)
                throw std::runtime_error("um ciclo não terminou");
            if (argumentos.atualizar)
                tela->AtualizarTela();
        };
        for (int i = 0; i < 3; ++i)
            tick(); // warm-up: connections, caches, the screen's first paint

        const int vezes = argumentos.vezes;
        std::vector<double> total, principal;
        CALLGRIND_START_INSTRUMENTATION;
        for (int i = 0; i < vezes; ++i) {
            const double p0 = processCpuMs();
            const double m0 = zk::bench::threadCpuMs();
            tick();
            total.push_back(processCpuMs() - p0);
            principal.push_back(zk::bench::threadCpuMs() - m0);
        }
        CALLGRIND_STOP_INSTRUMENTATION;
        const auto media = [](const std::vector<double>& v) {
            double s = 0;
            for (double x : v)
                s += x;
            return s / static_cast<double>(v.size());
        };
        using zk::bench::median;
        out << "program idle tick: " << vezes << " ticks with nothing new, documents screen open, "
            << argumentos.fila << " queue rows, after " << argumentos.buscas << " searches and a scroll of "
            << argumentos.rolar << " rows (" << tela->lista().linhas().size() << " rows listed; they took "
            << QString::number(uso, 'f', 0) << " ms of the main thread's CPU)\n";
        out << QStringLiteral("  CPU per tick (all threads): median %1 ms, mean %2 ms\n")
                   .arg(median(total), 0, 'f', 2)
                   .arg(media(total), 0, 'f', 2);
        out << QStringLiteral("  of it on the main thread: median %1 ms, mean %2 ms\n")
                   .arg(median(principal), 0, 'f', 2)
                   .arg(media(principal), 0, 'f', 2);
        out << QStringLiteral("  target: idle tick under 20 ms of CPU %1\n")
                   .arg(median(total) < 20 ? "met" : "MISSED");
        out << QStringLiteral("  memory once idle: resident %1 MB, anonymous %2 MB, peak %3 MB\n")
                   .arg(memoriaMb("VmRSS:"), 0, 'f', 1)
                   .arg(memoriaMb("RssAnon:"), 0, 'f', 1)
                   .arg(memoriaMb("VmHWM:"), 0, 'f', 1);
        // Each connection's page cache may hold 10,000 pages of 4 KB: what
        // SQLite holds is that, the rest is the program's.
        out << QStringLiteral("  of it SQLite's heap (page caches and statements): %1 MB\n")
                   .arg(static_cast<double>(sqlite3_memory_used()) / 1e6, 0, 'f', 1);
        out.flush();
        zk::test::encerrarPrograma(programa);
        zk::test::limparAmbientePrograma();
    } catch (const std::exception& e) {
        out << "bench_program_idle: " << e.what() << '\n';
        rc = 1;
    }
    return rc;
}

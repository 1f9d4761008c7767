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
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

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
};

Argumentos lerArgumentos(int argc, char** argv)
{
    Argumentos a;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--fila") && i + 1 < argc)
            a.fila = std::max(0, std::atoi(argv[++i]));
        else
            a.vezes = std::max(1, std::atoi(argv[i]));
    }
    return a;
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
        };
        for (int i = 0; i < 3; ++i)
            tick(); // warm-up: connections, caches, the screen's first paint

        const int vezes = argumentos.vezes;
        std::vector<double> total, principal;
        for (int i = 0; i < vezes; ++i) {
            const double p0 = processCpuMs();
            const double m0 = zk::bench::threadCpuMs();
            tick();
            total.push_back(processCpuMs() - p0);
            principal.push_back(zk::bench::threadCpuMs() - m0);
        }
        const auto media = [](const std::vector<double>& v) {
            double s = 0;
            for (double x : v)
                s += x;
            return s / static_cast<double>(v.size());
        };
        using zk::bench::median;
        out << "program idle tick: " << vezes << " ticks with nothing new, documents screen open, "
            << argumentos.fila << " queue rows\n";
        out << QStringLiteral("  CPU per tick (all threads): median %1 ms, mean %2 ms\n")
                   .arg(median(total), 0, 'f', 2)
                   .arg(media(total), 0, 'f', 2);
        out << QStringLiteral("  of it on the main thread: median %1 ms, mean %2 ms\n")
                   .arg(median(principal), 0, 'f', 2)
                   .arg(media(principal), 0, 'f', 2);
        out << QStringLiteral("  target: idle tick under 20 ms of CPU %1\n")
                   .arg(median(total) < 20 ? "met" : "MISSED");
        out.flush();
        zk::test::encerrarPrograma(programa);
        zk::test::limparAmbientePrograma();
    } catch (const std::exception& e) {
        out << "bench_program_idle: " << e.what() << '\n';
        rc = 1;
    }
    return rc;
}

// The automatic-printing cycle as the timer runs it, against the fake service
// in this process and a private print system: 20 sales of 20 items, one added
// before each tick, each printed by that tick. Prints the time from the tick
// to the job accepted by the print system, per step (synchronization,
// completion on the main thread, queue pass with the print), and the CPU an
// idle tick takes on the thread that runs it. The template is cached by a
// first sale that is not counted.
#include "bench_support.h"
#include "cenario_impressao.h"

#include <QApplication>
#include <QTextStream>
#include <chrono>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

} // namespace

int main(int argc, char** argv)
{
    zk::bench::useOffscreenWhenHeadless();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    try {
        zk::test::CenarioImpressao cenario(2);
        auto& ciclo = cenario.ciclo();
        cenario.modulo().AtivarDesativarBuscaDocumentos(true);
        cenario.modulo().pararTimer(); // the ticks are the bench's

        // Warm-up: the template is downloaded and cached by this print.
        cenario.cloud().addRecord(
            "venda", zk::test::CenarioImpressao::venda(900, 0, 30, QStringLiteral("Aquece"), 20));
        ciclo.executar();

        std::vector<double> sync, after, pass, total;
        int impressos = 0;
        for (int i = 0; i < 20; ++i) {
            cenario.cloud().addRecord("venda", zk::test::CenarioImpressao::venda(
                                                   1000 + i, 1, i, QStringLiteral("Cliente %1").arg(i), 20));
            const auto t0 = Clock::now();
            ciclo.Sincronizar();
            const auto t1 = Clock::now();
            ciclo.AposSincronizar();
            const auto t2 = Clock::now();
            for (const auto& l : ciclo.VerificarFilaImpressaoAutomatica())
                impressos += l.resultado.desfecho == zk::autoprint::ResultadoImpressao::Desfecho::Impresso;
            const auto t3 = Clock::now();
            sync.push_back(ms(t0, t1));
            after.push_back(ms(t1, t2));
            pass.push_back(ms(t2, t3));
            total.push_back(ms(t0, t3));
        }
        std::vector<double> idleCpu, idleWall;
        for (int i = 0; i < 10; ++i) {
            const double c0 = zk::bench::threadCpuMs();
            const auto t0 = Clock::now();
            ciclo.executar();
            idleWall.push_back(ms(t0, Clock::now()));
            idleCpu.push_back(zk::bench::threadCpuMs() - c0);
        }
        using zk::bench::median;
        out << "autoprint cycle: 20 sales of 20 items, one per tick; " << impressos << " printed, "
            << cenario.cups().trabalhos().size() << " jobs in the queue\n";
        out << QStringLiteral("  tick to job accepted: median %1 ms (max %2 ms)\n")
                   .arg(median(total), 0, 'f', 1)
                   .arg(*std::max_element(total.begin(), total.end()), 0, 'f', 1);
        out << QStringLiteral(
                   "    synchronization %1 ms, completion %2 ms, queue pass and print %3 ms (medians)\n")
                   .arg(median(sync), 0, 'f', 1)
                   .arg(median(after), 0, 'f', 1)
                   .arg(median(pass), 0, 'f', 1);
        out << QStringLiteral("  idle tick: median %1 ms of CPU on the cycle's thread, %2 ms wall\n")
                   .arg(median(idleCpu), 0, 'f', 2)
                   .arg(median(idleWall), 0, 'f', 1);
        out << QStringLiteral("  target: median under 300 ms %1; idle tick under 20 ms of CPU %2\n")
                   .arg(median(total) < 300 ? "met" : "MISSED", median(idleCpu) < 20 ? "met" : "MISSED");
        out.flush();
        return impressos == 20 ? 0 : 1;
    } catch (const std::exception& e) {
        out << "bench_autoprint_cycle: " << e.what() << '\n';
        return 1;
    }
}

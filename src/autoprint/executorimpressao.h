#pragma once
// The one print executor: a thread with a queue of jobs through which every
// document print and preview goes (the timer cycle, the documents screen,
// the tools). Jobs run one at a time, in the order submitted, on the
// executor's own report, data tables and invoice reader, so two prints never
// share them and the current printer is the executor's alone.
//
// Contract:
// - enviar() queues a print and returns at once; the future gives the
//   outcome, or the error that left the job (a company that cannot be read,
//   the store failing).
// - ImprimirDocumento() queues and waits. Called from a job running on the
//   executor it runs in place rather than waiting on itself.
// - executar() runs any work on the executor thread with its engine (a
//   preview's preparation, tests).
// - avisos() tells its listeners, on the executor thread, the key of each
//   queue row whose print state a job wrote.
// - Destruction finishes the job running, drops the rest (their futures
//   raise std::runtime_error) and joins the thread.
#include "autoprint/avisosimpressao.h"
#include "autoprint/impressaodocumento.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace zk::autoprint {

class ExecutorImpressao
{
public:
    explicit ExecutorImpressao(AmbienteImpressao ambiente);
    ~ExecutorImpressao();
    ExecutorImpressao(const ExecutorImpressao&) = delete;
    ExecutorImpressao& operator=(const ExecutorImpressao&) = delete;

    std::future<ResultadoImpressao> enviar(PedidoImpressao pedido);
    ResultadoImpressao ImprimirDocumento(const PedidoImpressao& pedido);

    template <class F>
    auto executar(F work) -> std::future<decltype(work(std::declval<ImpressaoDocumento&>()))>
    {
        using R = decltype(work(std::declval<ImpressaoDocumento&>()));
        auto promise = std::make_shared<std::promise<R>>();
        auto future = promise->get_future();
        enfileirar([promise, work = std::move(work)](ImpressaoDocumento* engine) mutable {
            if (!engine) {
                promise->set_exception(std::make_exception_ptr(
                    std::runtime_error("A impressão foi encerrada antes de este documento ser impresso.")));
                return;
            }
            try {
                if constexpr (std::is_void_v<R>) {
                    work(*engine);
                    promise->set_value();
                } else {
                    promise->set_value(work(*engine));
                }
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
        return future;
    }

    AvisosImpressao& avisos() { return avisos_; }

    bool naThreadDoExecutor() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    // A job gets the engine, or null when it is dropped at shutdown.
    using Job = std::function<void(ImpressaoDocumento*)>;
    void enfileirar(Job job);
    void laco(AmbienteImpressao ambiente);

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Job> fila_;
    bool parar_ = false;
    ImpressaoDocumento* engine_ = nullptr; // lives on the executor's stack
    AvisosImpressao avisos_;
    std::thread thread_;
};

} // namespace zk::autoprint

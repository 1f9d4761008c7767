/*
 * Runs the print engine on a dedicated thread. The constructor starts the thread and blocks until
 * the engine exists and engine_ points at it. The loop then runs queued jobs one at a time until
 * the destructor sets parar_. Jobs still queued at that point, and jobs submitted afterwards, are
 * called with a null engine, so their futures fail instead of waiting forever.
 */
#include "autoprint/executorimpressao.h"

namespace zk::autoprint {

ExecutorImpressao::ExecutorImpressao(AmbienteImpressao ambiente)
{
    // pronto is a local captured by reference. This works because the constructor blocks on
    // iniciado until set_value has run.
    std::promise<void> pronto;
    auto iniciado = pronto.get_future();
    thread_ = std::thread([this, ambiente, &pronto] {
        // The engine (report, tables, painter objects) is made on the thread
        // that uses it.
        ImpressaoDocumento engine(ambiente);
        engine.aoGravar([this](qint64 idpk) { avisos_.avisar(idpk); });
        {
            std::lock_guard lock(mutex_);
            engine_ = &engine;
        }
        pronto.set_value();
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                // parar_ is tested before the queue, so a stop breaks out even with jobs waiting;
                // those jobs go to the drop loop below.
                cv_.wait(lock, [this] { return parar_ || !fila_.empty(); });
                if (parar_)
                    break;
                job = std::move(fila_.front());
                fila_.pop_front();
            }
            // The job runs outside the lock, so enviar and enfileirar can keep queueing while a
            // print is under way.
            job(&engine);
        }
        std::deque<Job> restantes;
        {
            std::lock_guard lock(mutex_);
            restantes.swap(fila_);
            engine_ = nullptr;
        }
        for (Job& job : restantes)
            job(nullptr);
    });
    iniciado.wait();
}

ExecutorImpressao::~ExecutorImpressao()
{
    {
        std::lock_guard lock(mutex_);
        parar_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void ExecutorImpressao::enfileirar(Job job)
{
    {
        std::lock_guard lock(mutex_);
        if (!parar_) {
            fila_.push_back(std::move(job));
            // A moved-from std::function is left unspecified; nulling it lets the check below tell
            // a queued job from a refused one.
            job = nullptr;
        }
    }
    // A refused job runs at once with a null engine on the caller's thread, so its promise gets
    // the shutdown error.
    if (job)
        job(nullptr);
    else
        cv_.notify_one();
}

std::future<ResultadoImpressao> ExecutorImpressao::enviar(PedidoImpressao pedido)
{
    return executar([pedido = std::move(pedido)](ImpressaoDocumento& engine) {
        return engine.ImprimirDocumento(pedido);
    });
}

ResultadoImpressao ExecutorImpressao::ImprimirDocumento(const PedidoImpressao& pedido)
{
    // On the executor thread, waiting on its own future would never finish, because only this
    // thread advances the queue.
    if (naThreadDoExecutor()) {
        std::unique_lock lock(mutex_);
        ImpressaoDocumento* engine = engine_;
        lock.unlock();
        return engine->ImprimirDocumento(pedido);
    }
    return enviar(pedido).get();
}

} // namespace zk::autoprint

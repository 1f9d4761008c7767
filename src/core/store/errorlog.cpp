/*
 * Turns caught failures into rows of the erro table without making the caller wait. registrar
 * takes a context snapshot from the provider, stamps the time and appends to a bounded queue under
 * State::mutex. The first record that finds no writer running starts one background thread. That
 * thread drains the queue, builds each record with MontarRegistroErro and inserts it with
 * GravarRegistroErro under writeMutex. The writer holds its own shared_ptr to State, so it can
 * outlive the ErrorLog; detach clears db so later records are dropped.
 */
#include "core/store/errorlog.h"

#include "core/base/clock.h"
#include "core/base/datefmt.h"
#include "core/base/device.h"
#include "core/base/mythread.h"
#include "core/store/database.h"
#include "core/store/statement.h"
#include "core/store/storeddates.h"

#include <QDebug>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace zk {

namespace {

// An error storm (a failing timer) must not grow the queue without bound.
constexpr size_t kMaxQueued = 1000;
constexpr int kShutdownWaitMs = 3000;

// The device token, read (or made) once, off the caller's thread.
QString deviceToken()
{
    // The first caller reads the token while other callers wait on the mutex. An empty or failed
    // read is retried on the next call; a non-empty token is kept for the rest of the program.
    static std::mutex mutex;
    static QString token;
    std::lock_guard lock(mutex);
    if (token.isEmpty()) {
        try {
            token = ObterTokenDispositivo();
        } catch (...) {
            // Tried again with the next record.
        }
    }
    return token;
}

} // namespace

Json MontarRegistroErro(const ErrorContext& c, const QString& erro, const QString& tipoExcessao,
                        const QString& funcao, const QDateTime& quando)
{
    Json j = Json::object();
    j["versao"] = c.versao.toStdString();
    j["empresa_idpk"] = c.empresaIdpk.toStdString();
    j["empresa_nome"] = c.empresaNome.toStdString();
    j["usuario_idpk"] = c.usuarioIdpk.toStdString();
    j["device_token"] = c.deviceToken.toStdString();
    j["funcao"] = funcao.toStdString();
    j["tipo_excessao"] = tipoExcessao.toStdString();
    j["erro"] = erro.toStdString();
    j["data_hora"] = DateFmt::tela(quando).toStdString();
    return j;
}

void GravarRegistroErro(Database& db, const Json& registro, const QDateTime& quando)
{
    // Key and row in one statement: two records can never take the same key.
    static const char* const kInsert =
        "INSERT INTO erro (sincronizacao, err_idpk, err_origem, err_conteudo, err_ultima_alteracao) "
        "SELECT :sincronizacao, CASE WHEN MIN(err_idpk) IS NULL OR MIN(err_idpk) >= 0 THEN -1 "
        "ELSE MIN(err_idpk) - 1 END, :err_origem, :err_conteudo, :err_ultima_alteracao FROM erro";
    // Example: with keys -1 and -3 present, MIN is -3 and the new row gets -4. An empty table, or
    // one whose keys are all 0 or above, gives -1.
    Statement st(db, std::string_view(kInsert));
    st.bind(QStringLiteral(":sincronizacao"), 1);
    st.bind(QStringLiteral(":err_origem"), 99);
    const std::string text = JsonParaTextoAscii(registro);
    st.bindText(st.parameterIndex(QStringLiteral("err_conteudo")), std::string_view(text));
    st.bind(QStringLiteral(":err_ultima_alteracao"), storedDateTimeText(quando));
    st.execute();
}

int PurgarErrosAntigos(Database& db)
{
    const QDate hoje = Clock::today();
    // A row stamped earlier today is not before today's date, so only rows from earlier days and
    // rows with sincronizacao 0 are deleted.
    return db.execute(
        QStringLiteral("delete from erro where sincronizacao = 0 or err_ultima_alteracao < :hoje"),
        {{QStringLiteral(":hoje"), storedDateText(hoje)}});
}

struct ErrorLog::State
{
    struct Pending
    {
        ErrorContext context;
        QString erro, tipoExcessao, funcao;
        QDateTime quando;
    };

    std::mutex mutex;
    std::condition_variable idle;
    std::deque<Pending> queue;
    bool writerRunning = false;
    ErrorContextProvider provider;

    // Held while one record is written; the owner clears db under it.
    std::mutex writeMutex;
    Database* db = nullptr;

    // Takes one record at a time under mutex and writes it outside that lock, so registrar never
    // waits on the database. Clearing writerRunning and waking aguardar happen in the same locked
    // step as the empty check. A record queued just after that therefore starts a new writer
    // instead of being stranded.
    void drain()
    {
        for (;;) {
            Pending next;
            {
                std::lock_guard lock(mutex);
                if (queue.empty()) {
                    writerRunning = false;
                    idle.notify_all();
                    return;
                }
                next = std::move(queue.front());
                queue.pop_front();
            }
            try {
                // The device token is read here, on the writer thread, so a slow read stays off
                // the caller's thread.
                if (next.context.deviceToken.isEmpty())
                    next.context.deviceToken = deviceToken();
                const Json registro =
                    MontarRegistroErro(next.context, next.erro, next.tipoExcessao, next.funcao, next.quando);
                // writeMutex is held across both the db check and the insert, so detach cannot
                // clear db in the middle of a write. With db null, the record is dropped.
                std::lock_guard write(writeMutex);
                if (db)
                    GravarRegistroErro(*db, registro, next.quando);
            } catch (const std::exception& e) {
                // Never back into the error log: that would loop.
                qWarning().noquote() << "Error record lost:" << e.what();
            } catch (...) {
            }
        }
    }
};

ErrorLog::ErrorLog(Database& db) : state_(std::make_shared<State>())
{
    state_->db = &db;
}

ErrorLog::~ErrorLog()
{
    detach();
}

void ErrorLog::detach() noexcept
{
    // Records still queued after the bounded wait are dropped. Clearing db under writeMutex means
    // a writer that is still running afterwards writes nothing.
    try {
        aguardar(kShutdownWaitMs);
        {
            std::lock_guard lock(state_->mutex);
            state_->queue.clear();
        }
        std::lock_guard write(state_->writeMutex);
        state_->db = nullptr;
    } catch (...) {
    }
}

void ErrorLog::setContextProvider(ErrorContextProvider provider)
{
    std::lock_guard lock(state_->mutex);
    state_->provider = std::move(provider);
}

void ErrorLog::registrar(const QString& erro, const QString& tipoExcessao, const QString& funcao) noexcept
{
    bool start = false;
    try {
        ErrorContextProvider provider;
        {
            std::lock_guard lock(state_->mutex);
            provider = state_->provider;
        }
        ErrorContext context;
        // The provider is called outside the lock, so a slow provider never blocks other
        // recorders. If it throws, the context is empty, and it still gets the program's version
        // below.
        if (provider) {
            try {
                context = provider();
            } catch (...) {
                context = {};
            }
        }
        if (context.versao.isEmpty())
            context.versao = textoVersaoAplicativo();
        const QDateTime quando = Clock::now();
        State::Pending pending{std::move(context), erro, tipoExcessao, funcao, quando};
        {
            std::lock_guard lock(state_->mutex);
            // At kMaxQueued records the new one is dropped and no writer is started.
            if (state_->queue.size() >= kMaxQueued)
                return;
            state_->queue.push_back(std::move(pending));
            if (!state_->writerRunning) {
                state_->writerRunning = true;
                start = true;
            }
        }
        if (start) {
            std::shared_ptr<State> state = state_;
            TMyThread::Anonymous([state] { state->drain(); });
        }
    } catch (...) {
        // Logging must never take the caller down. A writer that could not
        // start leaves the queue to the next record's writer.
        if (start) {
            std::lock_guard lock(state_->mutex);
            state_->writerRunning = false;
        }
    }
}

bool ErrorLog::aguardar(int timeoutMs)
{
    std::unique_lock lock(state_->mutex);
    // The predicate is checked again under the mutex, so spurious wakeups do not end the wait
    // early. True only when no writer is running and the queue is empty.
    return state_->idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return !state_->writerRunning && state_->queue.empty(); });
}

} // namespace zk

#pragma once
// The error log: every failure a handler catches becomes one row of the table
// erro, holding a JSON record with the device, company and user it happened
// under, to be uploaded later.
//
// Recording never throws and never waits for the database: the call takes a
// snapshot of its context, queues the record and returns. One background
// writer drains the queue, allocating the next negative key and inserting the
// row in a single statement, so records made at the same moment never collide
// on a key. A record that cannot be written is dropped without a message.
#include "core/base/device.h" // textoVersaoAplicativo, the record's version
#include "core/base/json.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

namespace zk {

class Database;

// What a record says about where it happened, taken when the failure is
// recorded. The session layer (signed-in user, open company) installs a
// provider; it must be callable from any thread. An empty version gets the
// program's, an empty device token the device's (read by the writer).
struct ErrorContext
{
    QString versao; // "Versão (1000)"
    QString empresaIdpk;
    QString empresaNome;
    QString usuarioIdpk;
    QString deviceToken;
};
using ErrorContextProvider = std::function<ErrorContext()>;

// The JSON record, members in their fixed order, every value a string;
// data_hora is "DD/MM/YYYY HH:MM:SS".
Json MontarRegistroErro(const ErrorContext& context, const QString& erro, const QString& tipoExcessao,
                        const QString& funcao, const QDateTime& quando);

// Inserts one row (sincronizacao 1, the next negative key, origem 99, the
// record as ASCII JSON, the time). Throws DatabaseError.
void GravarRegistroErro(Database& db, const Json& registro, const QDateTime& quando);

// Before an upload: deletes the rows already sent and every row written
// before the clock's today. Returns the number of rows deleted. Throws
// DatabaseError.
int PurgarErrosAntigos(Database& db);

class ErrorLog
{
public:
    explicit ErrorLog(Database& db);
    // Waits a bounded time for queued records, then drops what is left.
    ~ErrorLog();
    // The same as the destructor, for an owner whose connection goes before
    // this object: afterwards records are dropped, never written.
    void detach() noexcept;
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    // Empty: only the version and the device token are filled.
    void setContextProvider(ErrorContextProvider provider);

    // Queues one record, stamped with Clock::now(), and returns at once.
    // Never throws.
    void registrar(const QString& erro, const QString& tipoExcessao, const QString& funcao) noexcept;

    // Waits until every queued record has been written or dropped; false on
    // time-out.
    bool aguardar(int timeoutMs);

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace zk

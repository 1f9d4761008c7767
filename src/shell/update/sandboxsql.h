#pragma once
// The fence around the database update scripts the service sends.
//
// While a SandboxSql lives on a connection (the caller holds the connection's
// lock for that whole time), statements run between liberar() and fechar()
// are checked by an SQLite authorizer that refuses ATTACH and DETACH (and so
// VACUUM INTO, which attaches its target), transaction control (BEGIN,
// COMMIT, ROLLBACK, SAVEPOINT: the script runs inside the caller's
// transaction), load_extension(), and every pragma outside a short list of
// read-only schema questions plus user_version. Defensive mode is on and
// trusted_schema off. The connection's earlier settings come back on
// destruction. Statements of the caller itself (its savepoints) run outside
// the liberar()/fechar() window and are not checked.
#include <QString>

struct sqlite3;

namespace zk::update {

class SandboxSql
{
public:
    explicit SandboxSql(sqlite3* db);
    ~SandboxSql();
    SandboxSql(const SandboxSql&) = delete;
    SandboxSql& operator=(const SandboxSql&) = delete;

    // Statements prepared from now on are the script's: checked.
    void liberar()
    {
        recusa_.clear();
        scriptAtivo_ = true;
    }
    // Back to the caller's own statements.
    void fechar() { scriptAtivo_ = false; }

    // What the authorizer refused in the statement since liberar() (empty when nothing).
    const QString& recusa() const { return recusa_; }

    // The pragmas a script may run.
    static bool pragmaPermitido(const QString& nome);

private:
    static int autorizar(void* self, int action, const char* a, const char* b, const char* c, const char* d);

    sqlite3* db_;
    bool scriptAtivo_ = false;
    int defensiveAntes_ = 0;
    int trustedSchemaAntes_ = 1;
    QString recusa_;
};

} // namespace zk::update

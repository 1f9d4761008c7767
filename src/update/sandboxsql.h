#pragma once
// The fence around the database update scripts the service sends.
//
// While a SandboxSql lives on a connection (the caller holds the connection's
// lock for that whole time), statements run while a Janela from liberar()
// lives are the script's and are checked by an SQLite authorizer. It refuses
// ATTACH and DETACH (and so VACUUM INTO, which attaches its target),
// transaction control (BEGIN, COMMIT, ROLLBACK, SAVEPOINT: the script runs
// inside the caller's transaction), creating or dropping virtual tables
// (their modules reach native code with what the script passes them), every
// pragma outside a short list of read-only schema questions plus
// user_version, every function outside an allow-list of pure ones (so
// load_extension(), fts3_tokenizer() and whatever a later SQLite adds stay
// out), creating triggers and views (they would run later in the program's
// own statements, outside the fence), writing versao_app, the program's
// record of which scripts ran, or indexing it (an index is evaluated by the
// program's own version write), and writing or dropping SQLite's own tables
// (sqlite_sequence, sqlite_stat1...; the schema itself SQLite keeps
// read-only). What SQLite writes there itself for a statement that changes
// the schema (a dropped table's counter, ANALYZE's statistics) stays allowed:
// the authorizer is asked about it after the change itself, where a
// statement's own write comes first. ANALYZE of one table or index, once
// statistics exist, clears its old ones before it says what it analyzes and
// is refused with the writes; ANALYZE of the whole file is not.
//
// For the SandboxSql's whole life the connection is also switched to the
// script's settings: defensive mode on, trusted_schema, writable_schema,
// extension loading and the FTS3 tokenizer hatch off, no attached databases,
// and the file's growth bounded by Limites::crescimentoMaximo (SQLITE_FULL
// past it). The length limits stay the program's own: a value a script
// stores (or an index it builds) is computed as the program's own statements
// compute it later. Memory is bounded instead: SQLite's hard heap limit,
// which is process-wide, is set to what SQLite holds when the SandboxSql is
// made plus Limites::memoriaMaxima (SQLITE_NOMEM past it). The temporary
// database is kept in memory (temp_store), so a script's temporary tables,
// sorts and materialized subqueries are under that bound too and never reach
// the disk. A progress handler stops the script's statements once
// Limites::tempo has passed since the SandboxSql was made.
//
// Make it outside a transaction (the temporary storage cannot change inside
// one; the constructor throws DatabaseError then) and begin the script's
// transaction after it. On destruction, once that transaction has ended, the
// connection's earlier settings and limits come back, and changing the
// temporary storage back drops whatever the script left in the temporary
// schema (an AUTOINCREMENT table's sqlite_sequence too), so the program's
// own work is as it was. Statements of the caller itself (its savepoints, its
// look at the schema) run outside a Janela and are neither checked nor
// stopped.
#include <QString>
#include <QtGlobal>
#include <chrono>

struct sqlite3;

namespace zk::update {

class SandboxSql
{
public:
    struct Limites
    {
        // For all the statements of one script together (steady time, not the
        // program's clock: a test's fixed moment must not stop it or keep it going).
        std::chrono::milliseconds tempo{std::chrono::seconds(60)};
        // How much more memory SQLite may hold while the script runs, in bytes
        // (the whole process's SQLite: the bound is SQLite's hard heap limit).
        qint64 memoriaMaxima = qint64(256) * 1024 * 1024;
        // How much the database file may grow while the script runs, in bytes.
        qint64 crescimentoMaximo = qint64(512) * 1024 * 1024;
    };

    SandboxSql(sqlite3* db, Limites limites);
    ~SandboxSql();
    SandboxSql(const SandboxSql&) = delete;
    SandboxSql& operator=(const SandboxSql&) = delete;

    // While it lives, statements are the script's. Destroy it before undoing
    // the script's statement, or the fence refuses the undo itself.
    class Janela
    {
    public:
        explicit Janela(SandboxSql& sandbox) : sandbox_(sandbox)
        {
            sandbox_.recusa_.clear();
            sandbox_.mudaEsquema_ = false;
            sandbox_.scriptAtivo_ = true;
        }
        ~Janela() { sandbox_.scriptAtivo_ = false; }
        Janela(const Janela&) = delete;
        Janela& operator=(const Janela&) = delete;

    private:
        SandboxSql& sandbox_;
    };
    [[nodiscard]] Janela liberar() { return Janela(*this); }

    // What the authorizer refused in the last script statement (empty when nothing).
    const QString& recusa() const { return recusa_; }
    // True once the script ran out of its time.
    bool tempoEsgotado() const { return tempoEsgotado_; }
    // True when the disk that holds the database has almost no room left: an
    // SQLITE_FULL then came from the disk, not from the growth bound (which
    // leaves the disk's free space alone).
    bool discoCheio() const;

    // The pragmas a script may run.
    static bool pragmaPermitido(const QString& nome);
    // The functions a script may call.
    static bool funcaoPermitida(const QString& nome);

private:
    static int autorizar(void* self, int action, const char* a, const char* b, const char* c, const char* d);
    static int progresso(void* self);

    struct Ajuste
    {
        int opcao;
        int valor;
        int antes = 0;
    };
    sqlite3* db_;
    std::chrono::steady_clock::time_point prazo_;
    bool scriptAtivo_ = false;
    // The statement of the Janela has changed the schema (see autorizar).
    bool mudaEsquema_ = false;
    bool tempoEsgotado_ = false;
    QString recusa_;
    Ajuste ajustes_[5];
    int anexadosAntes_ = 0;
    qint64 maximoPaginasAntes_ = 0;
    int armazenamentoTemporarioAntes_ = 0;
    qint64 heapRigidoAntes_ = 0;
    qint64 heapBrandoAntes_ = 0;
};

} // namespace zk::update

#pragma once
// The database update scripts of this program: fetched from the service,
// stored as files beside the program, run at the first start of a new
// version, and the two markers that ask for a rebuild or a reset.
//
// Files, in the folder "sql" under the data root:
// - "sql_<V>.sql": the statements of the entry for program version V, one
//   per line, each written as a JSON string (so a statement that spans
//   several lines stays one statement). The name is made from the integer V.
// - "sql_<V>.sql.iniciado": a script that is running. The file takes this
//   name before its first statement runs and loses it when the script is
//   done, so a script that brought the program down is found at the next
//   start instead of being run again (one whose commit had moved versao_bd
//   to V ran: its file is only deleted then).
// - "sql_<V>.sql.recusado": a script set aside, never run again: it was found
//   started at a start, it ran out of its time or its memory, made a value
//   over the length limit, grew the file past its bound, ended its own
//   transaction (an OR ROLLBACK conflict), left in the schema what the
//   program would evaluate later (esquemascript.h), or its commit failed on
//   what it left (a deferred foreign key); its whole file is then undone. The
//   same script stored again for V is not kept (a different one is).
// - "atualizacao_<P>.concluida": the update of program version P was fetched
//   and acted on at an earlier start, and only scripts kept in the folder
//   hold versao_bd back (written by RegistrarVersaoBd, removed once it
//   records a version). Only a regular file of that name counts.
// - "sql_<V>.sql.disco_cheio": a count of full disks an earlier release kept
//   beside a script; it counts for nothing now and is deleted.
// - "refazer_bd.txt", "resetar.txt": empty markers.
//
// Rules:
// - Only entries with R < V <= the program's version are stored (R: versao_bd
//   of versao_app); the service may already list the next release, whose
//   scripts must wait for it. An entry asking for a rebuild or a reset
//   stores only its marker (the rebuild makes the new schema from scratch).
// - An answer reads when it is a 2xx JSON object whose "registros"[0] holds
//   the "sii_json_apoio" array (empty when there is no script). Anything
//   else (no answer, a time-out, 401, 500, a cut or unreadable body) stores
//   nothing, and the start-up must not record the update as done: the
//   release's scripts are fetched again at the next start with the Internet.
// - Scripts run in ascending V, files of later versions stay for later. Each
//   file runs on the main connection in one transaction with a savepoint per
//   statement: a failing statement is logged ("ExecutarSqlAtualizacao1") and
//   undone, the others stay; versao_bd becomes V in the same commit, so a
//   script that ran never runs again, and the file is then deleted. A stored
//   file of a V not above versao_bd is deleted unrun.
// - A failure of the file that is not the script's (unreadable, the database
//   busy or failing, the disk full) is logged ("ExecutarSqlAtualizacao2")
//   with a toast that says which script waits and why, and the file is kept
//   for the next start. Nothing then moves versao_bd past it: the later
//   scripts wait behind it, and the start-up's record (RegistrarVersaoBd)
//   leaves versao_bd alone, so it runs first at the next start, which needs
//   no Internet for it (AtualizacaoConcluida). A failure after the commit
//   (the file's delete) is logged as such; the script is not run again.
// - Every script gives the disk back what its writes took: the write-ahead
//   log is emptied before each script and truncated after each one, whether
//   it committed, failed, was kept or was set aside (it keeps its size until
//   the connection closes otherwise). The truncation never waits: while
//   another connection reads, the log stays as it is until a later one.
// - A full disk is never the script's fault, however often it meets one: the
//   script is kept (never set aside, versao_bd not past it, the later ones
//   behind it) until a start has the room, and each start says so.
// - Statements run inside SandboxSql (no ATTACH, no DETACH, no extensions,
//   no virtual tables, no triggers, no views, no writes to versao_app nor
//   indexes on it, few pragmas, allowed functions only, bounded time, memory
//   and growth, temporary tables in memory and dropped after the script)
//   and only when the folder can be trusted (pastasegura.h). Setting a
//   script aside is logged ("ExecutarSqlAtualizacao2") with the toast.
// - Every operation takes mutexScriptsAtualizacao(), so the update check and
//   the start-up sequence never interleave their writes and runs; the start-up
//   sequence may hold it across several of them (it is recursive). Files are
//   written in one step (a reader never sees half a file).
#include "core/base/json.h"
#include "update/sandboxsql.h"

#include <QString>
#include <functional>
#include <mutex>
#include <optional>

namespace zk {
class Database;
class Transaction;
} // namespace zk

namespace zk::update {

// The one lock of the script and marker files, process-wide.
std::recursive_mutex& mutexScriptsAtualizacao();

struct OpcoesScripts
{
    QString pastaSql;       // with no trailing "/"; the data root + "sql" when empty
    int versaoPrograma = 0; // ObterVersaoAplicativo() when 0
    SandboxSql::Limites limites;
};

class TScriptsAtualizacao
{
public:
    // The service's answer to the update-script query (GetSqlAtualizacao):
    // nothing when it did not come.
    using FonteSql = std::function<std::optional<Json>()>;

    TScriptsAtualizacao(Database& conexao, FonteSql fonte, OpcoesScripts opcoes = {});

    // Fetches the script entries and stores scripts and markers. False when
    // no answer that reads came (none, or not the script list): nothing is
    // stored then, and the update is not to be recorded as done.
    bool BaixarSqlAtualizacao();
    // Runs the stored scripts that are due (see the rules above).
    void ExecutarSqlAtualizacao();
    // The start-up's record that the scripts were acted on: versao_bd :=
    // versaoBd, unless a script due now is still in the folder (kept for the
    // next start), where versao_bd stays as the scripts that ran left it so
    // that the kept one runs first at the next start, and the update is
    // recorded as done (AtualizacaoConcluida). A database without the row
    // (new, rebuilt or reset: its schema is this version's) records it
    // whatever waits.
    void RegistrarVersaoBd(const QString& versaoBd);
    // True when this program's update was fetched and acted on at an earlier
    // start and only scripts kept in the folder hold versao_bd back: running
    // them (ExecutarSqlAtualizacao) and RegistrarVersaoBd complete it, so a
    // start without Internet can.
    bool AtualizacaoConcluida();
    // "resetar" when its marker exists, else "refazer_bd" when that one does,
    // else empty.
    QString LerMarcadorAtualizacao();
    // Deletes each marker that exists.
    void RemoverMarcadoresAtualizacao();

    const QString& pastaSql() const { return pastaSql_; }
    int versaoPrograma() const { return versaoPrograma_; }

    static constexpr const char* kRefazerBd = "refazer_bd.txt";
    static constexpr const char* kResetar = "resetar.txt";
    static constexpr const char* kIniciado = ".iniciado";
    static constexpr const char* kRecusado = ".recusado";
    // The full-disk count of an earlier release, deleted where found.
    static constexpr const char* kContagemDiscoCheio = ".disco_cheio";

private:
    int versaoBanco();
    void guardarEntrada(const Json& entrada, int versao);
    void executarArquivo(const QString& caminho, int versao);
    QString executarTransacao(const QStringList& linhas, int versao);
    QString executarInstrucoes(SandboxSql& sandbox, const QStringList& linhas);
    void truncarLog();
    void removerContagensDiscoCheio();
    QString arquivoConcluida() const;
    QString confirmar(Transaction& arquivo, const SandboxSql& sandbox);
    bool aindaPendente(int versao, const QString& caminho);
    // The first script due now that is still in the folder.
    std::optional<int> primeiroPendente();
    void separarIniciados();
    void separar(const QString& origem, const QString& caminho, const QString& motivo);

    Database& conexao_;
    FonteSql fonte_;
    QString pastaSql_;
    int versaoPrograma_;
    SandboxSql::Limites limites_;
};

} // namespace zk::update

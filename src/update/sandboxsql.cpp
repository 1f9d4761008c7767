#include "update/sandboxsql.h"

#include "core/store/databaseerror.h"

#include <QByteArray>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <sqlite3.h>

namespace zk::update {
namespace {

// Virtual machine steps between two looks at the time.
constexpr int kPassosEntreVerificacoes = 1000;

// Below this much free space the disk counts as full: SQLite could not go on
// writing its log, whatever bound a script was given.
constexpr qint64 kEspacoLivreMinimo = 1024 * 1024;

// PRAGMA temp_store's values.
constexpr int kTemporarioEmArquivo = 1;
constexpr int kTemporarioEmMemoria = 2;

bool naLista(const QString& nome, std::initializer_list<const char*> lista)
{
    const QString lower = nome.toLower();
    for (const char* item : lista)
        if (lower == QLatin1String(item))
            return true;
    return false;
}

// The program's own record of which scripts ran: a script that wrote it
// could make itself run at every start, or make later scripts never run.
bool tabelaDoPrograma(const char* nome)
{
    return nome && naLista(QString::fromUtf8(nome), {"versao_app"});
}

// SQLite's own tables other than the schema (which SQLite keeps read-only
// itself): the AUTOINCREMENT counters of sqlite_sequence (one at its end and
// no row enters the print queue again; one emptied and a deleted key is
// given out again) and the planner's statistics of sqlite_stat1 to 4.
bool tabelaDoSqlite(const char* nome)
{
    if (!nome)
        return false;
    const QString tabela = QString::fromUtf8(nome);
    return tabela.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) &&
           !naLista(tabela, {"sqlite_master", "sqlite_temp_master", "sqlite_schema", "sqlite_temp_schema"});
}

// The authorizer's actions that change the schema: SQLite's own bookkeeping
// for them (a dropped table's counter and statistics, a renamed table's
// counter, ANALYZE's tables) comes after them in the same statement.
bool acaoDeEsquema(int action)
{
    switch (action) {
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_ALTER_TABLE:
    case SQLITE_ANALYZE:
        return true;
    default:
        return false;
    }
}

// One number a pragma answers, or fallback when it cannot be read.
qint64 lerPragma(sqlite3* db, const char* pragma, qint64 fallback)
{
    sqlite3_stmt* st = nullptr;
    qint64 valor = fallback;
    if (sqlite3_prepare_v2(db, pragma, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        valor = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return valor;
}

void definirMaximoPaginas(sqlite3* db, qint64 paginas)
{
    const QByteArray pragma = "PRAGMA max_page_count = " + QByteArray::number(paginas);
    lerPragma(db, pragma.constData(), 0);
}

bool definirArmazenamentoTemporario(sqlite3* db, int valor)
{
    const QByteArray pragma = "PRAGMA temp_store = " + QByteArray::number(valor);
    return sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

SandboxSql::SandboxSql(sqlite3* db, Limites limites)
    : db_(db), prazo_(std::chrono::steady_clock::now() + limites.tempo),
      ajustes_{
          {SQLITE_DBCONFIG_DEFENSIVE, 1},
          {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
          {SQLITE_DBCONFIG_WRITABLE_SCHEMA, 0},
          {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0},
          // Debian's SQLite turns the two-argument fts3_tokenizer() on: with it a
          // statement hands SQLite a function pointer of its choosing.
          {SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0},
      }
{
    // First, as the one step that can fail: nothing else is changed yet.
    armazenamentoTemporarioAntes_ = static_cast<int>(lerPragma(db_, "PRAGMA temp_store", 0));
    if (!definirArmazenamentoTemporario(db_, kTemporarioEmMemoria))
        throw DatabaseError(QStringLiteral("The temporary storage cannot be set for a script: %1")
                                .arg(QString::fromUtf8(sqlite3_errmsg(db_))),
                            sqlite3_errcode(db_));
    for (Ajuste& a : ajustes_) {
        sqlite3_db_config(db_, a.opcao, -1, &a.antes);
        sqlite3_db_config(db_, a.opcao, a.valor, nullptr);
    }
    anexadosAntes_ = sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 0);
    // The file may grow by crescimentoMaximo while the script runs: past it
    // SQLite answers SQLITE_FULL instead of filling the disk.
    maximoPaginasAntes_ = lerPragma(db_, "PRAGMA max_page_count", 0);
    const qint64 tamanhoPagina = std::max<qint64>(lerPragma(db_, "PRAGMA page_size", 4096), 512);
    if (maximoPaginasAntes_ > 0)
        definirMaximoPaginas(db_, lerPragma(db_, "PRAGMA page_count", 0) +
                                      std::max<qint64>(limites.crescimentoMaximo / tamanhoPagina, 1));
    // Setting the hard limit lowers the soft one to it as well, so SQLite
    // first gives back its caches' clean pages before it refuses memory.
    heapRigidoAntes_ = sqlite3_hard_heap_limit64(-1);
    heapBrandoAntes_ = sqlite3_soft_heap_limit64(-1);
    qint64 heap = sqlite3_memory_used() + std::max<qint64>(limites.memoriaMaxima, 1);
    if (heapRigidoAntes_ > 0)
        heap = std::min(heap, heapRigidoAntes_);
    sqlite3_hard_heap_limit64(heap);
    sqlite3_progress_handler(db_, kPassosEntreVerificacoes, &SandboxSql::progresso, this);
    sqlite3_set_authorizer(db_, &SandboxSql::autorizar, this);
}

SandboxSql::~SandboxSql()
{
    sqlite3_set_authorizer(db_, nullptr, nullptr);
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    sqlite3_hard_heap_limit64(heapRigidoAntes_);
    sqlite3_soft_heap_limit64(heapBrandoAntes_);
    if (maximoPaginasAntes_ > 0)
        definirMaximoPaginas(db_, maximoPaginasAntes_);
    sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, anexadosAntes_);
    for (const Ajuste& a : ajustes_)
        sqlite3_db_config(db_, a.opcao, a.antes, nullptr);
    // Changing the temporary storage drops the temporary schema with all the
    // script left in it; back to memory goes through the file setting.
    if (armazenamentoTemporarioAntes_ == kTemporarioEmMemoria)
        definirArmazenamentoTemporario(db_, kTemporarioEmArquivo);
    definirArmazenamentoTemporario(db_, armazenamentoTemporarioAntes_);
}

bool SandboxSql::discoCheio() const
{
    const char* arquivo = sqlite3_db_filename(db_, "main");
    if (!arquivo || !*arquivo)
        return false;
    const QStorageInfo disco(QFileInfo(QString::fromUtf8(arquivo)).absolutePath());
    return disco.isValid() && disco.bytesAvailable() < kEspacoLivreMinimo;
}

bool SandboxSql::pragmaPermitido(const QString& nome)
{
    return naLista(nome, {
                             "table_info",
                             "table_xinfo",
                             "index_list",
                             "index_info",
                             "index_xinfo",
                             "foreign_key_list",
                             "foreign_key_check",
                             "integrity_check",
                             "quick_check",
                             "user_version",
                         });
}

bool SandboxSql::funcaoPermitida(const QString& nome)
{
    // Pure functions a migration may use. randomblob() and zeroblob() stay
    // (lower(hex(randomblob(16))) is the usual way to make an id): the memory
    // and growth bounds bound what they make.
    return naLista(nome, {
                             // core
                             "abs",
                             "char",
                             "coalesce",
                             "concat",
                             "concat_ws",
                             "format",
                             "glob",
                             "hex",
                             "ifnull",
                             "iif",
                             "instr",
                             "length",
                             "like",
                             "likelihood",
                             "likely",
                             "lower",
                             "ltrim",
                             "max",
                             "min",
                             "nullif",
                             "octet_length",
                             "printf",
                             "quote",
                             "random",
                             "randomblob",
                             "replace",
                             "round",
                             "rtrim",
                             "sign",
                             "soundex",
                             "substr",
                             "substring",
                             "trim",
                             "typeof",
                             "unhex",
                             "unicode",
                             "unlikely",
                             "upper",
                             "zeroblob",
                             "changes",
                             "last_insert_rowid",
                             "total_changes",
                             // dates
                             "date",
                             "time",
                             "datetime",
                             "julianday",
                             "unixepoch",
                             "strftime",
                             "timediff",
                             "current_date",
                             "current_time",
                             "current_timestamp",
                             // json
                             "json",
                             "json_array",
                             "json_array_length",
                             "json_extract",
                             "json_insert",
                             "json_object",
                             "json_patch",
                             "json_quote",
                             "json_remove",
                             "json_replace",
                             "json_set",
                             "json_type",
                             "json_valid",
                             "json_group_array",
                             "json_group_object",
                             "->",
                             "->>",
                             // math
                             "acos",
                             "acosh",
                             "asin",
                             "asinh",
                             "atan",
                             "atan2",
                             "atanh",
                             "ceil",
                             "ceiling",
                             "cos",
                             "cosh",
                             "degrees",
                             "exp",
                             "floor",
                             "ln",
                             "log",
                             "log10",
                             "log2",
                             "mod",
                             "pi",
                             "pow",
                             "power",
                             "radians",
                             "sin",
                             "sinh",
                             "sqrt",
                             "tan",
                             "tanh",
                             "trunc",
                             // aggregates and windows
                             "avg",
                             "count",
                             "group_concat",
                             "string_agg",
                             "sum",
                             "total",
                             "row_number",
                             "rank",
                             "dense_rank",
                             "percent_rank",
                             "cume_dist",
                             "ntile",
                             "lag",
                             "lead",
                             "first_value",
                             "last_value",
                             "nth_value",
                             // What ALTER TABLE calls on its own; ordinary SQL cannot call these.
                             "sqlite_rename_column",
                             "sqlite_rename_table",
                             "sqlite_rename_test",
                             "sqlite_rename_quotefix",
                             "sqlite_drop_column",
                         });
}

int SandboxSql::progresso(void* self)
{
    auto* sandbox = static_cast<SandboxSql*>(self);
    if (!sandbox->scriptAtivo_)
        return 0;
    if (std::chrono::steady_clock::now() < sandbox->prazo_)
        return 0;
    sandbox->tempoEsgotado_ = true;
    return 1;
}

int SandboxSql::autorizar(void* self, int action, const char* a, const char* b, const char*, const char*)
{
    auto* sandbox = static_cast<SandboxSql*>(self);
    if (!sandbox->scriptAtivo_)
        return SQLITE_OK;
    // A statement's own write reaches the authorizer before anything else of
    // it that changes the schema; SQLite's writes for such a change, after.
    const bool escritaDoSqlite = sandbox->mudaEsquema_;
    if (acaoDeEsquema(action))
        sandbox->mudaEsquema_ = true;
    QString recusa;
    switch (action) {
    case SQLITE_ATTACH:
        recusa = QStringLiteral("ATTACH");
        break;
    case SQLITE_DETACH:
        recusa = QStringLiteral("DETACH");
        break;
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        recusa = QStringLiteral("transaction control");
        break;
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
        recusa = QStringLiteral("virtual table %1").arg(QString::fromUtf8(b ? b : ""));
        break;
    // A trigger or a view runs later, in the program's own statements, where
    // the fence no longer stops it; the program's schema has neither.
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER:
        recusa = QStringLiteral("trigger %1").arg(QString::fromUtf8(a ? a : ""));
        break;
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_TEMP_VIEW:
        recusa = QStringLiteral("view %1").arg(QString::fromUtf8(a ? a : ""));
        break;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (tabelaDoPrograma(a) || (tabelaDoSqlite(a) && !escritaDoSqlite))
            recusa = QStringLiteral("writing %1").arg(QString::fromUtf8(a));
        break;
    // SQLite refuses a statement's own sqlite_ name to a new table, and makes
    // its own (sqlite_sequence, sqlite_stat1) through here.
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_TABLE:
        if (tabelaDoPrograma(a))
            recusa = QStringLiteral("writing %1").arg(QString::fromUtf8(a));
        break;
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
        if (tabelaDoPrograma(a) || tabelaDoSqlite(a))
            recusa = QStringLiteral("writing %1").arg(QString::fromUtf8(a));
        break;
    case SQLITE_ALTER_TABLE:
        if (tabelaDoPrograma(b))
            recusa = QStringLiteral("writing %1").arg(QString::fromUtf8(b));
        break;
    // The program's own version write would evaluate it, at every start.
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TEMP_INDEX:
        if (tabelaDoPrograma(b))
            recusa = QStringLiteral("index on %1").arg(QString::fromUtf8(b));
        break;
    case SQLITE_PRAGMA:
        if (!pragmaPermitido(QString::fromUtf8(a ? a : "")))
            recusa = QStringLiteral("PRAGMA %1").arg(QString::fromUtf8(a ? a : ""));
        break;
    case SQLITE_FUNCTION:
        if (!funcaoPermitida(QString::fromUtf8(b ? b : "")))
            recusa = QStringLiteral("function %1").arg(QString::fromUtf8(b ? b : ""));
        break;
    default:
        break;
    }
    if (recusa.isEmpty())
        return SQLITE_OK;
    sandbox->recusa_ = recusa;
    return SQLITE_DENY;
}

} // namespace zk::update

/*
 * Installs an SQLite authorizer and hardened connection flags for the life of one object. It first
 * reads the connection's defensive and trusted_schema values so the destructor can restore them.
 * The callback gets the object back through its user-data pointer and allows everything unless
 * scriptAtivo_ is set. A refused action leaves a short reason in recusa_ and returns SQLITE_DENY,
 * which makes SQLite fail that statement's preparation.
 */
#include "shell/update/sandboxsql.h"

#include <sqlite3.h>

namespace zk::update {

SandboxSql::SandboxSql(sqlite3* db) : db_(db)
{
    // A value of -1 only queries the flag: the current setting lands in the out pointer, and it
    // must be read before the next two lines overwrite it.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, -1, &defensiveAntes_);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &trustedSchemaAntes_);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Registered after the flags are set, with this object as the user data that autorizar casts
    // back.
    sqlite3_set_authorizer(db_, &SandboxSql::autorizar, this);
}

SandboxSql::~SandboxSql()
{
    // The authorizer is removed before the flags are restored, so nothing reaches a callback whose
    // object is being destroyed.
    sqlite3_set_authorizer(db_, nullptr, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, defensiveAntes_, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, trustedSchemaAntes_, nullptr);
}

bool SandboxSql::pragmaPermitido(const QString& nome)
{
    static const char* const kPermitidos[] = {
        "table_info",       "table_xinfo",       "index_list",      "index_info",  "index_xinfo",
        "foreign_key_list", "foreign_key_check", "integrity_check", "quick_check", "user_version",
    };
    // Lowercasing makes the match case-insensitive against the all-lowercase list, so "Table_Info"
    // is allowed.
    const QString lower = nome.toLower();
    for (const char* p : kPermitidos)
        if (lower == QLatin1String(p))
            return true;
    return false;
}

int SandboxSql::autorizar(void* self, int action, const char* a, const char* b, const char*, const char*)
{
    auto* sandbox = static_cast<SandboxSql*>(self);
    if (!sandbox->scriptAtivo_)
        return SQLITE_OK;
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
    case SQLITE_PRAGMA:
        if (!pragmaPermitido(QString::fromUtf8(a)))
            recusa = QStringLiteral("PRAGMA %1").arg(QString::fromUtf8(a));
        break;
    case SQLITE_FUNCTION:
        if (b && QString::fromUtf8(b).compare(QLatin1String("load_extension"), Qt::CaseInsensitive) == 0)
            recusa = QStringLiteral("load_extension");
        break;
    default:
        break;
    }
    // Every other action, including reads and writes, passes. Each refusal overwrites recusa_, so
    // only the latest reason since liberar() is kept.
    if (recusa.isEmpty())
        return SQLITE_OK;
    sandbox->recusa_ = recusa;
    return SQLITE_DENY;
}

} // namespace zk::update

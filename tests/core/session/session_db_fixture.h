#pragma once
// A real database file with the program's tables in a fresh data root.
#include "core/base/paths.h"
#include "core/store/database.h"
#include "core/store/schema.h"
#include "core/store/statement.h"
#include "core/store/transaction.h"
#include "support/temp_data_root.h"

#include <QFileInfo>
#include <memory>

namespace zk::test {

class SessionDbTest : public TempDataRoot
{
protected:
    void SetUp() override
    {
        TempDataRoot::SetUp();
        Database::Hooks hooks;
        hooks.beforeConnect = [](Database& d) {
            Paths::ensureFolder(QFileInfo(d.path()).absolutePath());
        };
        db = std::make_unique<Database>(path("DatabaseEtiquetas/database.db"), hooks);
        CriarTabelasFaltantes(*db);
    }
    void TearDown() override
    {
        db.reset();
        TempDataRoot::TearDown();
    }

    QVariant scalar(const QString& sql, const Params& params = {}) { return db->scalar(sql, params); }
    // Seeds rows as the synchronization writes mirrored tables: with foreign
    // keys off (empresa refers to a table the schema does not create).
    void exec(const QString& sql, const Params& params = {})
    {
        ForeignKeysOff off(*db);
        db->execute(sql, params);
    }

    std::unique_ptr<Database> db;
};

} // namespace zk::test

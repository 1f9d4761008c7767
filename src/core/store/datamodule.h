#pragma once
// The data module: the main connection to the local database and the
// database services every other part uses (create, clear, rebuild and delete
// the database, the three tables kept across a rebuild, negative local keys,
// the error log).
//
// One instance lives for the whole program. The session layer and the cloud
// hub hold a reference to its main connection (Conexao()) and open their own
// connection on the same file with NovaConexao().
#include "core/store/database.h"
#include "core/store/errorlog.h"
#include "core/store/query.h"

#include <atomic>
#include <memory>

namespace zk {

class TDm
{
public:
    // The database file under the data root: DatabaseEtiquetas/database.db.
    // Installs the error log as the program's error sink and makes the main
    // connection the default of CriarQuery. The connection opens on first use.
    TDm();
    // Removes the error sink (after a bounded wait for queued records).
    ~TDm();
    TDm(const TDm&) = delete;
    TDm& operator=(const TDm&) = delete;

    // The instance alive now, or null.
    static TDm* instance();
    // The folder of the database file under the data root.
    static QString PastaBanco();

    // The main connection. Opening it prepares the file (CreateDB) and
    // creates missing tables (UpdateDB(false)); a damaged file is kept as a
    // copy in "backup" and replaced by a new database (see RecuperarBanco);
    // when no copy can be made it is kept as it is and the open fails.
    Database& Conexao() { return *conexao_; }
    QString CaminhoBanco() const;
    // Another connection on the same file (the hub's): same settings, its own
    // lock; the file is prepared before it opens, the tables are not touched.
    std::unique_ptr<Database> NovaConexao() const;

    // Creates the folder DatabaseEtiquetas and an empty database.db when missing.
    void CreateDB();
    // Creates the missing tables; with true then restores the saved tables.
    void UpdateDB(bool loadTempTable);
    // Empties and drops every table, after saving the three kept tables to
    // the folder "table" when asked. Every connection on the file is closed
    // first; the main connection is left open on a database without tables.
    void ClearDB(bool saveTempTable);
    // Closes every connection on the file and deletes it (with its WAL and
    // shared-memory files); creates the empty folder "backup". A file that
    // cannot be deleted is cleared instead.
    void DeleteDB();
    // Deletes the signed-in users and companies.
    void DatabaseClear();
    // Next negative local key of table: "-1" for an empty table or one whose
    // smallest key is not negative, else one below the smallest; "" when an
    // argument is empty.
    QString MinCode(const QString& column, const QString& table);
    // True when the connectivity probe answers; otherwise, with MostrarAviso,
    // shows "Sem conexão com internet!" first. Never throws.
    bool TemInternet(bool MostrarAviso);

    // The error log (also reached through zk::RegistrarExcecao).
    void RegistrarExcecao(const QString& erro, const QString& tipoExcessao, const QString& funcao) noexcept;
    ErrorLog& LogErros() { return *errorLog_; }
    void setErrorContextProvider(ErrorContextProvider provider);

private:
    void AtivarDesativarConexao(bool ativar);
    void RestaurarTabelaTemporaria(const QString& table, const QString& fileName);
    void SalvarTabelaTemporaria(Database& db, const QString& table, const QString& select, bool keepExisting);
    // Keeps the damaged file as a copy in "backup" so that a new one can take
    // its place; when no copy can be made nothing is touched, the user is told
    // once, and DatabaseError is thrown.
    void RecuperarBanco(const DatabaseError& error);

    QString folder_;
    std::unique_ptr<Database> conexao_;
    std::shared_ptr<ErrorLog> errorLog_;
    bool restoreAfterRepair_ = false;
    std::atomic<bool> toldNoCopy_{false};
};

} // namespace zk

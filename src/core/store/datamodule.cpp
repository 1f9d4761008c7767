#include "core/store/datamodule.h"

#include "core/base/api.h"
#include "core/base/clock.h"
#include "core/base/errorsink.h"
#include "core/base/json.h"
#include "core/base/paths.h"
#include "core/base/screenservices.h"
#include "core/base/textfile.h"
#include "core/store/criarquery.h"
#include "core/store/datasetjson.h"
#include "core/store/schema.h"
#include "core/store/sqltext.h"
#include "core/store/transaction.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSet>
#include <atomic>

namespace zk {

namespace {

std::atomic<TDm*> currentDm{nullptr};

struct SavedTable
{
    const char* table;
    const char* select;
};

// The local tables kept across a rebuild, in the order they are saved and
// restored.
constexpr SavedTable kSavedTables[] = {
    {"config", "select * from config order by codigo"},
    {"usuario_logado", "select * from usuario_logado order by usuario_idpk"},
    {"empresa_impressao", "select * from empresa_impressao"},
};

QString savedTablePath(const QString& table)
{
    return ObterCaminhoSistema() + QStringLiteral("table/") + table + QStringLiteral(".json");
}

void makePrivate(const QString& path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void prepareDatabaseFile(const QString& folder, const QString& file)
{
    if (!Paths::ensureFolder(folder))
        throw DatabaseError(QStringLiteral("Cannot create the folder %1").arg(folder));
    if (!QFile::exists(file)) {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            throw DatabaseError(QStringLiteral("Cannot create %1: %2").arg(file, f.errorString()));
        f.close();
        makePrivate(file);
    }
}

// Puts the database file and its -wal and -shm files aside under copy (the
// same suffixes): each part is moved, or copied when it cannot be moved, and
// the originals of copied parts are removed only once every part is safe. On
// any failure what was moved goes back and what was copied is removed, so the
// damaged file stays where it was, whole. Returns whether the parts are aside.
bool setAside(const QString& file, const QString& copy)
{
    QStringList moved, copied; // suffixes
    const auto undo = [&] {
        for (const QString& suffix : moved)
            QFile::rename(copy + suffix, file + suffix);
        for (const QString& suffix : copied)
            QFile::remove(copy + suffix);
    };
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (!QFile::exists(file + suffix))
            continue;
        if (QFile::rename(file + suffix, copy + suffix)) {
            moved << suffix;
        } else if (QFile::copy(file + suffix, copy + suffix)) {
            copied << suffix;
        } else {
            undo();
            return false;
        }
    }
    for (const QString& suffix : copied)
        QFile::remove(file + suffix);
    return true;
}

// Brings the file up to the schema at every connection: missing tables, and
// the indexes a file made by an earlier version lacks.
void createTablesInOneUnit(Database& db)
{
    // Usually nothing is missing: find that out without taking the write lock.
    QSet<QString> existing;
    for (const QString& name : db.tableNames())
        existing.insert(name.toLower());
    bool missing = !indicesFaltantes(db).isEmpty();
    for (const TableSchema& t : tabelasDoBanco())
        if (!existing.contains(QString::fromLatin1(t.name)))
            missing = true;
    if (!missing)
        return;
    // Two connections opening at once must not both create the same table.
    Transaction tr(db);
    CriarTabelasFaltantes(db);
    tr.commit();
}

} // namespace

TDm::TDm() : folder_(PastaBanco())
{
    Database::Hooks hooks;
    hooks.beforeConnect = [this](Database&) {
        CreateDB();
    };
    hooks.afterConnect = [this](Database&) {
        const bool restore = restoreAfterRepair_;
        restoreAfterRepair_ = false;
        UpdateDB(restore);
    };
    hooks.onBrokenFile = [this](Database&, const DatabaseError& e) {
        RecuperarBanco(e);
    };
    conexao_ = std::make_unique<Database>(folder_ + QStringLiteral("/database.db"), std::move(hooks));
    errorLog_ = std::make_shared<ErrorLog>(*conexao_);
    currentDm = this;
    setDefaultConnection(conexao_.get());
    // The sink may still be running on another thread while this module
    // goes: it holds the log alive, and the log no longer writes once detached.
    std::weak_ptr<ErrorLog> log = errorLog_;
    setErrorSink([log](const QString& message, const QString& className, const QString& label) {
        if (std::shared_ptr<ErrorLog> l = log.lock())
            l->registrar(message, className, label);
    });
}

TDm::~TDm()
{
    setErrorSink({});
    errorLog_->detach();
    if (defaultConnection() == conexao_.get())
        setDefaultConnection(nullptr);
    TDm* self = this;
    currentDm.compare_exchange_strong(self, nullptr);
    conexao_.reset();
    errorLog_.reset();
}

TDm* TDm::instance()
{
    return currentDm.load();
}

QString TDm::PastaBanco()
{
    return ObterCaminhoSistema() + QStringLiteral("DatabaseEtiquetas");
}

QString TDm::CaminhoBanco() const
{
    return folder_ + QStringLiteral("/database.db");
}

std::unique_ptr<Database> TDm::NovaConexao() const
{
    Database::Hooks hooks;
    const QString folder = folder_;
    const QString file = CaminhoBanco();
    hooks.beforeConnect = [folder, file](Database&) {
        prepareDatabaseFile(folder, file);
    };
    hooks.afterConnect = [](Database& db) {
        createTablesInOneUnit(db);
    };
    return std::make_unique<Database>(file, std::move(hooks));
}

void TDm::CreateDB()
{
    prepareDatabaseFile(folder_, CaminhoBanco());
}

void TDm::UpdateDB(bool loadTempTable)
{
    createTablesInOneUnit(*conexao_);
    if (!loadTempTable)
        return;
    for (const SavedTable& t : kSavedTables)
        RestaurarTabelaTemporaria(QString::fromLatin1(t.table), QString::fromLatin1(t.table) + ".json");
}

void TDm::RestaurarTabelaTemporaria(const QString& table, const QString& fileName)
{
    const QString path = ObterCaminhoSistema() + QStringLiteral("table/") + fileName;
    if (!QFile::exists(path))
        return;
    std::optional<Json> doc;
    try {
        doc = tryParseJson(LerArquivoTexto(path));
    } catch (...) {
    }
    const Json* rows = doc ? ObterValorJsonArray(*doc, table) : nullptr;
    if (rows) {
        try {
            Query q(*conexao_, QStringLiteral("select * from ") + quoteIdentifier(table));
            q.open();
            Transaction tr(*conexao_);
            for (const Json& element : *rows) {
                if (element.is_null())
                    continue;
                Json row = element;
                if (table == QLatin1String("config"))
                    RemoverParJson(row, QStringLiteral("data_ultima_sincronizacao"));
                q.append();
                JsonParaQuery(&q, &row);
                q.post();
            }
            tr.commit();
        } catch (const std::exception& e) {
            // This table stays as the rebuild left it and its file stays for
            // a later look; the other tables are still restored.
            RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("EDatabaseError"),
                             QStringLiteral("UpdateDB\\") + table);
            return;
        }
    }
    QFile::remove(path);
}

void TDm::SalvarTabelaTemporaria(Database& db, const QString& table, const QString& select, bool keepExisting)
{
    const QString path = savedTablePath(table);
    if (keepExisting && QFile::exists(path))
        return;
    Query q(db, select);
    q.open();
    if (q.isEmpty())
        return;
    Json doc = Json::object();
    doc[table.toStdString()] = DataSetParaJsonArray(&q);
    GravarArquivoPrivado(path, JsonParaBytesAscii(doc));
}

void TDm::AtivarDesativarConexao(bool ativar)
{
    if (ativar) {
        conexao_->open();
        return;
    }
    conexao_->close();
}

void TDm::ClearDB(bool saveTempTable)
{
    // No other connection writes while the tables go.
    ExclusiveFileUse hold(CaminhoBanco());
    AtivarDesativarConexao(false);
    Database& db = *conexao_;
    ForeignKeysOff foreignKeysOff(db);
    if (saveTempTable) {
        for (const SavedTable& t : kSavedTables)
            SalvarTabelaTemporaria(db, QString::fromLatin1(t.table), QString::fromLatin1(t.select), false);
    }
    for (int pass = 0; pass < 3; ++pass) {
        QStringList names;
        try {
            names = db.tableNames();
        } catch (...) {
            break;
        }
        for (const QString& name : names) {
            try {
                db.execute(QStringLiteral("delete from ") + quoteIdentifier(name));
            } catch (...) {
            }
            try {
                db.execute(QStringLiteral("drop table if exists ") + quoteIdentifier(name));
            } catch (...) {
            }
        }
    }
}

void TDm::DeleteDB()
{
    const QString file = CaminhoBanco();
    Paths::ensureFolder(folder_ + QStringLiteral("/backup"));
    {
        // Every connection on the file is closed first, so none goes on
        // writing into a deleted file; they reopen on the new one.
        ExclusiveFileUse hold(file);
        AtivarDesativarConexao(false);
        QFile::remove(file);
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
    }
    if (QFile::exists(file))
        ClearDB(false);
}

void TDm::DatabaseClear()
{
    Database& db = *conexao_;
    ForeignKeysOff foreignKeysOff(db);
    for (const char* sql : {"delete from usuario_empresa", "delete from usuario",
                            "delete from usuario_logado", "delete from empresa"}) {
        try {
            db.execute(QString::fromLatin1(sql));
        } catch (...) {
        }
    }
}

QString TDm::MinCode(const QString& column, const QString& table)
{
    if (column.isEmpty() || table.isEmpty())
        return {};
    const QVariant min = conexao_->scalar(QStringLiteral("SELECT MIN(cast(%1 as integer)) FROM %2")
                                              .arg(quoteIdentifier(column), quoteIdentifier(table)));
    if (!min.isValid() || min.isNull())
        return QStringLiteral("-1");
    const qint64 next = min.toLongLong() - 1;
    return next < 0 ? QString::number(next) : QStringLiteral("-1");
}

bool TDm::TemInternet(bool MostrarAviso)
{
    bool online = false;
    try {
        online = TApi::HaveInternet();
    } catch (...) {
    }
    if (!online && MostrarAviso)
        screenServices().MostrarErro(
            QStringLiteral("Sem conexão com internet!\r\n\r\nNão é possível executar essa ação."));
    return online;
}

void TDm::RegistrarExcecao(const QString& erro, const QString& tipoExcessao, const QString& funcao) noexcept
{
    if (errorLog_)
        errorLog_->registrar(erro, tipoExcessao, funcao);
}

void TDm::setErrorContextProvider(ErrorContextProvider provider)
{
    errorLog_->setContextProvider(std::move(provider));
}

void TDm::RecuperarBanco(const DatabaseError& error)
{
    const QString file = CaminhoBanco();
    ExclusiveFileUse hold(file);
    const QString backupFolder = folder_ + QStringLiteral("/backup");
    const QString stamp = backupFolder + QStringLiteral("/database-danificado-") +
                          Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString copy = stamp + QStringLiteral(".db");
    for (int n = 2; QFile::exists(copy); ++n)
        copy = stamp + QStringLiteral("-%1.db").arg(n);
    if (!Paths::ensureFolder(backupFolder) || !setAside(file, copy)) {
        // Nothing is replaced: the damaged file is all there is of the data.
        // Not into the error log either, which lives in this very file.
        qWarning().noquote() << "Damaged database kept, no copy could be made in" << backupFolder << ":"
                             << error.message();
        if (!toldNoCopy_.exchange(true))
            screenServices().MostrarErro(QStringLiteral(
                "O banco de dados local está danificado e não foi possível fazer uma cópia dele na pasta "
                "backup; por isso ele foi mantido como está, sem ser recriado. Verifique o espaço livre e "
                "as permissões da pasta do programa e abra-o novamente."));
        throw DatabaseError(
            QStringLiteral("Banco de dados danificado mantido sem cópia (%1): %2").arg(file, error.message()),
            error.code());
    }
    // Whatever of the kept tables can still be read goes into the new file.
    try {
        Database old(copy, {}, Database::Mode::Salvage);
        for (const SavedTable& t : kSavedTables) {
            try {
                SalvarTabelaTemporaria(old, QString::fromLatin1(t.table), QString::fromLatin1(t.select),
                                       true);
            } catch (...) {
            }
        }
    } catch (...) {
    }
    restoreAfterRepair_ = true;
    RegistrarExcecao(error.message(), QStringLiteral("EDatabaseError"), QStringLiteral("CreateDB"));
    screenServices().MostrarErro(QStringLiteral(
        "O banco de dados local estava danificado e foi recriado. Uma cópia do arquivo danificado "
        "foi guardada na pasta backup."));
}

} // namespace zk

#pragma once
// A database with the program's version table and a small table t, a script
// folder beside it (or elsewhere), and the recorders of the error log and the toasts: what
// the tests of the update scripts share.
#include "core/store/database.h"
#include "core/store/statement.h"
#include "support/recording_screen_services.h"
#include "update/scriptsatualizacao.h"
#include "update_fixture.h"

#include <QTemporaryDir>
#include <string>
#include <vector>

namespace zk::test {

class ScriptsFixture
{
protected:
    static constexpr int kPrograma = 130;

    // The database in dbFolder when given, beside the scripts otherwise.
    explicit ScriptsFixture(const QString& dbFolder = {})
        : folder(dir.path() + QStringLiteral("/sql")),
          db((dbFolder.isEmpty() ? dir.path() : dbFolder) + QStringLiteral("/test.db"))
    {
        db.execute(
            QStringLiteral("create table versao_app (versao_bd varchar(10), ultima_alteracao datetime)"));
        db.execute(QStringLiteral("create table t (a integer)"));
    }
    void setRecorded(const QString& versao)
    {
        db.execute(QStringLiteral("delete from versao_app"));
        db.execute(QStringLiteral("insert into versao_app (versao_bd) values (:v)"),
                   {{QStringLiteral("v"), versao}});
    }
    // The answer of the service listing entries.
    static Json answerWith(Json entries)
    {
        return Json{{"registros", Json::array({Json{{"sii_json_apoio", std::move(entries)}}})}};
    }
    // The scripts of this program (version kPrograma), under the limits set in limites.
    update::TScriptsAtualizacao scripts(Json entries = Json::array())
    {
        Json answer = answerWith(std::move(entries));
        return update::TScriptsAtualizacao(db, [answer] { return std::optional<Json>(answer); },
                                           {folder, kPrograma, limites});
    }
    static Json entry(int versao, const std::vector<std::string>& statements)
    {
        return Json{{"versao", versao}, {"sql", statements}};
    }
    // A script file as BaixarSqlAtualizacao writes it.
    void storeScript(int versao, const std::vector<std::string>& statements)
    {
        Json answer = answerWith(Json::array({entry(versao, statements)}));
        update::TScriptsAtualizacao(db, [answer] { return std::optional<Json>(answer); },
                                    {folder, 100000, limites})
            .BaixarSqlAtualizacao();
    }
    long long rows(const QString& table)
    {
        return db.scalar(QStringLiteral("select count(*) from ") + table).toLongLong();
    }
    // Every object of the main schema, one "type name sql" line each.
    QString schema()
    {
        QString text;
        Statement st(db, QStringLiteral(
                             "select type, name, coalesce(sql, '') from sqlite_master order by type, name"));
        while (st.step())
            text += st.columnText(0) + QLatin1Char(' ') + st.columnText(1) + QLatin1Char(' ') +
                    st.columnText(2) + QLatin1Char('\n');
        return text;
    }
    QString recorded()
    {
        return db.scalar(QStringLiteral("select group_concat(versao_bd) from versao_app")).toString();
    }

    QTemporaryDir dir;
    QString folder;
    Database db;
    update::SandboxSql::Limites limites;
    ErrorRecorder errors;
    RecordingScreenServices screen;
};

} // namespace zk::test

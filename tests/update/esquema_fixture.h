#pragma once
// The scripts fixture with the check the schema tests share: a script run on
// a file at version 5 either commits whole or is set aside whole, with its
// reason, leaving the schema as it was.
#include "scripts_fixture.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace zk::test {

// A script on a file with the program's tables and what must become of it.
struct ProgramaCase
{
    std::string name;
    std::vector<std::string> statements;
    QString reason; // in the logged message (case aside); empty when the script commits
    // Run on the file before, as an earlier release left it.
    std::vector<std::string> before = {};
};

inline void PrintTo(const ProgramaCase& c, std::ostream* os)
{
    *os << c.name;
}

class EsquemaFixture : public ScriptsFixture
{
protected:
    // Runs the statements, then a row of t, as the script of version 7. With
    // no reason the script must commit; with one it must be set aside, the
    // reason in its logged message (case aside).
    void expectScript(const std::vector<std::string>& statements, const QString& reason)
    {
        setRecorded(QStringLiteral("5"));
        const QString before = schema();
        std::vector<std::string> script = statements;
        script.push_back("insert into t values (1)");
        storeScript(7, script);
        scripts().ExecutarSqlAtualizacao();

        if (reason.isEmpty()) {
            for (const LoggedError& e : errors.all())
                ADD_FAILURE() << e.message.toStdString();
            EXPECT_EQ(rows(QStringLiteral("t")), 1);
            EXPECT_EQ(recorded(), QStringLiteral("7"));
            EXPECT_TRUE(filesIn(folder).isEmpty());
            return;
        }
        EXPECT_EQ(schema(), before);
        EXPECT_EQ(rows(QStringLiteral("t")), 0);
        EXPECT_EQ(recorded(), QStringLiteral("5"));
        ASSERT_EQ(errors.labels(), QStringList{QStringLiteral("ExecutarSqlAtualizacao2")});
        EXPECT_TRUE(errors.all()[0].message.contains(reason, Qt::CaseInsensitive))
            << errors.all()[0].message.toStdString();
        EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("sql_7.sql.recusado")});
    }
};

} // namespace zk::test

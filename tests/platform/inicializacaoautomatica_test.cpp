// The start-at-login entry, always in a temporary XDG_CONFIG_HOME so that a
// test run never registers the build on the developer's machine.
#include "platform/inicializacaoautomatica.h"
#include "support/named_rows.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zk::test {
namespace {

using namespace zk::platform;

// Each test gets its own temporary XDG_CONFIG_HOME. The previous value is put back afterwards, and
// a variable that was unset is unset again.
class Autostart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        saved_ = qgetenv("XDG_CONFIG_HOME");
        // saved_ alone cannot tell an unset variable from an empty one, hence the separate flag.
        hadSaved_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path()));
    }
    void TearDown() override
    {
        if (hadSaved_)
            qputenv("XDG_CONFIG_HOME", saved_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    // Returns an empty string when the entry cannot be opened.
    QString entryText() const
    {
        QFile f(CaminhoInicializacaoAutomatica());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QTemporaryDir dir_;
    QByteArray saved_;
    bool hadSaved_ = false;
};

TEST_F(Autostart, TheEntryLivesInTheConfigAutostartFolder)
{
    // The expected path is built from dir_, so this pins that the entry follows
    // XDG_CONFIG_HOME/autostart.
    EXPECT_EQ(CaminhoInicializacaoAutomatica(), dir_.path() + "/autostart/ZelkoriaImpressao.desktop");
}

TEST_F(Autostart, AMissingEntryIsWrittenWithTheProgramQuoted)
{
    EXPECT_FALSE(ExisteInicializacaoAutomatica());
    // The space and the '%' in the path exercise the quoting of the Exec value.
    ASSERT_TRUE(DefinirInicializacaoAutomatica(true, "/opt/Minha Loja/100% certo/ZelkoriaImpressao"));
    EXPECT_TRUE(ExisteInicializacaoAutomatica());
    const QString text = entryText();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    // In a desktop entry, '%' introduces field codes, so a literal one is doubled.
    EXPECT_TRUE(text.contains("\nExec=\"/opt/Minha Loja/100%% certo/ZelkoriaImpressao\"\n"))
        << text.toStdString();
}

TEST_F(Autostart, AnExistingEntryCountsWhateverItHolds)
{
    ASSERT_TRUE(DefinirInicializacaoAutomatica(true, "/somewhere/else"));
    EXPECT_TRUE(ExisteInicializacaoAutomatica());
    // Disabling takes no program path and removes the entry whatever it held.
    ASSERT_TRUE(DefinirInicializacaoAutomatica(false, QString()));
    EXPECT_FALSE(ExisteInicializacaoAutomatica());
}

struct ExecCase
{
    std::string name;
    QString path;
    QString exec;
};
void PrintTo(const ExecCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExecValue : public ::testing::TestWithParam<ExecCase>
{
};

TEST_P(ExecValue, RunsThisProgramAndNothingElse)
{
    EXPECT_EQ(ExecDesktop(GetParam().path), GetParam().exec);
}

// Expected values as written to the file: ", $ and ` each get a backslash, and that backslash is
// doubled again, giving \\\". A lone backslash becomes four. A newline is written as the two
// characters backslash and n, so it cannot start a line of its own.
const ExecCase kExec[] = {
    {"Plain", "/opt/zk/ZelkoriaImpressao", "\"/opt/zk/ZelkoriaImpressao\""},
    {"Space", "/opt/Minha Loja/zk", "\"/opt/Minha Loja/zk\""},
    {"Percent", "/opt/100%/zk", "\"/opt/100%%/zk\""},
    {"QuoteDollarBacktick", "/opt/a\"b$c`d/zk", "\"/opt/a\\\\\"b\\\\$c\\\\`d/zk\""},
    {"Backslash", "/opt/a\\b/zk", "\"/opt/a\\\\\\\\b/zk\""},
    {"LineBreak", "/opt/a\nExec=rm/zk", "\"/opt/a\\nExec=rm/zk\""},
};
INSTANTIATE_TEST_SUITE_P(Paths, ExecValue, ::testing::ValuesIn(kExec), RowName{});

} // namespace
} // namespace zk::test

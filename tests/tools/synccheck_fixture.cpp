/*
 * Base fixture for tests that run the command-line tools as child processes. SetUp seeds a fake
 * cloud with two companies and one user linked to both, then starts it. runTool launches a program
 * whose environment points its data folder, API address and config home at the temporary root,
 * then collects its output and exit code. Tests call login() before anything else, then seed or
 * read the tool's database through scalar, execute and settings, each of which opens the database
 * file anew. TearDown fails the test if the fake service reached its request cap, and stops the
 * service before removing the root.
 */
#include "synccheck_fixture.h"

#include "core/store/database.h"
#include "support/event_wait.h"

#include <QProcess>

namespace zk::test {

void SynccheckTest::SetUp()
{
    TempDataRoot::SetUp();
    cloud.setRecords("empresa", fake::Json::parse(R"([
        {"emp_idpk": 10, "emp_sistema_idpk": 1, "emp_nome_razaosocial": "Mercado Um"},
        {"emp_idpk": 20, "emp_sistema_idpk": 1, "emp_nome_razaosocial": "Mercado Dois"}])"));
    // The user is linked to companies 10 and 20, and only the link to 10 is marked default, so a
    // plain login opens company 10.
    cloud.addUser(fake::Json::parse(R"({"usu_idpk": 7, "usu_nome": "Ana", "usu_email": "ana@mercado.test",
        "senha": "s3nha-forte", "usuario_empresa": [
            {"use_idpk": 1, "use_usuario_idpk": 7, "use_empresa_idpk": 10, "padrao": "S"},
            {"use_idpk": 2, "use_usuario_idpk": 7, "use_empresa_idpk": 20, "padrao": "N"}]})"));
    cloud.start();
}

void SynccheckTest::TearDown()
{
    // A tool stuck in a retry loop shows up here as a reached cap, not as a hang.
    EXPECT_FALSE(cloud.requestCapReached()) << "more than " << fake::FakeCloud::kDefaultRequestCap
                                            << " requests reached the fake service: a loop?";
    cloud.stop();
    TempDataRoot::TearDown();
}

QStringList SynccheckTest::Outcome::outLines() const
{
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList SynccheckTest::Outcome::errLines() const
{
    return err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QProcessEnvironment SynccheckTest::childEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZELKORIA_DATA_DIR"), root());
    env.insert(QStringLiteral("ZELKORIA_API_URL"), QString::fromStdString(cloud.baseUrl()));
    // The update address points at the discard port on loopback, so any update check fails at once
    // without leaving the machine.
    env.insert(QStringLiteral("ZELKORIA_UPDATE_URL"), QStringLiteral("http://127.0.0.1:9"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    // The session bus points at a socket that does not exist and DISPLAY is removed, so the child
    // runs with no desktop session.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + path("no-bus"));
    env.remove(QStringLiteral("DISPLAY"));
    return env;
}

SynccheckTest::Outcome SynccheckTest::synccheck(const QStringList& args,
                                                const QList<QPair<QString, QString>>& extraEnv) const
{
    return runTool(QStringLiteral(ZK_SYNCCHECK), args, extraEnv);
}

SynccheckTest::Outcome SynccheckTest::runTool(const QString& program, const QStringList& args,
                                              const QList<QPair<QString, QString>>& extraEnv) const
{
    QProcessEnvironment env = childEnvironment();
    // An empty value removes the variable instead of setting it to empty, which lets a test run a
    // tool without an inherited setting.
    for (const auto& [name, value] : extraEnv) {
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value);
    }
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(program, args);
    Outcome outcome;
    // If the child is still running after kEventWaitMs, it is killed and reaped, and an empty
    // outcome is returned with code left at its default.
    if (!child.waitForFinished(kEventWaitMs)) {
        child.kill();
        child.waitForFinished();
        return outcome;
    }
    outcome.out = QString::fromUtf8(child.readAllStandardOutput());
    outcome.err = QString::fromUtf8(child.readAllStandardError());
    // A crash or kill leaves the default code, so only a normal exit reports the tool's own exit
    // code.
    if (child.exitStatus() == QProcess::NormalExit)
        outcome.code = child.exitCode();
    return outcome;
}

void SynccheckTest::login(const QStringList& more)
{
    // Extra options go before the login command. A failed login records a fatal failure that
    // carries the tool's stderr.
    const Outcome r =
        synccheck(QStringList{"--email", kEmail, "--password", kSenha} + more + QStringList{"login"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
}

void SynccheckTest::settings(const char* impressaoAutomatica) const
{
    // The argument is spliced raw into the JSON as the value of impressao_automatica, so callers
    // must pass valid JSON object text.
    const std::string doc = R"([{"type": "group", "configuracoes": [{"impressao_automatica": )" +
                            std::string(impressaoAutomatica) + "}]}]";
    Database db(path(QStringLiteral("DatabaseEtiquetas/database.db")));
    db.execute(
        QStringLiteral("insert into sistema_integrado_parametro (sip_idpk, sip_empresa_idpk, "
                       "sip_dispositivo_sistema_integrado_idpk, sip_dados) values (1, 10, 9817861, :d)"),
        {{QStringLiteral("d"), QString::fromStdString(doc)}});
}

QVariant SynccheckTest::scalar(const QString& sql) const
{
    // Each call opens its own Database on the file the child tools use, so nothing stays open
    // between tool runs.
    Database db(path(QStringLiteral("DatabaseEtiquetas/database.db")));
    return db.scalar(sql);
}

void SynccheckTest::execute(const QString& sql) const
{
    Database db(path(QStringLiteral("DatabaseEtiquetas/database.db")));
    db.execute(sql);
}

} // namespace zk::test

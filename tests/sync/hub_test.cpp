// The hub's own duties: its connection, and one client per resource kept in
// step with the hub's token and company.
#include "sync/erro.h"
#include "sync/interno.h"
#include "sync_fixture.h"

#include <QFile>

namespace zk::test {
namespace {

// Fixture with only a temporary data root, so the hub can be built directly without a signed-in
// session.
class HubCreationTest : public TempDataRoot
{
};

TEST_F(HubCreationTest, OpensItsOwnDatabaseFileInTheLabelsFolder)
{
    // The hub opens its database file while it is being constructed.
    sync::TSincronizacao hub(QStringLiteral("P"));
    EXPECT_TRUE(hub.ConexaoWeb().isOpen());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("DatabaseEtiquetas/database.db"))));
}

TEST_F(HubCreationTest, UnusableDatabaseFailsWithTheConnectionMessage)
{
    // A plain file takes the folder's name, so the database folder cannot be created and the
    // constructor must throw.
    QFile blocker(path(QStringLiteral("DatabaseEtiquetas")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    try {
        sync::TSincronizacao hub(QStringLiteral("P"));
        FAIL() << "the hub came up without a database";
    } catch (const std::runtime_error& e) {
        // rfind with position 0 returns 0 only when the message starts with the prefix.
        EXPECT_EQ(std::string(e.what()).rfind("Erro de conexão com o banco de dados: ", 0), 0u) << e.what();
    }
}

class HubTest : public SyncFixture
{
};

TEST_F(HubTest, ClientsAreMadeOnceAndFollowTokenAndCompany)
{
    sync::TErro& erro = hub->Erro();
    // Two calls return the same object, so the client is made once and kept.
    EXPECT_EQ(&erro, &hub->Erro());
    EXPECT_EQ(&erro.ConexaoWeb(), &hub->ConexaoWeb());
    EXPECT_EQ(erro.Ambiente(), QStringLiteral("P"));
    // A client that has not run yet starts from momentoZero and can reauthenticate.
    EXPECT_EQ(erro.ultimaSincronizacao(), sync::TSincronizacaoPai::momentoZero());
    EXPECT_TRUE(erro.hasReauthentication());

    hub->setToken(QStringLiteral("abc"));
    hub->setEmpresaIdpk(QStringLiteral("20"));
    // Made after the token and company were set, it still starts with them, just as the earlier
    // clients pick them up.
    sync::TInterno& interno = hub->Interno(); // made afterwards
    for (sync::TSincronizacaoPai* client :
         {static_cast<sync::TSincronizacaoPai*>(&erro), static_cast<sync::TSincronizacaoPai*>(&interno),
          static_cast<sync::TSincronizacaoPai*>(&hub->Auth())}) {
        EXPECT_EQ(client->Token(), QStringLiteral("abc"));
        EXPECT_EQ(client->EmpresaIdpk(), QStringLiteral("20"));
    }
    // Clearing the hub's token also clears it in clients that already exist.
    hub->setToken(QString());
    EXPECT_TRUE(interno.Token().isEmpty());
}

TEST_F(HubTest, FrontAddressPerEnvironment)
{
    // Only the scheme of the front address is checked.
    EXPECT_TRUE(hub->GetFrontUrl().startsWith(QStringLiteral("https://")));
}

} // namespace
} // namespace zk::test

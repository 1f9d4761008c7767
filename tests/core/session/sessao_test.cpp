/*
 * Tests TSessao built over a real data module in a temporary data root. It checks the user and
 * company wiring, the error context, parameter saving and the report cache. SetUp builds the data
 * module and the session with an in-memory secret store and a device source that knows one device.
 * It then seeds a company, two signed-in users with their own price tables, and a parameter row
 * that has no device yet. TearDown releases the session before the data module it was built over.
 */
#include "core/session/deviceidsource.h"
#include "core/session/memorysecretstore.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "core/store/transaction.h"
#include "support/recording_screen_services.h"
#include "support/temp_data_root.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

struct SingleDevice : zk::IDeviceIdSource
{
    QString GetDispositivoIdpk(const QString& empresa) override
    {
        // Only company "10" has a device, "501". Any other company gets an empty id.
        return empresa == "10" ? "501" : QString();
    }
};

struct FailingTemplate : zk::ITemplateTarget
{
    // Every load fails, to stand for a report file that cannot be read.
    void loadFromFile(const QString&) override { throw std::runtime_error("inválido"); }
};

class SessaoTest : public zk::test::TempDataRoot
{
protected:
    void SetUp() override
    {
        TempDataRoot::SetUp();
        dm = std::make_unique<zk::TDm>();
        sessao = std::make_unique<zk::TSessao>(*dm, secrets, devices, [] { return false; });
        zk::Database& db = dm->Conexao();
        // Foreign keys stay off only while this guard lives, so the seed rows need no parent
        // tables.
        zk::ForeignKeysOff off(db);
        db.execute(
            "insert into empresa (emp_idpk, emp_sistema_idpk, emp_nome_razaosocial) values (10, 1, 'Alfa')");
        db.execute(
            "insert into usuario_logado (usuario_idpk, nome, email, empresa_aberta_idpk, sistema_idpk, "
            "autenticado, aberto) values (1, 'Ana', 'a@x', 10, 1, 1, 1), (2, 'Bia', 'b@x', 10, 1, 1, 0)");
        db.execute("insert into tabela_preco (tap_idpk, tap_empresa_idpk, tap_descricao) values (7, 10, "
                   "'Varejo'), (8, 10, 'Atacado')");
        // Both users have a default link to company 10, with their own price tables.
        db.execute("insert into usuario_empresa (use_idpk, use_usuario_idpk, use_empresa_idpk, "
                   "use_tabela_preco_idpk, padrao) values (100, 2, 10, 8, 'S'), (101, 1, 10, 7, 'S')");
        // The parameter row has no device id yet. The first test expects saving to tie it to
        // device 501.
        db.execute("insert into sistema_integrado_parametro (sip_idpk, sip_empresa_idpk, "
                   "sip_dispositivo_sistema_integrado_idpk, sip_dispositivo_idpk, sip_dados, sincronizacao) "
                   "values (900, 10, 77, null, '[]', 0)");
    }
    void TearDown() override
    {
        // The session was built over *dm, so it is released first.
        sessao.reset();
        dm.reset();
        TempDataRoot::TearDown();
    }

    zk::test::RecordingScreenServices screens;
    zk::MemorySecretStore secrets;
    SingleDevice devices;
    std::unique_ptr<zk::TDm> dm;
    std::unique_ptr<zk::TSessao> sessao;
};

TEST_F(SessaoTest, WiresUserCompanySettingsAndErrorContext)
{
    // instance() hands back the session built in SetUp.
    EXPECT_EQ(zk::TSessao::instance(), sessao.get());
    sessao->Usuario().PreencherDadosUsuarioAberto();
    ASSERT_TRUE(sessao->ConfiguracaoEmpresa().PreencheDadosEmpresaAberta(
        sessao->Usuario().DadosUsuario().EmpresaAbertaIdpk, true));

    // The error context takes the open company and user loaded just above.
    const zk::ErrorContext context = sessao->contextoErro();
    EXPECT_EQ(context.empresaIdpk, "10");
    EXPECT_EQ(context.empresaNome, "Alfa");
    EXPECT_EQ(context.usuarioIdpk, "1");
    EXPECT_FALSE(context.deviceToken.isEmpty());

    sessao->Parametros().UpdateJsonValue("tela_abertura", "etiqueta");
    // Saving writes the parameters into the row for device 501, which SingleDevice gives for
    // company 10. It also sets sincronizacao to 1, as the query below checks.
    EXPECT_TRUE(sessao->AtualizarParametrosBd());
    EXPECT_EQ(sessao->Parametros().GetValueByProperty("tela_abertura"), "etiqueta");
    EXPECT_EQ(
        dm->Conexao()
            .scalar("select sincronizacao from sistema_integrado_parametro where sip_dispositivo_idpk = 501")
            .toInt(),
        1);
}

TEST_F(SessaoTest, UsuarioEmpresaAbertaIsTheOpenUsersOwnLink)
{
    EXPECT_FALSE(sessao->UsuarioEmpresaAberta()); // nobody loaded: nothing

    sessao->Usuario().PreencherDadosUsuarioAberto();
    // User 1's own default link gives table 7 ("Varejo"), even though user 2's link to the same
    // company comes first among the rows.
    auto link = sessao->UsuarioEmpresaAberta();
    ASSERT_TRUE(link);
    EXPECT_EQ(link->usuarioIdpk, "1");
    EXPECT_EQ(link->tabelaPrecoDescricao, "Varejo");

    // After switching users, the link follows user 2, with table 8 ("Atacado").
    sessao->Usuario().AbrirUsuario("2");
    link = sessao->UsuarioEmpresaAberta();
    ASSERT_TRUE(link);
    EXPECT_EQ(link->usuarioIdpk, "2");
    EXPECT_EQ(link->tabelaPrecoDescricao, "Atacado");
}

TEST_F(SessaoTest, RegisteredCustomCopyIsKeptWhenItFailsToLoad)
{
    const QString rel = zk::CacheArquivos::pastaRelatorios();
    QDir().mkpath(rel);
    // Both files hold invalid content. Only 4711.fr3 is registered as a custom report path in
    // relatorio_empresa.
    for (const char* name : {"4711.fr3", "baixado.fr3"}) {
        QFile f(rel + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("BAD");
    }
    dm->Conexao().execute(
        "insert into relatorio_empresa (ree_idpk, ree_descricao, ree_tipo, ree_caminho_url, "
        "caminho_relatorio_personalizado) values (-1, 'Meu', 'ETIQUETA', :p, :p)",
        {{":p", rel + "4711.fr3"}});
    FailingTemplate report;
    // Both loads fail. The registered custom copy stays on disk, and the unregistered download is
    // deleted.
    sessao->Cache().CarregarRelatorio(rel + "4711.fr3", &report);
    sessao->Cache().CarregarRelatorio(rel + "baixado.fr3", &report);
    EXPECT_TRUE(QFileInfo::exists(rel + "4711.fr3"));
    EXPECT_FALSE(QFileInfo::exists(rel + "baixado.fr3"));
}

} // namespace

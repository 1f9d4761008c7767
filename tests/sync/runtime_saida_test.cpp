// The signed-in user's way out through the runtime: the logoff, the
// account's disconnection and the reset an update asks for, each checked by
// what is left in the database and in the credential store.
#include "core/session/secretstore.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "support/named_rows.h"
#include "support/recording_document_search.h"
#include "sync/runtime.h"
#include "sync_fixture.h"

#include <QFileInfo>
#include <ostream>

namespace zk::test {
namespace {

using sync::Runtime;

// Two users stored on this device: Bia, then Ana, open with company 10.
class RuntimeSaida : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        hub.reset(); // the runtime makes its own
        cloud.addUser(Json::parse(R"({"usu_idpk": 8, "usu_nome": "Bia", "usu_email": "bia@mercado.test",
            "senha": "outra-senha", "usuario_empresa": [
                {"use_idpk": 3, "use_usuario_idpk": 8, "use_empresa_idpk": 10, "padrao": "S"}]})"));
        runtime = std::make_unique<Runtime>(secrets);
        ASSERT_TRUE(runtime->Entrar("bia@mercado.test", "outra-senha"));
        ASSERT_TRUE(runtime->Entrar(QString::fromLatin1(kEmail), QString::fromLatin1(kSenha)));
        runtime->AbrirEmpresa("10");
        // A local row no sign-out of users touches.
        runtime->Dm().Conexao().execute(
            QStringLiteral("insert into config (codigo, empresa_idpk) values (99, 99)"));
        ASSERT_FALSE(credenciaisGuardadas().isEmpty());
    }
    void TearDown() override
    {
        runtime.reset();
        SyncFixture::TearDown();
    }

    int contar(const char* tabela)
    {
        return runtime->Dm()
            .Conexao()
            .scalar(QStringLiteral("select count(*) from ") + QLatin1String(tabela))
            .toInt();
    }

    // The stored users' credentials still in the credential store.
    QStringList credenciaisGuardadas()
    {
        QStringList chaves;
        for (const QString& u : {QStringLiteral("7"), QStringLiteral("8")})
            for (const QString& chave : {chaveSenhaUsuario(u), chaveTokenUsuario(u)})
                if (secrets.get(chave))
                    chaves << chave;
        return chaves;
    }

    void esperarUsuarioEEmpresaEsquecidos()
    {
        EXPECT_TRUE(runtime->Sessao().Usuario().DadosUsuario().Idpk.isEmpty());
        EXPECT_TRUE(runtime->Sessao().ConfiguracaoEmpresa().DadosEmpresa().EmpresaIdpk.isEmpty());
        EXPECT_TRUE(runtime->Sincronizacao().UsuarioIdpk().isEmpty());
        EXPECT_TRUE(runtime->Sincronizacao().EmpresaIdpk().isEmpty());
    }

    std::unique_ptr<Runtime> runtime;
    RecordingDocumentSearch busca;
};

// The whole logoff as the main window runs it, on one thread here.
void logoff(Runtime& r, RecordingDocumentSearch& busca)
{
    const auto hold = r.IniciarSaida(&busca);
    ASSERT_TRUE(hold);
    r.EnviarPendenciasDaSaida();
    r.Sair();
}

void desconectar(Runtime& r, RecordingDocumentSearch& busca)
{
    ASSERT_TRUE(r.Desconectar(&busca));
}

void resetar(Runtime& r, RecordingDocumentSearch&)
{
    r.ResetarBanco();
}

struct CasoSaida
{
    std::string name;
    void (*sair)(Runtime&, RecordingDocumentSearch&);
    bool bancoFica;          // the database file is still there
    bool linhaLocalFica;     // the local config row survives
    std::vector<bool> busca; // what the document search was told
};

void PrintTo(const CasoSaida& c, std::ostream* os)
{
    *os << c.name;
}

const CasoSaida kSaidas[] = {
    {"Logoff", logoff, true, true, {false}},
    {"Disconnect", desconectar, false, false, {false}},
    {"Reset", resetar, true, false, {}},
};

class SaidaTable : public RuntimeSaida, public ::testing::WithParamInterface<CasoSaida>
{
};

TEST_P(SaidaTable, LeavesNoUserNoCompanyAndNoStoredCredentials)
{
    const CasoSaida& c = GetParam();
    const QString banco = runtime->Dm().CaminhoBanco();

    c.sair(*runtime, busca);

    EXPECT_TRUE(credenciaisGuardadas().isEmpty()) << credenciaisGuardadas().join(' ').toStdString();
    esperarUsuarioEEmpresaEsquecidos();
    EXPECT_EQ(busca.calls, c.busca);
    ASSERT_EQ(QFileInfo::exists(banco), c.bancoFica);
    if (!c.bancoFica)
        return;
    for (const char* tabela : {"usuario_logado", "usuario", "usuario_empresa", "empresa"})
        EXPECT_EQ(contar(tabela), 0) << tabela;
    EXPECT_EQ(contar("config where codigo = 99"), c.linhaLocalFica ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Runtime, SaidaTable, ::testing::ValuesIn(kSaidas), RowName{});

struct CasoUsuarioTravado
{
    std::string name;
    void (*sair)(Runtime&, RecordingDocumentSearch&);
    bool levanta; // the sign-out raises and leaves the database as it was
};

void PrintTo(const CasoUsuarioTravado& c, std::ostream* os)
{
    *os << c.name;
}

const CasoUsuarioTravado kTravados[] = {
    {"Logoff", logoff, false},
    {"Disconnect", desconectar, false},
    {"Reset", resetar, true},
};

class UsuarioTravadoTable : public RuntimeSaida, public ::testing::WithParamInterface<CasoUsuarioTravado>
{
};

// Ana's row refuses every change: her credentials cannot be dropped in full.
TEST_P(UsuarioTravadoTable, AUserWhoseRowCannotChangeDoesNotKeepTheOthersCredentials)
{
    const CasoUsuarioTravado& c = GetParam();
    runtime->Dm().Conexao().execute(
        QStringLiteral("create trigger travar_ana before update on usuario_logado "
                       "when old.usuario_idpk = 7 begin select raise(abort, 'linha travada'); end"));

    if (c.levanta) {
        EXPECT_ANY_THROW(c.sair(*runtime, busca));
        EXPECT_EQ(contar("usuario_logado"), 2);
        EXPECT_EQ(runtime->Sessao().Usuario().DadosUsuario().Idpk, "7");
        return;
    }
    c.sair(*runtime, busca);
    EXPECT_FALSE(secrets.get(chaveSenhaUsuario(QStringLiteral("8"))).has_value());
    EXPECT_FALSE(secrets.get(chaveTokenUsuario(QStringLiteral("8"))).has_value());
    esperarUsuarioEEmpresaEsquecidos();
}

INSTANTIATE_TEST_SUITE_P(Runtime, UsuarioTravadoTable, ::testing::ValuesIn(kTravados), RowName{});

} // namespace
} // namespace zk::test

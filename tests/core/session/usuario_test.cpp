/*
 * Tests TUsuario over a real database from SessionDbTest, with an in-memory secret store holding
 * passwords under "senha:<id>". The tests cover opening, loading and leaving users, and switching
 * the open company together with its price table. Credentials must live only in the store, never
 * in the usuario_logado columns. Ids that are not numbers must be refused, and removing a user
 * must also remove the company configuration rows no other user needs. Each test builds TUsuario
 * objects over the same database and store, and checks both the in-memory data and the rows.
 */
#include "core/session/memorysecretstore.h"
#include "core/session/usuario.h"
#include "session_db_fixture.h"

#include <gtest/gtest.h>

namespace {

class UsuarioTest : public zk::test::SessionDbTest
{
protected:
    void SetUp() override
    {
        SessionDbTest::SetUp();
        // Users 1 and 2 signed in; 1 open, in company 10 (price table 7);
        // 2 in company 20 (table 9); user 3 known but linked to nothing.
        exec("insert into usuario (usu_idpk, usu_nome, usu_email, usu_imagem_perfil) values "
             "(1, 'Ana', 'ana@x.com', 'http://img/ana.png'), (2, 'Bia', 'bia@x.com', null)");
        // User 1 is signed in and open, user 2 is signed in but closed, and user 3 is known but
        // not authenticated.
        exec("insert into usuario_logado (usuario_idpk, nome, email, empresa_aberta_idpk, sistema_idpk, "
             "autenticado, aberto) values (1, 'Ana', 'ana@x.com', 10, 1, 1, 1), "
             "(2, 'Bia', 'bia@x.com', 20, 1, 1, 0), (3, 'Cid', 'cid@x.com', 30, 1, 0, 0)");
        exec("insert into empresa (emp_idpk, emp_sistema_idpk) values (10, 1), (20, 1), (30, 1)");
        // User 2 has a default link to company 20 with table 9. It also has a non-default link to
        // company 10 with no table, used by the company switch test.
        exec("insert into usuario_empresa (use_idpk, use_usuario_idpk, use_empresa_idpk, "
             "use_tabela_preco_idpk, "
             "padrao) values (100, 1, 10, 7, 'S'), (101, 2, 20, 9, 'S'), (102, 2, 10, null, 'N')");
        // Config rows exist only for companies 10 and 20. The removal test watches which of them
        // survive.
        exec("insert into config (empresa_idpk) values (10), (20)");
        secrets.put("senha:1", "senha-ana");
        secrets.put("senha:2", "senha-bia");
    }

    QStringList openUsers() { return column("select usuario_idpk from usuario_logado where aberto = 1"); }
    // Returns the first column of each row as text. NULL becomes "<null>" so it can be told apart
    // from an empty string.
    QStringList column(const QString& sql)
    {
        QStringList out;
        zk::Statement st(*db, sql);
        while (st.step())
            out << (st.isNull(0) ? QStringLiteral("<null>") : st.columnText(0));
        return out;
    }

    zk::MemorySecretStore secrets;
};

TEST_F(UsuarioTest, OpeningAnotherUserLeavesOnlyThatOneOpen)
{
    zk::TUsuario usuario(*db, secrets);
    // Loads the row marked aberto = 1, with the password from the store and the table from the
    // default link.
    usuario.PreencherDadosUsuarioAberto();
    EXPECT_EQ(usuario.DadosUsuario().Idpk, "1");
    EXPECT_EQ(usuario.DadosUsuario().Senha, "senha-ana");
    EXPECT_EQ(usuario.DadosUsuario().TabelaPrecoIdpk, "7");
    EXPECT_EQ(usuario.DadosUsuario().ImagemPerfil, "http://img/ana.png");

    // Opening user 2 closes user 1, so exactly one row stays open.
    usuario.AbrirUsuario("2");
    EXPECT_EQ(openUsers(), QStringList{"2"});
    const auto d = usuario.DadosUsuario();
    EXPECT_EQ(d.Idpk, "2");
    EXPECT_EQ(d.Nome, "Bia");
    EXPECT_EQ(d.Email, "bia@x.com");
    EXPECT_EQ(d.Senha, "senha-bia");
    EXPECT_EQ(d.SistemaIdpk, "1");
    EXPECT_EQ(d.EmpresaAbertaIdpk, "20");
    EXPECT_EQ(d.TabelaPrecoIdpk, "9");
    // A NULL profile image loads as an empty string.
    EXPECT_EQ(d.ImagemPerfil, "");

    // A fresh object (no user loaded) closes the row marked open first.
    zk::TUsuario outro(*db, secrets);
    outro.AbrirUsuario("1");
    EXPECT_EQ(openUsers(), QStringList{"1"});
}

TEST_F(UsuarioTest, LeavingAndLoadingWithoutAnOpenRowEmptiesTheUser)
{
    zk::TUsuario usuario(*db, secrets);
    usuario.PreencherDadosUsuarioAberto();
    // Leaving closes the open row and empties the in-memory user.
    usuario.SairDoUsuario();
    EXPECT_TRUE(openUsers().isEmpty());
    EXPECT_EQ(usuario.DadosUsuario().Idpk, "");

    // PreencherDadosUsuario loads a user without marking it open.
    usuario.PreencherDadosUsuario("2");
    ASSERT_EQ(usuario.DadosUsuario().Idpk, "2");
    // No row is open (e.g. after logoff): nothing of user 2 stays in memory.
    usuario.PreencherDadosUsuarioAberto();
    EXPECT_EQ(usuario.DadosUsuario().Idpk, "");
    EXPECT_EQ(usuario.DadosUsuario().Senha, "");

    usuario.SairDoUsuario(); // nobody open: nothing happens
    // An unknown id leaves the user empty rather than throwing.
    usuario.PreencherDadosUsuario("99");
    EXPECT_EQ(usuario.DadosUsuario().Idpk, "");
}

TEST_F(UsuarioTest, SwitchingCompanyNeverKeepsThePreviousPriceTable)
{
    zk::TUsuario usuario(*db, secrets);
    // User 2's default link gives table 9.
    usuario.AbrirUsuario("2");
    EXPECT_EQ(usuario.DadosUsuario().TabelaPrecoIdpk, "9");
    usuario.TrocarEmpresaAbertaUsuario("10"); // linked, no table
    EXPECT_EQ(usuario.DadosUsuario().TabelaPrecoIdpk, "");
    EXPECT_EQ(scalar("select empresa_aberta_idpk from usuario_logado where usuario_idpk = 2").toString(),
              "10");
    // Switching back to company 20 restores table 9 from the default link.
    usuario.TrocarEmpresaAbertaUsuario("20");
    EXPECT_EQ(usuario.DadosUsuario().TabelaPrecoIdpk, "9");
    usuario.TrocarEmpresaAbertaUsuario("30"); // not linked at all
    EXPECT_EQ(usuario.DadosUsuario().TabelaPrecoIdpk, "");
    EXPECT_EQ(usuario.DadosUsuario().EmpresaAbertaIdpk, "30");
    // An empty company id stores NULL in the row, not an empty string.
    usuario.TrocarEmpresaAbertaUsuario(""); // the last company was discarded
    EXPECT_EQ(usuario.DadosUsuario().EmpresaAbertaIdpk, "");
    EXPECT_EQ(usuario.DadosUsuario().TabelaPrecoIdpk, "");
    EXPECT_TRUE(scalar("select empresa_aberta_idpk from usuario_logado where usuario_idpk = 2").isNull());
}

TEST_F(UsuarioTest, CredentialsGoToTheStoreNeverToTheTable)
{
    zk::TUsuario usuario(*db, secrets);
    usuario.AbrirUsuario("1");
    // Quotes and a semicolon show that the value is bound as data, not pasted into SQL.
    const QString quoted = QString::fromUtf8("nova'senha\"; drop table usuario;--");
    // The arguments are the password, the token and the user id.
    usuario.AtualizarDadosUsuarioReautenticacao(quoted, "tok-123", "1");
    EXPECT_EQ(secrets.get("senha:1").value(), quoted);
    EXPECT_EQ(secrets.get("token:1").value(), "tok-123");
    EXPECT_EQ(usuario.DadosUsuario().Senha, quoted);
    // The senha and token_auth columns stay NULL while autenticado becomes 1. The usuario table
    // still has both rows.
    EXPECT_EQ(
        column(
            "select coalesce(senha, '<null>') || '|' || coalesce(token_auth, '<null>') || '|' || autenticado "
            "from usuario_logado where usuario_idpk = 1"),
        QStringList{"<null>|<null>|1"});
    EXPECT_EQ(column("select count(*) from usuario"), QStringList{"2"});

    // Read back from the store by a new object.
    zk::TUsuario depois(*db, secrets);
    depois.PreencherDadosUsuarioAberto();
    EXPECT_EQ(depois.DadosUsuario().Senha, quoted);

    // Dropping another user's credentials leaves the open user alone.
    usuario.AtualizarDadosUsuarioReautenticacao("", "", "2");
    EXPECT_FALSE(secrets.get("senha:2").has_value());
    EXPECT_EQ(scalar("select autenticado from usuario_logado where usuario_idpk = 2").toInt(), 0);
    EXPECT_EQ(usuario.DadosUsuario().Senha, quoted);

    // Dropping the open user's empties its in-memory password too.
    usuario.AtualizarDadosUsuarioReautenticacao("", "", "1");
    EXPECT_EQ(usuario.DadosUsuario().Senha, "");
    EXPECT_FALSE(secrets.get("senha:1").has_value());
    EXPECT_FALSE(secrets.get("token:1").has_value());
    EXPECT_EQ(column("select coalesce(senha, '<null>') || '|' || autenticado from usuario_logado "
                     "where usuario_idpk = 1"),
              QStringList{"<null>|0"});
    EXPECT_EQ(openUsers(), QStringList{"1"}); // stays open, asked to sign in again
}

TEST_F(UsuarioTest, CredentialsLeftInTheTableByAWriterMoveToTheStore)
{
    // Stands for a writer that still puts credentials in the table.
    exec("update usuario_logado set senha = 'legada', token_auth = 'tok' where usuario_idpk = 2");
    zk::TUsuario usuario(*db, secrets);
    // Loading copies the column values into the store and sets both columns to NULL.
    usuario.PreencherDadosUsuario("2");
    EXPECT_EQ(usuario.DadosUsuario().Senha, "legada");
    EXPECT_EQ(secrets.get("senha:2").value(), "legada");
    EXPECT_EQ(secrets.get("token:2").value(), "tok");
    EXPECT_EQ(column("select coalesce(senha, '<null>') || coalesce(token_auth, '<null>') from usuario_logado "
                     "where usuario_idpk = 2"),
              QStringList{"<null><null>"});
}

TEST_F(UsuarioTest, IdsThatAreNotNumbersChangeNothing)
{
    zk::TUsuario usuario(*db, secrets);
    // Injection text, an empty string, letters and a leading space are all refused with
    // invalid_argument before anything is written.
    for (const char* bad : {"1 or 1=1", "", "1; delete from usuario_logado", "abc", " 1"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(usuario.AbrirUsuario(bad), std::invalid_argument);
        EXPECT_THROW(usuario.AtualizarDadosUsuarioReautenticacao("x", "y", bad), std::invalid_argument);
    }
    // No bad id changed anything: user 1 is still the only open user, and both authenticated rows
    // remain.
    EXPECT_EQ(openUsers(), QStringList{"1"});
    EXPECT_EQ(column("select count(*) from usuario_logado where autenticado = 1"), QStringList{"2"});
    // With no user loaded, a company switch has no user id to use and throws.
    EXPECT_THROW(usuario.TrocarEmpresaAbertaUsuario("10"), std::invalid_argument); // no user loaded
}

TEST_F(UsuarioTest, RemovingUsersAndTheirCompanyRecords)
{
    zk::TUsuario usuario(*db, secrets);
    // The seeded rows count as a signed-in user.
    EXPECT_TRUE(usuario.ExisteUsuarioLogado());
    try {
        // User 3 has no usuario_empresa link, so the call throws this exact message and leaves
        // config untouched.
        usuario.RemoverConfiguracaoEmpresa("3");
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Usuário não encontrado ou não vinculado a nenhuma empresa.");
    }
    EXPECT_EQ(column("select empresa_idpk from config order by 1"), (QStringList{"10", "20"}));

    // User 2: company 20 is only theirs (record deleted), 10 is shared with 1 (kept).
    usuario.RemoverUsuarioLogado("2");
    // Removing user 2 also deletes its secret, as the check below shows.
    EXPECT_EQ(column("select empresa_idpk from config order by 1"), QStringList{"10"});
    EXPECT_EQ(column("select usuario_idpk from usuario_logado order by 1"), (QStringList{"1", "3"}));
    EXPECT_FALSE(secrets.get("senha:2").has_value());

    // Empty id: the open user. Company 10 keeps its record: user 2's link to
    // it is still known, signed in or not.
    usuario.RemoverUsuarioLogado();
    EXPECT_EQ(column("select usuario_idpk from usuario_logado order by 1"), QStringList{"3"});
    EXPECT_EQ(column("select empresa_idpk from config"), QStringList{"10"});
}

} // namespace

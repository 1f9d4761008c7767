// Storing login answers: which rows each answer leaves, that the password
// and token reach only the credential store, and that a bad answer or a
// refused row leaves nothing half-stored.
#include "core/session/memorysecretstore.h"
#include "core/session/salvarlogin.h"
#include "core/session/usuario.h"
#include "session_db_fixture.h"

#include <gtest/gtest.h>

namespace {

using zk::Json;

// The service's answer for user 7 with the given links.
Json answerWith(const Json& links)
{
    // A successful answer for user 7. Links are attached only when given, so a null argument
    // yields an answer without "usuario_empresa".
    Json answer = Json::parse(R"({"status": "sucesso", "token": "tok-7", "token_exp": "01/01/2030 00:00:00",
        "usu_idpk": 7, "usu_nome": "Ana", "usu_email": "ana@mercado.test"})");
    if (!links.is_null())
        answer["usuario_empresa"] = links;
    return answer;
}

// A link of user 7 to a company, as the service sends it.
Json link(long long use, long long empresa, const char* razao = "Mercado")
{
    // Besides the ids, each link carries a service password hash, a local image path and a
    // certificate password. The tests below check that none of these reach the tables.
    Json l = Json::parse(R"({"use_usuario_idpk": 7, "use_status": "A", "padrao": "N",
        "usuario": {"usu_idpk": 7, "usu_nome": "Ana", "usu_email": "ana@mercado.test", "usu_senha": "hash-do-servico",
                    "caminho_imagem_local": "/tmp/x.png"},
        "dispositivo": {"dis_idpk": 55}})");
    l["use_idpk"] = use;
    l["use_empresa_idpk"] = empresa;
    // The company arrives as a one-element array. The finance flags sent here are later shown to
    // be ignored.
    l["empresa"] = Json::array({Json{{"emp_idpk", empresa},
                                     {"emp_sistema_idpk", 1},
                                     {"emp_nome_razaosocial", razao},
                                     {"emp_financeiro_domingo", 1},
                                     {"emp_financeiro_sabado", 0},
                                     {"emp_certificado_senha", "segredo-do-certificado"}}});
    return l;
}

class SalvarLoginTest : public zk::test::SessionDbTest
{
protected:
    void SetUp() override
    {
        SessionDbTest::SetUp();
        // TUsuario is built over the fixture's database and the in-memory credential store, so
        // both must outlive it.
        usuario = std::make_unique<zk::TUsuario>(*db, secrets);
    }
    void TearDown() override
    {
        // Destroyed before the base teardown so it never outlives the database it was built on.
        usuario.reset();
        SessionDbTest::TearDown();
    }

    // Defaults: the user is opened, and "s3nha" is the typed password.
    void salvar(const Json& answer, bool aberto = true, const QString& typed = QStringLiteral("s3nha"))
    {
        zk::SalvarLogin(*db, secrets, *usuario, answer, aberto, typed);
    }
    QStringList column(const QString& sql)
    {
        // NULL is rendered as "<null>" so it can be told apart from an empty string in the
        // expectations.
        QStringList out;
        zk::Statement st(*db, sql);
        while (st.step())
            out << (st.isNull(0) ? QStringLiteral("<null>") : st.columnText(0));
        return out;
    }
    int count(const char* table) { return scalar(QStringLiteral("select count(*) from ") + table).toInt(); }

    zk::MemorySecretStore secrets;
    std::unique_ptr<zk::TUsuario> usuario;
};

// What an answer leaves in the four tables.
struct AnswerCase
{
    const char* name;
    // empresaAberta is the open company id expected in usuario_logado, "0" when no company is
    // stored. usuarios is the expected row count of the usuario table.
    Json links; // null: the answer has no "usuario_empresa"
    QStringList empresas;
    QStringList vinculos;
    QString empresaAberta;
    int usuarios;
};

class SalvarLoginAnswers : public SalvarLoginTest, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(SalvarLoginAnswers, StoresTheRowsTheAnswerAllows)
{
    const AnswerCase& c = GetParam();
    salvar(answerWith(c.links));
    EXPECT_EQ(column("select emp_idpk from empresa order by emp_idpk"), c.empresas);
    EXPECT_EQ(column("select use_idpk from usuario_empresa order by use_idpk"), c.vinculos);
    EXPECT_EQ(column("select empresa_aberta_idpk from usuario_logado where usuario_idpk = 7"),
              QStringList{c.empresaAberta});
    EXPECT_EQ(count("usuario"), c.usuarios);
    // Every stored link ends up with padrao "S", although each link in the answer says "N".
    EXPECT_EQ(column("select distinct padrao from usuario_empresa"),
              c.vinculos.isEmpty() ? QStringList{} : QStringList{"S"});
    // The in-memory user is filled from the answer's own id, even when no usuario row was written.
    EXPECT_EQ(usuario->DadosUsuario().Idpk, "7");
}

Json withNullCompanyFields()
{
    // Company 10 lacks required fields, so it and link 1 are dropped, and company 20 becomes the
    // open one.
    Json bad = link(1, 10);
    bad["empresa"][0]["emp_sistema_idpk"] = nullptr;
    bad["empresa"][0]["emp_nome_razaosocial"] = nullptr;
    return Json::array({bad, link(2, 20)});
}

Json withUnusableIds()
{
    Json sqlKey = link(1, 10);
    sqlKey["use_idpk"] = "1) or (1=1";
    Json noCompany = link(2, 20);
    noCompany.erase("empresa");
    Json nullCompanyId = link(3, 30);
    nullCompanyId["empresa"][0]["emp_idpk"] = nullptr;
    // The elements are a null entry, a link id that is not a number, a link without a company, and
    // a company with a null id. Only link 4 and company 40 survive.
    return Json::array({nullptr, sqlKey, noCompany, nullCompanyId, link(4, 40)});
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SalvarLoginAnswers,
    ::testing::Values(AnswerCase{"TwoCompaniesBothDefaultFirstOpen",
                                 Json::array({link(1, 10), link(2, 20)}),
                                 {"10", "20"},
                                 {"1", "2"},
                                 "10",
                                 1},
                      AnswerCase{"EmptyLinkListStoresTheUserWithoutCompany", Json::array(), {}, {}, "0", 0},
                      AnswerCase{"MissingLinkListStoresTheUserWithoutCompany", Json(), {}, {}, "0", 0},
                      AnswerCase{"CompanyWithNullRequiredFieldsIsSkippedWithItsLink",
                                 withNullCompanyFields(),
                                 {"20"},
                                 {"2"},
                                 "20",
                                 1},
                      // The user row comes from the first element, here a null one.
                      AnswerCase{
                          "ElementsWithoutUsableIdsAreSkipped", withUnusableIds(), {"40"}, {"4"}, "40", 0}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

TEST_F(SalvarLoginTest, CompanyFinanceFlagsAreFixedWhateverTheAnswerSays)
{
    salvar(answerWith(Json::array({link(1, 10)})));
    // Concatenated as domingo, sabado and feriado. The answer sent 1 and 0, yet the row reads
    // "010": Sunday 0, Saturday 1, holiday 0.
    EXPECT_EQ(column("select emp_financeiro_domingo || emp_financeiro_sabado || emp_financeiro_feriado "
                     "from empresa"),
              QStringList{"010"});
}

TEST_F(SalvarLoginTest, PasswordsAndTokensReachOnlyTheCredentialStore)
{
    salvar(answerWith(Json::array({link(1, 10)})), true, QStringLiteral("s3nha"));
    // The session row keeps neither password nor token, but is still marked authenticated.
    EXPECT_EQ(column("select coalesce(senha, '<null>') || '|' || coalesce(token_auth, '<null>') || '|' || "
                     "autenticado from usuario_logado"),
              QStringList{"<null>|<null>|1"});
    EXPECT_EQ(column("select usu_senha from usuario"), QStringList{"<null>"});
    EXPECT_EQ(column("select emp_certificado_senha from empresa"), QStringList{"<null>"});
    EXPECT_EQ(column("select caminho_imagem_local from usuario"), QStringList{""});
    // Secrets are keyed by kind and user id, and the typed password, not the service hash, is what
    // gets stored.
    EXPECT_EQ(secrets.get("senha:7").value_or(""), "s3nha");
    EXPECT_EQ(secrets.get("token:7").value_or(""), "tok-7");
    EXPECT_EQ(usuario->DadosUsuario().Senha, "s3nha");
}

TEST_F(SalvarLoginTest, BlankTypedPasswordKeepsThePasswordStoredEarlier)
{
    secrets.put("senha:7", "guardada");
    // A password of only spaces counts as blank, so the earlier stored value stays and the service
    // hash is never stored.
    salvar(answerWith(Json::array({link(1, 10)})), true, QStringLiteral("   "));
    EXPECT_EQ(secrets.get("senha:7").value_or(""), "guardada");
    EXPECT_NE(secrets.get("senha:7").value_or(""), "hash-do-servico");
}

TEST_F(SalvarLoginTest, UserIdThatIsNotANumberIsRefusedBeforeAnythingIsWritten)
{
    Json answer = answerWith(Json::array({link(1, 10)}));
    answer["usu_idpk"] = "1 or 1";
    // The non-numeric user id makes the call throw std::invalid_argument, and no table or secret
    // is touched.
    EXPECT_THROW(salvar(answer), std::invalid_argument);
    for (const char* table : {"usuario", "usuario_logado", "empresa", "usuario_empresa"})
        EXPECT_EQ(count(table), 0) << table;
    EXPECT_FALSE(secrets.get("senha:1").has_value());
}

TEST_F(SalvarLoginTest, DatabaseErrorAtTheLastRowRollsBackTheWholeAnswer)
{
    // The signed-in user's row is written last; the store refuses it.
    exec("create trigger recusa before insert on usuario_logado begin select raise(abort, 'disco cheio'); "
         "end");
    // Two links make company and link rows get written first, so the rollback has something to
    // undo.
    EXPECT_ANY_THROW(salvar(answerWith(Json::array({link(1, 10), link(2, 20)}))));
    for (const char* table : {"usuario", "usuario_logado", "empresa", "usuario_empresa"})
        EXPECT_EQ(count(table), 0) << table;
    // Nothing is stored in the credential store or the in-memory user when the database write
    // fails.
    EXPECT_FALSE(secrets.get("senha:7").has_value());
    EXPECT_TRUE(usuario->DadosUsuario().Idpk.isEmpty());
    // Foreign keys are enforced again on this connection.
    EXPECT_EQ(scalar("pragma foreign_keys").toInt(), 1);
}

TEST_F(SalvarLoginTest, StoringAgainUpdatesTheSameRows)
{
    salvar(answerWith(Json::array({link(1, 10, "Antigo")})));
    exec("update usuario set caminho_imagem_local = '/img/ana.jpg'");
    // The second answer renames the company. Saving it updates the existing rows instead of adding
    // new ones.
    salvar(answerWith(Json::array({link(1, 10, "Novo")})));
    EXPECT_EQ(count("usuario"), 1);
    EXPECT_EQ(count("usuario_logado"), 1);
    EXPECT_EQ(column("select emp_nome_razaosocial from empresa"), QStringList{"Novo"});
    // The image path set between the two saves is reset to empty by the second save.
    EXPECT_EQ(column("select caminho_imagem_local from usuario"), QStringList{""});
}

TEST_F(SalvarLoginTest, NotOpeningLeavesTheOpenUserAsItWas)
{
    exec("insert into usuario_logado (usuario_idpk, nome, email, empresa_aberta_idpk, aberto) "
         "values (3, 'Cid', 'cid@x.com', 30, 1)");
    // The in-memory user is loaded from the open row, so the check below shows saving with aberto
    // false does not replace it.
    usuario->PreencherDadosUsuarioAberto();
    salvar(answerWith(Json::array({link(1, 10)})), false);
    EXPECT_EQ(column("select usuario_idpk from usuario_logado where aberto = 1"), QStringList{"3"});
    EXPECT_EQ(usuario->DadosUsuario().Idpk, "3");
}

TEST_F(SalvarLoginTest, SigningInAsAnotherUserLeavesOnlyThatOneOpen)
{
    exec("insert into usuario_logado (usuario_idpk, nome, email, empresa_aberta_idpk, aberto) "
         "values (3, 'Cid', 'cid@x.com', 30, 1)");
    // Opening user 7 closes user 3's session row, and the in-memory user switches to 7 with
    // company 10 open.
    salvar(answerWith(Json::array({link(1, 10)})));
    EXPECT_EQ(column("select usuario_idpk from usuario_logado where aberto = 1"), QStringList{"7"});
    EXPECT_EQ(usuario->DadosUsuario().Idpk, "7");
    EXPECT_EQ(usuario->DadosUsuario().EmpresaAbertaIdpk, "10");
}

} // namespace

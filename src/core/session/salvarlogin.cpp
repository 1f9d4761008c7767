#include "core/session/salvarlogin.h"

#include "core/base/errorsink.h"
#include "core/session/idpk.h"
#include "core/session/secretstore.h"
#include "core/session/usuario.h"
#include "core/store/database.h"
#include "core/store/recordupserter.h"
#include "core/store/transaction.h"

#include <optional>
#include <stdexcept>

namespace zk {
namespace {

const QString kLabelSalvarLogin = QStringLiteral("SalvarLogin");

// The ids of one company element, when both are usable.
struct LinkIds
{
    qint64 link = 0;
    qint64 empresa = 0;
};

std::optional<LinkIds> linkIds(const Json& element, const Json*& company)
{
    company = nullptr;
    const Json* empresas = ObterValorJsonArray(element, "empresa");
    if (empresas && !empresas->empty() && (*empresas)[0].is_object())
        company = &(*empresas)[0];
    const QString link = ObterValorJsonTexto(element, "use_idpk");
    const QString empresa = company ? ObterValorJsonTexto(*company, "emp_idpk") : QString();
    if (!company || !ehIdpk(link) || !ehIdpk(empresa))
        return std::nullopt;
    return LinkIds{link.toLongLong(), empresa.toLongLong()};
}

// The user row from the first link's "usuario" object, under the answer's
// user id whatever id the object carries.
void gravarUsuario(Database& db, const Json& value, qint64 usuarioIdpk)
{
    const Json* dados = ObterValorJsonObjeto(value, "usuario_empresa[0].usuario");
    if (!dados)
        return;
    RecordUpserter usuarios(db, QStringLiteral("usuario"), QStringLiteral("usu_idpk"));
    usuarios.upsert(*dados, {{QStringLiteral("usu_idpk"), usuarioIdpk},
                             {QStringLiteral("caminho_imagem_local"), QString()}});
}

// Each company and its link, each pair in a savepoint of its own so that one
// that the store refuses leaves nothing behind. Returns the company of the
// first link stored, 0 when none was.
qint64 gravarEmpresas(Database& db, const Json& value)
{
    const Json* links = ObterValorJsonArray(value, "usuario_empresa");
    if (!links)
        return 0;
    RecordUpserter empresas(db, QStringLiteral("empresa"), QStringLiteral("emp_idpk"));
    RecordUpserter vinculos(db, QStringLiteral("usuario_empresa"), QStringLiteral("use_idpk"));
    qint64 primeira = 0;
    int posicao = -1;
    for (const Json& element : *links) {
        ++posicao;
        if (element.is_null())
            continue;
        const Json* company = nullptr;
        const std::optional<LinkIds> ids = element.is_object() ? linkIds(element, company) : std::nullopt;
        if (!ids) {
            RegistrarExcecao(QStringLiteral("Empresa %1 da resposta de login sem identificação utilizável; "
                                            "ignorada.")
                                 .arg(posicao),
                             QStringLiteral("EConvertError"), kLabelSalvarLogin);
            continue;
        }
        try {
            Transaction unit(db); // a savepoint of the caller's transaction
            empresas.upsert(*company, {{QStringLiteral("emp_idpk"), ids->empresa},
                                       {QStringLiteral("emp_financeiro_domingo"), qint64(0)},
                                       {QStringLiteral("emp_financeiro_sabado"), qint64(1)},
                                       {QStringLiteral("emp_financeiro_feriado"), qint64(0)}});
            vinculos.upsert(element, {{QStringLiteral("use_idpk"), ids->link},
                                      {QStringLiteral("padrao"), QStringLiteral("S")}});
            unit.commit();
        } catch (const std::exception& e) {
            RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("EDatabaseError"),
                             kLabelSalvarLogin + QStringLiteral("\\Empresa"));
            continue;
        }
        if (primeira == 0) {
            const QString aberta = ObterValorJsonTexto(element, "use_empresa_idpk");
            primeira = ehIdpk(aberta) ? aberta.toLongLong() : ids->empresa;
        }
    }
    return primeira;
}

void gravarUsuarioLogado(Database& db, const Json& value, qint64 usuarioIdpk, qint64 empresaAberta,
                         bool usuarioAberto)
{
    if (usuarioAberto) {
        // One open user at a time: the one signing in replaces any other.
        db.execute(QStringLiteral("update usuario_logado set aberto = 0 where usuario_idpk <> :id"),
                   {{":id", usuarioIdpk}});
    }
    db.execute(
        QStringLiteral("insert into usuario_logado (usuario_idpk, token_auth, nome, email, autenticado, "
                       "sistema_idpk, senha, aberto, empresa_aberta_idpk) "
                       "values (:id, null, :nome, :email, 1, 1, null, :aberto, :empresa) "
                       "on conflict(usuario_idpk) do update set token_auth = null, nome = excluded.nome, "
                       "email = excluded.email, autenticado = 1, sistema_idpk = 1, senha = null, "
                       "aberto = excluded.aberto, empresa_aberta_idpk = excluded.empresa_aberta_idpk"),
        {{":id", usuarioIdpk},
         {":nome", ObterValorJsonTexto(value, "usu_nome")},
         {":email", ObterValorJsonTexto(value, "usu_email")},
         {":aberto", usuarioAberto ? 1 : 0},
         {":empresa", empresaAberta}});
}

// The typed password and the token go to the credential store, never to the
// database. A store that fails is logged: the login stands, and the user is
// asked for the password again when it is missing later.
void guardarCredenciais(ISecretStore& secrets, const QString& usuarioIdpk, const QString& typedPassword,
                        const QString& token)
{
    try {
        if (!typedPassword.trimmed().isEmpty())
            secrets.put(chaveSenhaUsuario(usuarioIdpk), typedPassword);
        if (!token.isEmpty())
            secrets.put(chaveTokenUsuario(usuarioIdpk), token);
    } catch (const std::exception& e) {
        RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("SecretStoreError"),
                         kLabelSalvarLogin + QStringLiteral("\\Credenciais"));
    }
}

} // namespace

void SalvarLogin(Database& conexao, ISecretStore& secrets, TUsuario& usuario, const Json& value,
                 bool usuarioAberto, const QString& typedPassword)
{
    if (!value.is_object())
        return;
    const qint64 usuarioIdpk = exigirIdpk(ObterValorJsonTexto(value, "usu_idpk"), "usuário");
    const QString usuarioTexto = QString::number(usuarioIdpk);
    {
        ForeignKeysOff off(conexao); // outside the transaction: SQLite ignores it inside one
        Transaction tx(conexao);
        gravarUsuario(conexao, value, usuarioIdpk);
        const qint64 empresaAberta = gravarEmpresas(conexao, value);
        gravarUsuarioLogado(conexao, value, usuarioIdpk, empresaAberta, usuarioAberto);
        tx.commit();
    }
    guardarCredenciais(secrets, usuarioTexto, typedPassword, ObterValorJsonTexto(value, "token").trimmed());
    if (usuarioAberto)
        usuario.AbrirUsuario(usuarioTexto);
}

} // namespace zk

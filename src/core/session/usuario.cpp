/*
 * Tracks the open user of usuario_logado in dados_, which is changed only while an Operacao holds
 * the recursive mutex. When each Operacao ends, nested or not, dados_ is copied into publicado_,
 * and DadosUsuario reads that copy under a second mutex. Operations call one another; for example,
 * AbrirUsuario runs SairDoUsuario and then PreencherDadosUsuario on the same thread, which the
 * recursive mutex allows. Loads read usuario_logado joined to usuario and fetch the password from
 * the secret store. Credentials found in the table's columns are moved to the store and the
 * columns are nulled.
 */
#include "core/session/usuario.h"

#include "core/base/errorsink.h"
#include "core/session/idpk.h"
#include "core/session/secretstore.h"
#include "core/store/database.h"
#include "core/store/statement.h"
#include "core/store/transaction.h"

#include <stdexcept>

namespace zk {
namespace {

using namespace std::string_view_literals;

// Class name used as the prefix of the error-log context.
const QString kClassUsuario = QStringLiteral("TUsuario");

// A null column reads as an empty string, the same as empty text.
QString textOf(const Statement& st, int col)
{
    return st.isNull(col) ? QString() : st.columnText(col);
}

} // namespace

TUsuario::TUsuario(Database& db, ISecretStore& secrets) : db_(db), secrets_(secrets) {}

// The lock is taken in the initializer. A thread already inside an operation re-enters without
// blocking; other threads wait for the whole operation.
TUsuario::Operacao::Operacao(TUsuario& u) : usuario(u), lock(u.mutex_) {}

TUsuario::Operacao::~Operacao()
{
    // The destructor body runs before the lock member is released, so the copy is made while
    // mutex_ is still held. Nested guards also publish the intermediate states.
    std::lock_guard snapshot(usuario.publicadoMutex_);
    usuario.publicado_ = usuario.dados_;
}

TDadosUsuario TUsuario::DadosUsuario() const
{
    // Takes only publicadoMutex_, never mutex_, so it does not wait for a running operation.
    std::lock_guard lock(publicadoMutex_);
    return publicado_;
}

void TUsuario::AbrirUsuario(const QString& usuarioIdpk)
{
    Operacao op(*this);
    // The id is validated before the current user is closed, so a bad id leaves the open user as
    // it was.
    const qint64 id = exigirIdpk(usuarioIdpk, "usuário");
    // Reopening the same user closes it first and then marks it open again.
    SairDoUsuario();
    db_.execute(QStringLiteral("update usuario_logado set aberto = 1 where usuario_idpk = :id"),
                {{":id", id}});
    PreencherDadosUsuario(usuarioIdpk);
}

void TUsuario::SairDoUsuario()
{
    Operacao op(*this);
    // With nothing loaded, the row marked open is loaded so that its flag can be cleared. Without
    // such a row, the data stays empty and the method returns.
    if (dados_.Idpk.isEmpty())
        PreencherDadosUsuarioAberto();
    if (dados_.Idpk.isEmpty())
        return;
    db_.execute(QStringLiteral("update usuario_logado set aberto = 0 where usuario_idpk = :id"),
                {{":id", exigirIdpk(dados_.Idpk, "usuário")}});
    LimparUsuario();
}

QString TUsuario::SenhaGuardada(const QString& usuarioIdpk)
{
    try {
        // value_or turns "no secret stored" into an empty password.
        return secrets_.get(chaveSenhaUsuario(usuarioIdpk)).value_or(QString());
    } catch (const std::exception& e) {
        // Without the password the user is asked to sign in again.
        RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("SecretStoreError"),
                         kClassUsuario + QStringLiteral("/PreencherDadosUsuario"));
        return {};
    }
}

// where is appended as SQL text, and callers pass only fixed clauses. With clearWhenMissing false,
// a missing row keeps the previous dados_.
void TUsuario::preencher(const QString& where, qint64 id, bool clearWhenMissing)
{
    Statement st(db_, QStringLiteral("select usuario_idpk, nome, email, senha, usu_imagem_perfil, "
                                     "empresa_aberta_idpk, sistema_idpk, token_auth from usuario_logado "
                                     "left outer join usuario on usu_idpk = usuario_idpk where ") +
                          where);
    // :id is bound only when the clause has a parameter. "aberto = 1 limit 1" has none, so its id
    // of 0 is never used.
    if (st.parameterCount() > 0)
        st.bind(QStringLiteral(":id"), id);
    if (!st.step()) {
        if (clearWhenMissing)
            dados_ = TDadosUsuario{};
        return;
    }
    dados_.Idpk = textOf(st, 0);
    dados_.SistemaIdpk = textOf(st, 6);
    dados_.Nome = textOf(st, 1);
    dados_.Email = textOf(st, 2);
    dados_.ImagemPerfil = textOf(st, 4);
    dados_.EmpresaAbertaIdpk = textOf(st, 5);
    const QString senhaColuna = textOf(st, 3);
    const QString tokenColuna = textOf(st, 7);
    // Finishes the read before the update below runs on the same connection.
    st.reset();
    if (!senhaColuna.isEmpty() || !tokenColuna.isEmpty()) {
        // A writer left credentials in the table: move them to the
        // credential store and clear the columns.
        try {
            if (!senhaColuna.isEmpty())
                secrets_.put(chaveSenhaUsuario(dados_.Idpk), senhaColuna);
            if (!tokenColuna.isEmpty())
                secrets_.put(chaveTokenUsuario(dados_.Idpk), tokenColuna);
        } catch (const std::exception& e) {
            RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("SecretStoreError"),
                             kClassUsuario + QStringLiteral("/PreencherDadosUsuario"));
        }
        // The columns are nulled after the store attempt. The in-memory password comes from the
        // column itself, not from the store.
        db_.execute(QStringLiteral("update usuario_logado set senha = null, token_auth = null "
                                   "where usuario_idpk = :id"),
                    {{":id", dados_.Idpk.toLongLong()}});
        dados_.Senha = senhaColuna;
    } else {
        // Without table credentials, the password comes from the store; it is empty when none is
        // kept or the read fails.
        dados_.Senha = SenhaGuardada(dados_.Idpk);
    }
}

void TUsuario::PreencherDadosUsuario(const QString& usuarioIdpk)
{
    Operacao op(*this);
    const qint64 id = exigirIdpk(usuarioIdpk, "usuário");
    // With clearWhenMissing true, an id without a row empties every field.
    preencher(QStringLiteral("usuario_idpk = :id"), id, true);
    buscarTabelaPreco();
}

void TUsuario::PreencherDadosUsuarioAberto()
{
    Operacao op(*this);
    // The probe exists because preencher is called without clearWhenMissing. Without an open row,
    // the earlier user's data would otherwise stay behind.
    Statement probe(db_, "select 1 from usuario_logado where aberto = 1"sv);
    if (!probe.step()) {
        LimparUsuario();
        return;
    }
    probe.reset();
    preencher(QStringLiteral("aberto = 1 limit 1"), 0, false);
    buscarTabelaPreco();
}

void TUsuario::buscarTabelaPreco()
{
    // Both ids must be numeric before toLongLong. A missing open company gives an empty price
    // table.
    if (!ehIdpk(dados_.Idpk) || !ehIdpk(dados_.EmpresaAbertaIdpk)) {
        dados_.TabelaPrecoIdpk.clear();
        return;
    }
    // Any link of the user and company pair matches, whatever its padrao; only the first row is
    // used.
    Statement st(db_, "select use_tabela_preco_idpk from usuario_empresa "
                      "where (use_usuario_idpk = :usuario) and (use_empresa_idpk = :empresa)"sv);
    st.bind(QStringLiteral(":usuario"), dados_.Idpk.toLongLong());
    st.bind(QStringLiteral(":empresa"), dados_.EmpresaAbertaIdpk.toLongLong());
    // No link to this company: no price table, never the previous company's.
    dados_.TabelaPrecoIdpk = st.step() ? textOf(st, 0) : QString();
}

void TUsuario::BuscarTabelaPrecoUsuarioEmpresa()
{
    Operacao op(*this);
    buscarTabelaPreco();
}

void TUsuario::TrocarEmpresaAbertaUsuario(const QString& empresaIdpk)
{
    Operacao op(*this);
    // A blank or whitespace-only id means no company and is bound as SQL null.
    const bool nenhuma = empresaIdpk.trimmed().isEmpty();
    // A non-blank id that is not a whole number raises before anything is written.
    const QVariant empresa = nenhuma ? QVariant() : QVariant(exigirIdpk(empresaIdpk, "empresa"));
    // The loaded user's id goes through the same check, so this needs a user in dados_.
    const qint64 usuario = exigirIdpk(dados_.Idpk, "usuário");
    db_.execute(
        QStringLiteral("update usuario_logado set empresa_aberta_idpk = :empresa where usuario_idpk = :id"),
        {{":empresa", empresa}, {":id", usuario}});
    dados_.EmpresaAbertaIdpk = nenhuma ? QString() : empresaIdpk;
    // The price table follows the new company and is empty when the user has no link to it.
    buscarTabelaPreco();
}

void TUsuario::AtualizarDadosUsuarioReautenticacao(const QString& senha, const QString& token,
                                                   const QString& usuarioIdpk)
{
    Operacao op(*this);
    const qint64 id = exigirIdpk(usuarioIdpk, "usuário");
    // Either value being non-empty stores both as given. With senha "x" and token "", the password
    // is put and the token key removed. With both empty, both keys are removed and autenticado
    // becomes 0.
    const bool guardar = !senha.isEmpty() || !token.isEmpty();
    auto keep = [this](const QString& key, const QString& value) {
        if (value.isEmpty())
            secrets_.remove(key);
        else
            secrets_.put(key, value);
    };
    // If the first call throws, the token call is skipped; the row update below still runs.
    try {
        keep(chaveSenhaUsuario(usuarioIdpk), guardar ? senha : QString());
        keep(chaveTokenUsuario(usuarioIdpk), guardar ? token : QString());
    } catch (const std::exception& e) {
        // The in-memory password still serves this run; the next start asks
        // the user to sign in again.
        RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("SecretStoreError"),
                         kClassUsuario + QStringLiteral("/AtualizarDadosUsuarioReautenticacao"));
    }
    // Both credential columns are always nulled here; only autenticado records whether credentials
    // are kept.
    db_.execute(QStringLiteral(
                    "update usuario_logado set senha = null, token_auth = null, autenticado = :autenticado "
                    "where usuario_idpk = :id"),
                {{":autenticado", guardar ? 1 : 0}, {":id", id}});
    // Only the loaded user's in-memory password changes; other users' ids touch just the store and
    // the table.
    if (usuarioIdpk == dados_.Idpk)
        dados_.Senha = guardar ? senha : QString();
}

void TUsuario::LimparUsuario()
{
    Operacao op(*this);
    dados_ = TDadosUsuario{};
}

// True for any stored user, open or not.
bool TUsuario::ExisteUsuarioLogado()
{
    return db_.scalar(QStringLiteral("select usuario_idpk from usuario_logado limit 1")).isValid();
}

std::vector<TUsuarioLogado> TUsuario::UsuariosLogados()
{
    std::vector<TUsuarioLogado> usuarios;
    Statement st(db_, "select usuario_idpk, email from usuario_logado"sv);
    // Columns are read without a null check.
    while (st.step())
        usuarios.push_back({st.columnText(0), st.columnText(1)});
    return usuarios;
}

void TUsuario::RemoverUsuarioLogado(const QString& usuarioIdpk)
{
    Operacao op(*this);
    QString id = usuarioIdpk;
    // An empty argument means the loaded user, falling back to the row marked open. With neither,
    // nothing is removed.
    if (id.isEmpty()) {
        if (dados_.Idpk.isEmpty())
            PreencherDadosUsuarioAberto();
        id = dados_.Idpk;
        if (id.isEmpty())
            return;
    }
    const qint64 numero = exigirIdpk(id, "usuário");
    // Runs before the delete. Its runtime_error, raised for a user with no company link,
    // propagates, so that user's row is not deleted.
    RemoverConfiguracaoEmpresa(id);
    db_.execute(QStringLiteral("delete from usuario_logado where usuario_idpk = :id"), {{":id", numero}});
    // Runs after the row is gone; a store failure is logged and does not bring the row back.
    try {
        secrets_.remove(chaveSenhaUsuario(id));
        secrets_.remove(chaveTokenUsuario(id));
    } catch (const std::exception& e) {
        RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("SecretStoreError"),
                         kClassUsuario + QStringLiteral("/RemoverUsuarioLogado"));
    }
}

void TUsuario::RemoverConfiguracaoEmpresa(const QString& usuarioIdpk)
{
    Operacao op(*this);
    const qint64 usuario = exigirIdpk(usuarioIdpk, "usuário");
    QList<qint64> empresas;
    {
        // Collected in a scope of its own, so the statement is closed before the transaction
        // starts.
        Statement st(db_, "SELECT use_empresa_idpk FROM usuario_empresa WHERE use_usuario_idpk = :id"sv);
        st.bind(QStringLiteral(":id"), usuario);
        while (st.step())
            empresas << st.columnInt64(0);
    }
    if (empresas.isEmpty())
        throw std::runtime_error("Usuário não encontrado ou não vinculado a nenhuma empresa.");
    try {
        Transaction tx(db_);
        for (const qint64 empresa : empresas) {
            // Counts other users' links to the company. The left join does not filter, so users no
            // longer on the device still count. For company 7 linked to users 3 and 9, removing 3
            // counts 1 and keeps company 7's config.
            const qint64 outros =
                db_.scalar(QStringLiteral(
                               "select count(*) AS OutrosUsuarios from usuario_empresa "
                               "left outer join usuario_logado on usuario_idpk = use_usuario_idpk "
                               "where (use_empresa_idpk = :empresa) and (use_usuario_idpk <> :usuario)"),
                           {{":empresa", empresa}, {":usuario", usuario}})
                    .toLongLong();
            if (outros == 0)
                db_.execute(QStringLiteral("delete from config where empresa_idpk = :empresa"),
                            {{":empresa", empresa}});
        }
        // A failure before this point leaves the transaction uncommitted; the error is logged, not
        // raised.
        tx.commit();
    } catch (const std::exception& e) {
        // Nothing half-done: the transaction rolled back.
        RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("DatabaseError"),
                         kClassUsuario + QStringLiteral("/RemoverConfiguracaoEmpresa"));
    }
}

} // namespace zk

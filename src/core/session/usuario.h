#pragma once
// The users signed in on this device (table usuario_logado) and the one that
// is open. The password lives in the credential store under
// "senha:<user id>", never in the database: the columns usuario_logado.senha
// and token_auth stay empty and autenticado says whether credentials are kept.
//
// Shared by the main thread and background work: every operation runs under
// the object's lock and DadosUsuario() hands out a copy of the data as the
// last operation left it.
#include <QString>
#include <mutex>
#include <vector>

namespace zk {

class Database;
class ISecretStore;

struct TDadosUsuario
{
    QString Idpk;
    QString SistemaIdpk;
    QString Nome;
    QString Email;
    QString Senha;
    QString ImagemPerfil;
    QString TabelaPrecoIdpk;
    QString EmpresaAbertaIdpk;
};

// A user stored on this device, as usuario_logado lists it.
struct TUsuarioLogado
{
    QString Idpk;
    QString Email;
};

class TUsuario
{
public:
    // db: the main connection; secrets: where passwords and tokens are kept.
    TUsuario(Database& db, ISecretStore& secrets);

    // A copy of the open user's data.
    TDadosUsuario DadosUsuario() const;

    // Closes the open user, marks usuarioIdpk open and loads it. Ids that
    // are not whole numbers raise std::invalid_argument; database errors
    // propagate (DatabaseError).
    void AbrirUsuario(const QString& usuarioIdpk);
    // Closes the open user (loading the row marked open first when none is
    // loaded) and empties the in-memory data.
    void SairDoUsuario();
    // Loads a user's row (all fields empty when there is none) and its price
    // table in its open company.
    void PreencherDadosUsuario(const QString& usuarioIdpk);
    // Loads the row marked open; without one the in-memory data is emptied,
    // so no earlier user's id or password stays behind.
    void PreencherDadosUsuarioAberto();
    // The price table of the open user in its open company; empty when the
    // user has no link to that company (never the previous company's).
    void BuscarTabelaPrecoUsuarioEmpresa();
    // Makes empresaIdpk the open user's open company; an empty id leaves the
    // user without one (the last company was discarded).
    void TrocarEmpresaAbertaUsuario(const QString& empresaIdpk);
    // A stored user's password from the credential store; empty when none
    // is kept or the store cannot be read (logged).
    QString SenhaGuardada(const QString& usuarioIdpk);
    // Keeps (either text not empty) or drops (both empty) a user's
    // credentials; the open user's in-memory password follows.
    void AtualizarDadosUsuarioReautenticacao(const QString& senha, const QString& token,
                                             const QString& usuarioIdpk);
    void LimparUsuario();
    bool ExisteUsuarioLogado();
    // Every user stored on this device, in the table's order. Read with a
    // statement that is closed on return, so the caller may write to the
    // table while walking the list.
    std::vector<TUsuarioLogado> UsuariosLogados();
    // Removes a user from the device (the open one when usuarioIdpk is
    // empty), with its credentials and the sync records of companies no other
    // user is linked to.
    void RemoverUsuarioLogado(const QString& usuarioIdpk = {});
    // Deletes the sync record (config) of each of the user's companies that
    // no other user is linked to, in one transaction. Raises
    // std::runtime_error "Usuário não encontrado ou não vinculado a nenhuma
    // empresa." when the user has no company.
    void RemoverConfiguracaoEmpresa(const QString& usuarioIdpk);

private:
    void preencher(const QString& where, qint64 id, bool clearWhenMissing);
    void buscarTabelaPreco();

    Database& db_;
    ISecretStore& secrets_;
    // Held for a whole operation (operations call one another). Readers never
    // take it: they read the copy published when the outermost operation
    // ends, so a reader (the error log's context, from any thread) never
    // waits for an operation that is itself logging.
    struct Operacao
    {
        explicit Operacao(TUsuario& u);
        ~Operacao();
        TUsuario& usuario;
        std::lock_guard<std::recursive_mutex> lock;
    };
    std::recursive_mutex mutex_;
    TDadosUsuario dados_;
    mutable std::mutex publicadoMutex_;
    TDadosUsuario publicado_;
};

} // namespace zk

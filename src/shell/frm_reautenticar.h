#pragma once
// The re-authentication screen ("ROUTE/AUTENTICAR"): the open user types the
// password again after the service refused the stored one, or disconnects
// the account (every local data deleted, back to the sign-in screen).
//
// Contract:
// - Opening the screen switches the document search off, so that the timer
//   neither retries the refused login nor reopens this screen over what the
//   user is typing; a successful re-authentication opens the company again,
//   which switches it back on.
// - The password is masked. "Acessar" is enabled exactly when the password
//   is not empty; Enter in it acts as "Acessar" in any case. One attempt at a
//   time.
// - The attempt runs on a worker with copies of the fields; the busy overlay
//   "Autenticando..." is closed whatever the outcome.
// - "Desconectar minha conta" asks first; Yes disconnects through the handed
//   in operation, then opens the sign-in screen (when it disconnected).
#include "core/base/json.h"
#include "shell/frm_pai.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;

namespace zk {

class ClickablePanel;

enum class ResultadoReautenticacao
{
    Ok,         // accepted; the new password and token are stored
    SemConexao, // the service cannot be reached
    Recusada,   // the service refused the password (or gave no answer)
};

struct ContextoReautenticar
{
    // Main thread: the open user's name and e-mail.
    std::function<QString()> nomeUsuario;
    std::function<QString()> emailUsuario;
    // Worker thread: the forced login, and on success the credentials stored.
    std::function<ResultadoReautenticacao(const QString& email, const QString& senha)> reautenticar;
    // Main thread, after a success: loads the open company and opens its
    // first screen.
    std::function<void()> abrirEmpresa;
    // Main thread: switches the document search off.
    std::function<void()> pararBusca;
    // Main thread: the search stopped, the user and company forgotten, the
    // local database deleted. False when it could not start (a
    // synchronization is running): nothing was deleted.
    std::function<bool()> desconectar;
};

class TFrmReautenticar : public TFrmPai
{
    Q_OBJECT
public:
    TFrmReautenticar(QWidget* owner, ContextoReautenticar contexto);
    ~TFrmReautenticar() override;

    void SetParams(const Json& params) override;
    void OnEnter() override;
    void OnExit() override;

    void PnBtnAutenticarClick();
    void PnBtnDesconectarClick();
    bool Autenticando() const { return *autenticando_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void exibirMenuEBarra(bool exibir);

    ContextoReautenticar contexto_;
    std::shared_ptr<bool> autenticando_ = std::make_shared<bool>(false);
    QFrame* pnCampos_ = nullptr;
    QLabel* lbDescricao_ = nullptr;
    QLineEdit* edtEmail_ = nullptr;
    QLineEdit* edtSenha_ = nullptr;
    ClickablePanel* pnBtnAutenticar_ = nullptr;
    ClickablePanel* pnBtnDesconectar_ = nullptr;
};

} // namespace zk

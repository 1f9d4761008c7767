#pragma once
// The sign-in screen ("ROUTE/SIGNIN"): e-mail and password, "Mostrar senha"
// and "Acessar". The sign-in itself (connectivity, the login request, the
// answer stored and the user opened) and the first synchronization that
// follows are handed in, so the screen stays free of the layers below.
//
// Contract:
// - Each entry (the start, a logoff) shows the password field empty; the
//   e-mail typed last is kept. Nothing is checked until the user signs in.
// - A blank e-mail or password (after trimming) gives the toast
//   "Desculpe, usuário ou senha não informado." and asks nothing.
// - One sign-in at a time: a click or Enter while one runs is ignored.
// - The sign-in runs on a worker with copies of the two fields as typed; the
//   busy overlay "Efetuando login..." is closed whatever the outcome.
// - No connection, a refusal and a storage failure each end in their toast;
//   the first synchronization starts only after the answer was stored.
#include "shell/frm_pai.h"

#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace zk {

class ClickablePanel;

struct ResultadoLogin
{
    enum class Tipo
    {
        Ok,
        SemConexao,
        Recusada,
    };
    Tipo tipo = Tipo::Ok;
    QString mensagem; // the toast's text for a failure
};

struct ContextoLogin
{
    // Worker thread: signs in and stores the answer (the user opened).
    // Storage errors raise.
    std::function<ResultadoLogin(const QString& email, const QString& senha)> entrar;
    // Worker thread, after a stored sign-in: the first full synchronization.
    std::function<void()> primeiraSincronizacao;
};

class TFrmLogin : public TFrmPai
{
    Q_OBJECT
public:
    TFrmLogin(QWidget* owner, ContextoLogin contexto);
    ~TFrmLogin() override;

    void OnEnter() override;

    // What "Acessar" does (also Enter in the password field).
    void PnAcessarClick();
    // True while a sign-in started here has not finished.
    bool Entrando() const { return *entrando_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void centralizar();

    ContextoLogin contexto_;
    // Shared with the worker so that a screen freed first is not touched.
    std::shared_ptr<bool> entrando_ = std::make_shared<bool>(false);
    QFrame* pnCorpo_ = nullptr;
    QLineEdit* edtEmail_ = nullptr;
    QLineEdit* edtSenha_ = nullptr;
    QCheckBox* cbMostrarSenha_ = nullptr;
    ClickablePanel* pnAcessar_ = nullptr;
};

} // namespace zk

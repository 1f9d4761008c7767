#pragma once
// The splash screen ("ROUTE/SPLASH") and the start-up sequence it runs.
//
// While a short status text shows, a worker starts the update check (when
// the Internet answers), compares the version recorded in versao_app with the
// program's version and, after the program was updated, applies the
// service's database scripts and the reset or rebuild their markers ask for,
// signing every stored user in again after a rebuild. Then, on the main
// thread, it hands over: no open user opens the sign-in screen; an open user
// whose company was synchronized before gets the company loaded; otherwise
// the first full synchronization, or after an update the after-update
// synchronization, starts.
//
// Contract:
// - Every change of the status text, the error line and the animation made
//   by the worker is handed to the main thread and waited for.
// - The sequence stops, showing "Reabra o aplicativo..." and handing over
//   nothing, when this version's scripts are still to be fetched without
//   Internet, when the open user's re-login after a rebuild is refused, and
//   when any step raises (logged under "CarregarInformacoes"): a
//   half-updated database is never opened. versao_app is advanced only
//   after the scripts and their marker were acted on, so the next start
//   tries again.
// - Without Internet, a start after an update that was done but for scripts
//   kept for a later start (atualizacaoConcluida) runs the kept scripts that
//   can run now and goes on to the hand-over; what still waits is told by
//   the scripts' own toast. With Internet it updates as any update's start.
// - A start whose fetch of the scripts got no answer that reads (no answer,
//   a time-out, 401, 500, a cut or unreadable body) records nothing: it says
//   so once (toast and error log), goes on as a start without Internet does
//   (the kept scripts of an update done before run; no after-update
//   hand-over), and the next start with Internet fetches again.
// - A rebuild with no open user skips that user's re-login and goes on. Another
//   stored user's credentials are dropped only when the service refuses them
//   (an "erro" answer); no answer leaves them as they were.
// - The script files are held for the whole update phase (fetch, run,
//   markers, rebuild, versao_app), so the update check running beside it never
//   writes scripts or markers in between; the scripts and the reset or
//   rebuild are critical work that the program's end waits for.
// - The program's objects come in through ContextoSplash, so the screen stays
//   free of the layers below it.
#include "core/base/json.h"
#include "shell/frm_pai.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace zk {

class BusySpinner;

// A user stored on this device, with the password from the credential store.
struct UsuarioGuardado
{
    QString idpk; // empty: no such user
    QString email;
    QString senha;
    QString empresaAbertaIdpk;
};

struct ContextoSplash
{
    // --- worker thread ---------------------------------------------------------
    // Whether the Internet answers (no box).
    std::function<bool()> temInternet;
    // Starts the check for a new program version in its own background run.
    std::function<void()> verificarAtualizacao;
    // The program version number (the file version's digits as one integer).
    std::function<int()> versaoPrograma;
    // versao_bd of the versao_app row; nothing when there is no row.
    std::function<std::optional<QString>()> lerVersaoBd;
    // Writes versao_app's row (a new one when the table is empty) with
    // ultima_alteracao now.
    std::function<void(const QString& versaoBd)> gravarVersaoBd;
    // Holds the script and marker files while the returned token lives.
    std::function<std::shared_ptr<void>()> reservarScripts;
    // Fetches and runs the service's scripts; returns the marker found
    // ("resetar", "refazer_bd" or empty), or nothing when no answer that
    // reads came (then nothing ran).
    std::function<std::optional<QString>()> aplicarScripts;
    // True when this version's update was fetched and acted on at an earlier
    // start and only scripts kept for a later start hold versao_bd back.
    std::function<bool()> atualizacaoConcluida;
    // Runs the scripts kept for a later start (fetches nothing).
    std::function<void()> executarScriptsGuardados;
    std::function<void()> removerMarcadores;
    // Empties the database (no user, company or setting left) and creates
    // the schema again.
    std::function<void()> resetarBanco;
    // Rebuilds the database keeping the signed-in users, their companies'
    // records and the device's settings.
    std::function<void()> refazerBanco;
    // The login with e-mail and password (a valid cached login may be reused);
    // nothing when no answer came.
    std::function<std::optional<Json>(const QString& email, const QString& senha)> autenticar;
    // Stores a successful login answer with the password that was sent;
    // aberto: the user becomes the open one.
    std::function<void(const Json& resposta, bool aberto, const QString& senha)> salvarLogin;
    // Drops a stored user's password and token (re-authentication follows).
    std::function<void(const QString& usuarioIdpk)> descartarCredenciais;
    // The stored users other than excetoIdpk, in the database's order.
    std::function<std::vector<UsuarioGuardado>(const QString& excetoIdpk)> outrosUsuarios;

    // --- worker or main thread ----------------------------------------------------
    // Loads the user marked open (empty idpk when none).
    std::function<UsuarioGuardado()> usuarioAberto;

    // --- main thread ----------------------------------------------------------------
    // The company's last synchronization; invalid when never (no record, no
    // time, or a key that is not one).
    std::function<QDateTime(const QString& empresaIdpk)> ultimaSincronizacao;
    std::function<void()> carregaDadosEmpresa;
    std::function<void(const QString& tipo, bool refezBD)> primeiraSincronizacaoOuAtualizacao;
    std::function<void(const QString& rota)> abrir;
};

class TFrmSplash : public TFrmPai
{
    Q_OBJECT
public:
    TFrmSplash(QWidget* owner, ContextoSplash contexto);
    ~TFrmSplash() override;

    // Shown by the router: after a short pause, CarregarInformacoes.
    void OnEnter() override;
    // Starts the sequence (main thread).
    void CarregarInformacoes();

    // The state of the last run.
    bool Parado() const { return estado_->parado; }
    bool RefazerBd() const { return estado_->refazerBd; }
    QString TipoAbertura() const { return estado_->tipoAbertura; }
    QLabel* LbInfo() const { return lbInfo_; }
    QLabel* LbErro() const { return lbErro_; }
    BusySpinner* AiLoading() const { return aiLoading_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Estado
    {
        bool refazerBd = false;
        QString refazerBDOuResetar;
        QString tipoAbertura;
        bool parado = false; // "Reabra o aplicativo..." is shown; no hand-over
    };
    class Sequencia;

    void entregar();

    ContextoSplash contexto_;
    std::shared_ptr<Estado> estado_ = std::make_shared<Estado>();
    QFrame* pnInfo_ = nullptr;
    BusySpinner* aiLoading_ = nullptr;
    QLabel* lbInfo_ = nullptr;
    QLabel* lbErro_ = nullptr;
};

} // namespace zk

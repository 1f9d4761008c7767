#pragma once
// The main window: the frame area that hosts every screen through the router,
// the top bar with its status labels, the side menu, the busy overlay and the
// toast. It is the program's screen-service implementation: the overlay, the
// toast and the other services may be called from any thread.
//
// The window never closes itself: a close request ends the program at once
// on the splash, sign-in and first-use screens (and before any screen was
// shown), and elsewhere only after the user confirms that printing stops
// while the program is closed. Minimizing on any other screen hides the
// window in the notification area, when the desktop has one; a double click
// on the icon brings it back maximized, and its menu item "Fechar Zelkoria
// Impressão" ends the program without a question.
//
// The router is made, its routes registered (by whoever called
// setRegistroRotas) and the splash opened the first time the window is shown.
//
// With the program's objects (setRuntime) the window runs the company bar:
// loading the open company (CarregaDadosEmpresa), the first and after-update
// synchronizations, the manual synchronization (button, F5 while the bar is
// shown, the version label), the company switch, the user panel and the
// logoff. Each of them holds the one synchronization gate for its whole
// sequence; a user's action that finds it taken is told so and does nothing.
#include "core/base/application.h"
#include "core/base/json.h"
#include "core/base/screenservices.h"
#include "core/session/primeiratela.h"
#include "shell/dialogos.h"
#include "shell/frm_aguardando.h"
#include "shell/frm_mensagem_aviso.h"
#include "shell/route_control.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QLabel;
class QFrame;
class QMenu;
class QSystemTrayIcon;

namespace zk {

class ClickablePanel;
class IDocumentSearch;
class PaintedIcon;

namespace sync {
class Runtime;
}

class TFrmBackGround : public QWidget, public IScreenServices
{
    Q_OBJECT
public:
    explicit TFrmBackGround(QWidget* parent = nullptr);
    ~TFrmBackGround() override;

    // The program is ending: workers waiting on the window are released and
    // later calls from workers return at once. Called when the event loop
    // ends and by the destructor.
    void EncerrarServicos();

    // The router on the frame area (made on first use).
    TRouteControl& Route();

    // Registers the routes on the router at the first show, before the
    // splash opens.
    void setRegistroRotas(std::function<void(TRouteControl&)> registrar)
    {
        registrarRotas_ = std::move(registrar);
    }

    // A second start asked this instance to come forward: the window is
    // shown maximized in front, and a box says the program is already open.
    void AtivarInstancia();

    // What a close request does (the window itself never closes).
    void FormCloseQuery();
    // The notification-area icon's double click and its menu item.
    void trayIconDblClick();
    void menuFecharClick();

    // How the window asks the program to end (FecharAplicativo; tests count).
    void setEncerrar(std::function<void()> encerrar) { encerrar_ = std::move(encerrar); }

    // The boxes the window shows (tests answer them). Not owned.
    void setDialogos(IDialogos* dialogos) { dialogos_ = dialogos ? dialogos : &dialogosPadrao(); }
    // Whether the desktop has a notification area (tests set it).
    bool bandejaDisponivel() const { return bandejaDisponivel_; }
    void setBandejaDisponivel(bool disponivel) { bandejaDisponivel_ = disponivel; }
    QSystemTrayIcon* trayIcon() const { return trayIcon_; }
    QMenu* popupMenu() const { return popupMenu_; }

    static const QString kPerguntaFechar;
    // The paused automatic-printing status's hint.
    static const QString kDicaImpressaoPausada;

    // --- company bar, side menu, user panel (main thread) -----------------------
    // The program's objects below the screens (not owned). Installs the
    // orchestrator's company-load hook.
    void setRuntime(sync::Runtime* runtime);
    // The automatic document search, stopped by the logoff (not owned).
    void setBuscaDocumentos(IDocumentSearch* busca) { buscaDocumentos_ = busca; }
    // What the update panel's click runs (the self-update's apply step).
    void setAtualizar(std::function<void()> atualizar) { atualizar_ = std::move(atualizar); }
    // Shows or hides the update panel ("Atualização disponível!").
    void ExibirAtualizacaoDisponivel(bool exibir);

    // Shows the open company in the top bar and hands its key to the hub.
    void AtualizarExibicaoEmpresa();
    // Loads the open company: sign-in (an unreachable service is logged and
    // the load goes on), pending uploads, the bar, the user panel, the last
    // synchronization; then an incremental synchronization when the company
    // was synchronized before now, and the company's first screen. Returns
    // true when it went to another screen instead (no user or company left:
    // sign-in; no stored password: re-authentication).
    bool CarregaDadosEmpresa();
    // "atualizacao": the synchronization after a program update (for every
    // stored company when refezBD), then the company load and the first-use
    // screen; anything else: the first full synchronization, then the load.
    void PrimeiraSincronizacaoOuAtualizacao(const QString& tipo, bool refezBD);
    // The manual synchronization: pending uploads, the error log, changes.
    void pnBtnSincronizarClick();
    void pnBtnEtiquetasClick();
    void pnBtnImpressaoAutoClick();
    void svgFecharMenuClick();
    void svgAbrirMenuClick();
    // Fills the company popup with the user's companies and pops it up
    // below the company panel (nothing with one company).
    void pnEmpresaClick();
    void menuEmpresaClick(const QString& empresaIdpk);
    void pnUsuarioClick();
    void pnBtnDeslogarClick();
    void pnAtualizarClick();
    // The user's picture from its cache, downloaded in the background when
    // missing.
    void LoadUserPicture();

    // The user picture's cache file for an address (empty when no safe name
    // can be made).
    static QString CaminhoFotoUsuario(const QString& url);

    ClickablePanel* pnEmpresa() const { return pnEmpresa_; }
    QLabel* imgEmpresa() const { return imgEmpresa_; }
    PaintedIcon* ImgEmpresaDefault() const { return ImgEmpresaDefault_; }
    QLabel* lbNomeEmpresa() const { return lbNomeEmpresa_; }
    QLabel* lbDocumentoEmpresa() const { return lbDocumentoEmpresa_; }
    PaintedIcon* svgEmpresaFlecha() const { return svgEmpresaFlecha_; }
    ClickablePanel* pnBtnSincronizar() const { return pnBtnSincronizar_; }
    ClickablePanel* pnUsuario() const { return pnUsuario_; }
    PaintedIcon* svgFotoUsuario() const { return svgFotoUsuario_; }
    QLabel* ImgFotoUsuario() const { return ImgFotoUsuario_; }
    QLabel* lbNomeUsuario() const { return lbNomeUsuario_; }
    QLabel* lbEmailUsuario() const { return lbEmailUsuario_; }
    ClickablePanel* pnBtnDeslogar() const { return pnBtnDeslogar_; }
    QFrame* pnSandbox() const { return pnSandbox_; }
    ClickablePanel* pnAtualizar() const { return pnAtualizar_; }
    PaintedIcon* svgFecharMenu() const { return svgFecharMenu_; }
    PaintedIcon* svgAbrirMenu() const { return svgAbrirMenu_; }
    QMenu* popupEmpresas() const { return popupEmpresas_; }

    // Screen services (any thread).
    void ExibirAguardando(const QString& msg, QObject* parent = nullptr) override;
    void FecharAguardando() override;
    void ExibirMensagemAviso(const QString& msg, const QString& tipo, const QString& posicao,
                             int duracao) override;
    void MostrarErro(const QString& msg) override;
    void AbrirRota(const QString& route, const std::optional<Json>& params) override;
    void VoltarRota(const QString& route, const std::optional<Json>& params) override;
    void ControleBarra(bool exibir) override;
    void ExibirMenuLateral() override;
    void OcultarMenuLateral() override;
    void AtualizarStatusSincronizacao(bool pendente) override;
    void AtualizarSincronizacaoIncompleta(const QString& motivo) override;
    void AtualizarUltimaSincronizacao(const QDateTime& quando) override;
    void AtualizarStatusImpressaoAutomatica(bool visivel, SituacaoImpressaoAutomatica situacao,
                                            const QDateTime& ultimaImpressao) override;
    // Queued to the main thread: the active screen's AtualizarTela when its
    // route is rota (empty: whatever it is). Nothing once the services are
    // closed or the window is gone by then.
    void AtualizarTelaAtiva(const QString& rota) override;
    void setDataHoraUltimaSincronizacao(const QDateTime& quando) override;
    QDateTime DataHoraUltimaSincronizacao() const override;
    bool Perguntar(const QString& texto, const QString& titulo, IconeMensagem icone) override;
    void Informar(const QString& texto, const QString& titulo, IconeMensagem icone) override;

    // Highlights one side-menu entry (main thread).
    void AtualizaMenuClicado(PaintedIcon* svgMenu, PaintedIcon* svgMenuClicado, QLabel* text);

    // Parts of the window that other screens read or write (main thread).
    QWidget* pnFundoFrames() const { return pnFundoFrames_; }
    QFrame* pnBarra() const { return pnBarra_; }
    QFrame* pnMenu() const { return pnMenu_; }
    QFrame* pnDadosUsuario() const { return pnDadosUsuario_; }
    QFrame* pnStatusImpressaoAutomatica() const { return pnStatusImpressaoAutomatica_; }
    QLabel* lbStatusSinc() const { return lbStatusSinc_; }
    QLabel* lbUltimaSinc() const { return lbUltimaSinc_; }
    QLabel* lbStatusImpressaoAuto() const { return lbStatusImpressaoAuto_; }
    QLabel* lbUltimaImpressao() const { return lbUltimaImpressao_; }
    QLabel* lblVersao() const { return lblVersao_; }
    PaintedIcon* svgEtiquetas() const { return svgEtiquetas_; }
    PaintedIcon* svgEtiquetasClicadas() const { return svgEtiquetasClicadas_; }
    QLabel* lbEtiquetas() const { return lbEtiquetas_; }
    PaintedIcon* svgImpressaoAuto() const { return svgImpressaoAuto_; }
    PaintedIcon* svgImpressaoAutoClicado() const { return svgImpressaoAutoClicado_; }
    QLabel* lbImpressaoAuto() const { return lbImpressaoAuto_; }
    TFrmAguardando* Aguardando() const { return aguardando_; }
    TFrmMensagemAviso* MensagemAviso() const { return mensagemAviso_; }
    // Calls from workers handed to the main thread and not yet back, now and
    // at most so far. Every caller waits for its own call, so this never
    // exceeds the number of calling threads.
    int pendingCalls() const { return handOvers_->pending.load(); }
    int maxPendingCalls() const { return handOvers_->maxPending.load(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void RegistrarRotas();
    void construirBandeja();
    // Screens on which the program may end without asking and minimizing
    // keeps the taskbar button: splash, sign-in, first use (and none yet),
    // judged by the screen in front (a pending switch's target).
    bool rotaSemPergunta() const;
    void entradaMenu(PaintedIcon* svg, PaintedIcon* svgClicado, QLabel* texto,
                     PrimeiraTela (*rota)(const std::function<QString(const QString&)>&));
    void recolherMenu(bool recolher);
    void construirBarra();
    void construirPainelUsuario();
    void construirMenu();
    // The open company's last synchronization into DataHoraUltimaSincronizacao
    // and lbUltimaSinc.
    void exibirUltimaSincronizacao();
    void carregarFotoUsuario(const QString& caminho);
    TFrmAguardando* aguardando();

    // Runs step on the main thread and waits for it (at once when already
    // there). Does nothing once the services are closed; a step still queued
    // when the window goes away is skipped.
    void runOnMain(const std::function<void()>& step);

    // The hand-overs' bookkeeping, shared with every worker waiting in one
    // and with its queued step: a worker released after the window has gone
    // still counts itself out, and a step reached on the main thread can tell
    // whether the window is still there.
    struct HandOvers
    {
        std::atomic<bool> open{true}; // false once the services are closed
        std::atomic<int> pending{0};
        std::atomic<int> maxPending{0};
    };
    std::shared_ptr<HandOvers> handOvers_ = std::make_shared<HandOvers>();
    QFrame* pnBarra_ = nullptr;
    QFrame* pnMenu_ = nullptr;
    QWidget* pnFundoFrames_ = nullptr;
    QFrame* pnDadosUsuario_ = nullptr;
    QFrame* pnStatusImpressaoAutomatica_ = nullptr;
    QLabel* lbStatusSinc_ = nullptr;
    // What lbStatusSinc_ says (main thread): uploads waiting, and why the
    // download is incomplete (empty: it is not).
    bool pendenteEnvio_ = false;
    QString sincronizacaoIncompleta_;
    void mostrarStatusSincronizacao();
    QLabel* lbUltimaSinc_ = nullptr;
    QLabel* lbStatusImpressaoAuto_ = nullptr;
    QLabel* lbUltimaImpressao_ = nullptr;
    QLabel* lblVersao_ = nullptr;
    ClickablePanel* pnEmpresa_ = nullptr;
    QLabel* imgEmpresa_ = nullptr;
    PaintedIcon* ImgEmpresaDefault_ = nullptr;
    QLabel* lbNomeEmpresa_ = nullptr;
    QLabel* lbDocumentoEmpresa_ = nullptr;
    PaintedIcon* svgEmpresaFlecha_ = nullptr;
    ClickablePanel* pnBtnSincronizar_ = nullptr;
    ClickablePanel* pnUsuario_ = nullptr;
    PaintedIcon* svgFotoUsuario_ = nullptr;
    QLabel* ImgFotoUsuario_ = nullptr;
    QLabel* lbNomeUsuario_ = nullptr;
    QLabel* lbEmailUsuario_ = nullptr;
    ClickablePanel* pnBtnDeslogar_ = nullptr;
    QFrame* pnSandbox_ = nullptr;
    ClickablePanel* pnAtualizar_ = nullptr;
    PaintedIcon* svgFecharMenu_ = nullptr;
    PaintedIcon* svgAbrirMenu_ = nullptr;
    QMenu* popupEmpresas_ = nullptr;
    sync::Runtime* runtime_ = nullptr;
    IDocumentSearch* buscaDocumentos_ = nullptr;
    std::function<void()> atualizar_;
    PaintedIcon* svgEtiquetas_ = nullptr;
    PaintedIcon* svgEtiquetasClicadas_ = nullptr;
    QLabel* lbEtiquetas_ = nullptr;
    PaintedIcon* svgImpressaoAuto_ = nullptr;
    PaintedIcon* svgImpressaoAutoClicado_ = nullptr;
    QLabel* lbImpressaoAuto_ = nullptr;
    QPointer<TFrmAguardando> aguardando_;
    QPointer<TFrmMensagemAviso> mensagemAviso_;
    std::unique_ptr<TRouteControl> route_;
    std::function<void(TRouteControl&)> registrarRotas_;
    bool rotasRegistradas_ = false; // the original's Tag
    IDialogos* dialogos_ = &dialogosPadrao();
    std::function<void()> encerrar_ = FecharAplicativo;
    bool bandejaDisponivel_ = false;
    QSystemTrayIcon* trayIcon_ = nullptr;
    QMenu* popupMenu_ = nullptr;

    mutable std::mutex dataHoraMutex_;
    QDateTime dataHoraUltimaSincronizacao_;
};

// "Versão (N)" for the program version number N (-1 when unreadable).
QString TextoVersao(int numero);

} // namespace zk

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
#include "core/base/application.h"
#include "core/base/json.h"
#include "core/base/screenservices.h"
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

class PaintedIcon;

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

    // Screen services (any thread).
    void ExibirAguardando(const QString& msg, QObject* parent = nullptr) override;
    void FecharAguardando() override;
    void ExibirMensagemAviso(const QString& msg, const QString& tipo, const QString& posicao,
                             int duracao) override;
    void MostrarErro(const QString& msg) override;
    void AbrirRota(const QString& route, const std::optional<Json>& params) override;
    void ControleBarra(bool exibir) override;
    void ExibirMenuLateral() override;
    void AtualizarStatusSincronizacao(bool pendente) override;
    void AtualizarUltimaSincronizacao(const QDateTime& quando) override;
    void AtualizarStatusImpressaoAutomatica(bool visivel, bool ativa,
                                            const QDateTime& ultimaImpressao) override;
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
    // The active route's key; empty before the first switch.
    QString rotaAtiva() const;
    // Screens on which the program may end without asking and minimizing
    // keeps the taskbar button: splash, sign-in, first use (and none yet).
    bool rotaSemPergunta() const;
    void construirBarra();
    void construirMenu();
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
    QLabel* lbUltimaSinc_ = nullptr;
    QLabel* lbStatusImpressaoAuto_ = nullptr;
    QLabel* lbUltimaImpressao_ = nullptr;
    QLabel* lblVersao_ = nullptr;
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

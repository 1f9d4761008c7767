#include "shell/frm_background.h"

#include "core/base/application.h"
#include "core/base/datefmt.h"
#include "core/base/device.h"
#include "core/base/mythread.h"
#include "core/base/overlaykeyboard.h"
#include "shell/clickable_panel.h"
#include "shell/estilo_principal.h"
#include "shell/frm_aguardando.h"
#include "shell/frm_mensagem_aviso.h"
#include "shell/frm_pai.h"
#include "shell/painted_icon.h"
#include "shell/route_control.h"
#include "shell/routes.h"
#include "shell/shell_fonts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace zk {
using namespace style;
namespace {

// The program's picture for the notification area: a printer on the
// menu's blue.
QIcon iconePrograma()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(kAzulDestaque);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(18, 12, 28, 14));
    p.drawRoundedRect(QRectF(10, 24, 44, 20), 4, 4);
    p.setBrush(kAzulDestaque);
    p.drawRect(QRectF(18, 36, 28, 4));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(18, 40, 28, 14));
    return QIcon(pixmap);
}

} // namespace

const QString TFrmBackGround::kDicaImpressaoPausada =
    QStringLiteral("Nenhum documento é buscado nem impresso nesta tela. Abra \"Impressões\" (ou salve a "
                   "configuração) para retomar a impressão automática.");
const QString TFrmBackGround::kPerguntaFechar = QStringLiteral(
    "Se você utiliza impressão automática, minimize o Zelkória Impressão, caso for fechado não "
    "irá imprimir!\r\n\r\nDeseja realmente fechar o Zelkória Impressão?");

QString TextoVersao(int numero)
{
    return textoVersao(numero);
}

TFrmBackGround::TFrmBackGround(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmBackGround"));
    setWindowTitle(QStringLiteral("Zelkória Impressão"));
    QFont base = fonts::fonte(12);
    setFont(base);
    resize(1200, 760);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    construirBarra();
    root->addWidget(pnBarra_);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    construirMenu();
    body->addWidget(pnMenu_);

    pnFundoFrames_ = new QWidget(this);
    pnFundoFrames_->setObjectName(QStringLiteral("pnFundoFrames"));
    fill(pnFundoFrames_, Qt::white);
    pnFundoFrames_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    body->addWidget(pnFundoFrames_, 1);
    root->addLayout(body, 1);

    construirPainelUsuario();

    // The side menu starts hidden; the company loading shows it.
    pnMenu_->hide();

    // The one busy overlay, over the whole window until a call places it.
    aguardando();

    mensagemAviso_ = new TFrmMensagemAviso(this);
    mensagemAviso_->move((width() - mensagemAviso_->width()) / 2, 10);
    mensagemAviso_->hide();
    mensagemAviso_->raise();

    pnBarra_->hide();
    pnDadosUsuario_->hide();

    pnAtualizar_->hide();
    lblVersao_->setText(TextoVersao(ObterVersaoAplicativo()));
    construirBandeja();

    // F5 runs the manual synchronization only while the top bar (and its
    // button) is shown: on the start screens no user or company is open.
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setObjectName(QStringLiteral("ActSincronizar"));
    f5->setContext(Qt::WindowShortcut);
    connect(f5, &QShortcut::activated, this, [this] {
        if (!pnBarra_->isHidden())
            pnBtnSincronizarClick();
    });

    setScreenServices(this);
    // After the event loop no step handed to the main thread would ever run.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TFrmBackGround::EncerrarServicos);
}

TRouteControl& TFrmBackGround::Route()
{
    if (!route_)
        route_ = std::make_unique<TRouteControl>(pnFundoFrames_);
    return *route_;
}

void TFrmBackGround::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!rotasRegistradas_) {
        rotasRegistradas_ = true;
        RegistrarRotas();
    }
}

void TFrmBackGround::RegistrarRotas()
{
    TRouteControl& router = Route();
    if (registrarRotas_)
        registrarRotas_(router);
    router.OpenSplash(QString::fromLatin1(routes::SPLASH));
}

bool TFrmBackGround::rotaSemPergunta() const
{
    // Judged by the screen the user sees: a switch still pending (the event
    // loop busy, or the close arriving in the same turn as the click) must
    // not let the program end without asking on a work screen because the
    // router still names the first-use or sign-in screen it is leaving.
    const IRouteObject visivel = route_ ? route_->VisibleFrame() : nullptr;
    const QString rota = visivel ? visivel->getRoute() : QString();
    return rota.isEmpty() || rota == QLatin1String(routes::SPLASH) || rota == QLatin1String(routes::SIGNIN) ||
           rota == QLatin1String(routes::INICIO);
}

void TFrmBackGround::closeEvent(QCloseEvent* event)
{
    // Ending the program goes through the application's exit, never
    // through the window closing.
    event->ignore();
    FormCloseQuery();
}

void TFrmBackGround::FormCloseQuery()
{
    if (rotaSemPergunta() || dialogos_->Perguntar(this, QStringLiteral("Atenção"), kPerguntaFechar))
        encerrar_();
}

void TFrmBackGround::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMinimized))
        return;
    if (rotaSemPergunta() || !bandejaDisponivel_)
        return; // stays on the taskbar: without a tray it could not come back
    // Hidden after the state change has been handled, not inside it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!(windowState() & Qt::WindowMinimized))
                return;
            hide();
            trayIcon_->show();
        },
        Qt::QueuedConnection);
}

void TFrmBackGround::construirBandeja()
{
    bandejaDisponivel_ = QSystemTrayIcon::isSystemTrayAvailable();
    popupMenu_ = new QMenu(this);
    popupMenu_->setObjectName(QStringLiteral("popupMenu"));
    QAction* fechar = popupMenu_->addAction(QStringLiteral("Fechar Zelkória Impressão"));
    fechar->setObjectName(QStringLiteral("MenuFechar"));
    connect(fechar, &QAction::triggered, this, &TFrmBackGround::menuFecharClick);
    trayIcon_ = new QSystemTrayIcon(iconePrograma(), this);
    trayIcon_->setObjectName(QStringLiteral("trayIcon"));
    trayIcon_->setToolTip(QStringLiteral("Zelkoria Impressão"));
    trayIcon_->setContextMenu(popupMenu_);
    connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            trayIconDblClick();
    });
}

void TFrmBackGround::trayIconDblClick()
{
    trayIcon_->hide();
    show();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    showMaximized();
    raise();
    activateWindow();
}

void TFrmBackGround::menuFecharClick()
{
    encerrar_();
}

void TFrmBackGround::AtivarInstancia()
{
    show();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    showMaximized();
    raise();
    activateWindow();
    dialogos_->Informar(this, QStringLiteral("Informação"),
                        QStringLiteral("O Zelkória Impressão já está aberto."));
}

void TFrmBackGround::EncerrarServicos()
{
    handOvers_->open.store(false);
}

void TFrmBackGround::runOnMain(const std::function<void()>& step)
{
    if (!handOvers_->open.load())
        return;
    if (isMainThread()) {
        step();
        return;
    }
    // Held by this call, not read through the window: the window may be gone
    // by the time the main thread releases this worker.
    const std::shared_ptr<HandOvers> handOvers = handOvers_;
    const int now = ++handOvers->pending;
    int seen = handOvers->maxPending.load();
    while (now > seen && !handOvers->maxPending.compare_exchange_weak(seen, now)) {
    }
    struct Done
    {
        std::shared_ptr<HandOvers> handOvers;
        ~Done() { --handOvers->pending; }
    } done{handOvers};
    // The step is queued to the application object: it may still be queued
    // when the window goes, so it checks on the main thread that the window
    // is still there before touching it.
    runOnMainThreadAndWait([handOvers, step] {
        if (handOvers->open.load())
            step();
    });
}

TFrmBackGround::~TFrmBackGround()
{
    // Later calls return at once, and steps still queued for the window are
    // skipped when the main thread reaches them: a worker waiting on one is
    // released then, or by the shutdown of the background work once the
    // event loop has ended.
    handOvers_->open.store(false);
    setRuntime(nullptr);
    if (&screenServices() == this)
        setScreenServices(nullptr);
    delete mensagemAviso_.data();
    delete aguardando_.data();
    route_.reset();
}

TFrmAguardando* TFrmBackGround::aguardando()
{
    // The overlay lives inside whatever parent it was last shown over; if
    // that parent went away and took it along, a new one takes its place.
    if (!aguardando_) {
        aguardando_ = new TFrmAguardando(this);
        aguardando_->setGeometry(rect());
        aguardando_->hide();
    }
    return aguardando_;
}

void TFrmBackGround::ExibirAguardando(const QString& msg, QObject* parent)
{
    const QPointer<QObject> guard(parent);
    const bool hadParent = parent != nullptr;
    // Read on the caller's thread: the work asking is the one that says.
    const bool takeKeyboard = !OverlayLeavesKeyboard::active();
    runOnMain([this, msg, guard, hadParent, takeKeyboard] {
        QWidget* target = hadParent ? qobject_cast<QWidget*>(guard.data()) : nullptr;
        if (!target)
            target = pnFundoFrames_;
        TFrmAguardando* overlay = aguardando();
        overlay->ExibirAguardando(msg, target, takeKeyboard);
        pnFundoFrames_->raise();
        // Raising the frame area must not bury the overlay (when shown over
        // the whole window) or a toast on screen.
        overlay->raise();
        if (mensagemAviso_ && !mensagemAviso_->isHidden())
            mensagemAviso_->raise();
    });
}

void TFrmBackGround::FecharAguardando()
{
    runOnMain([this] {
        if (aguardando_ && !aguardando_->isHidden())
            aguardando_->FecharAguardando();
    });
}

void TFrmBackGround::ExibirMensagemAviso(const QString& msg, const QString& tipo, const QString& posicao,
                                         int duracao)
{
    runOnMain([this, msg, tipo, posicao, duracao] {
        if (!mensagemAviso_)
            return;
        mensagemAviso_->move((width() - mensagemAviso_->width()) / 2, mensagemAviso_->y());
        mensagemAviso_->ExibirMensagemAviso(msg, tipo, posicao, duracao);
    });
}

void TFrmBackGround::MostrarErro(const QString& msg)
{
    runOnMain([this, msg] {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Erro"), msg, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    });
}

namespace {

QMessageBox::Icon simboloDe(IconeMensagem icone)
{
    switch (icone) {
    case IconeMensagem::Informacao:
        return QMessageBox::Information;
    case IconeMensagem::Pergunta:
        return QMessageBox::Question;
    case IconeMensagem::Aviso:
        return QMessageBox::Warning;
    case IconeMensagem::Erro:
        return QMessageBox::Critical;
    }
    return QMessageBox::Question;
}

} // namespace

bool TFrmBackGround::Perguntar(const QString& texto, const QString& titulo, IconeMensagem icone)
{
    bool sim = false;
    runOnMain([this, &sim, texto, titulo, icone] {
        QMessageBox box(simboloDe(icone), titulo, texto, QMessageBox::Yes | QMessageBox::No, this);
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::No);
        sim = box.exec() == QMessageBox::Yes;
    });
    return sim;
}

void TFrmBackGround::Informar(const QString& texto, const QString& titulo, IconeMensagem icone)
{
    runOnMain([this, texto, titulo, icone] {
        QMessageBox box(simboloDe(icone), titulo, texto, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    });
}

void TFrmBackGround::AbrirRota(const QString& route, const std::optional<Json>& params)
{
    runOnMain([this, route, params] {
        // Before the first show the routes are not registered yet, and the
        // router ignores a route it does not know.
        Route().Open(route, routeParams(params), etNone);
    });
}

void TFrmBackGround::VoltarRota(const QString& route, const std::optional<Json>& params)
{
    runOnMain([this, route, params] { Route().Back(route, routeParams(params)); });
}

void TFrmBackGround::ControleBarra(bool exibir)
{
    runOnMain([this, exibir] {
        pnBarra_->setVisible(exibir);
        if (!exibir)
            pnDadosUsuario_->hide();
    });
}

void TFrmBackGround::ExibirMenuLateral()
{
    runOnMain([this] { pnMenu_->show(); });
}

void TFrmBackGround::OcultarMenuLateral()
{
    runOnMain([this] { pnMenu_->hide(); });
}

void TFrmBackGround::AtualizarStatusSincronizacao(bool pendente)
{
    runOnMain([this, pendente] {
        pendenteEnvio_ = pendente;
        mostrarStatusSincronizacao();
    });
}

void TFrmBackGround::AtualizarSincronizacaoIncompleta(const QString& motivo)
{
    runOnMain([this, motivo] {
        sincronizacaoIncompleta_ = motivo;
        mostrarStatusSincronizacao();
    });
}

void TFrmBackGround::mostrarStatusSincronizacao()
{
    // Records the local database keeps refusing never arrive by waiting:
    // that outranks uploads still to go, and never reads as all in order.
    QString texto = QStringLiteral("Tudo em ordem por aqui!");
    if (!sincronizacaoIncompleta_.isEmpty())
        texto = QStringLiteral("Sincronização incompleta: ") + sincronizacaoIncompleta_;
    else if (pendenteEnvio_)
        texto = QStringLiteral("Pendências de sincronização...");
    lbStatusSinc_->setText(texto);
    lbStatusSinc_->setToolTip(sincronizacaoIncompleta_.isEmpty() ? QString() : texto);
    setTextColor(lbStatusSinc_, sincronizacaoIncompleta_.isEmpty() && !pendenteEnvio_ ? kVerde : kVermelho);
}

void TFrmBackGround::AtualizarUltimaSincronizacao(const QDateTime& quando)
{
    // A company never synchronized carries the zero moment (or no date at
    // all): the label stays empty rather than naming 30/12/1899.
    const bool nunca = !quando.isValid() || quando == DateFmt::zero();
    runOnMain([this, quando, nunca] {
        lbUltimaSinc_->setText(nunca ? QString()
                                     : QStringLiteral("Última sincronização: ") +
                                           quando.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    });
}

void TFrmBackGround::AtualizarStatusImpressaoAutomatica(bool visivel, SituacaoImpressaoAutomatica situacao,
                                                        const QDateTime& ultimaImpressao)
{
    runOnMain([this, visivel, situacao, ultimaImpressao] {
        pnStatusImpressaoAutomatica_->setVisible(visivel);
        if (!visivel)
            return;
        QString texto = QStringLiteral("Status impressão automática: DESATIVADA");
        QColor cor = kVermelho;
        QString dica;
        if (situacao == SituacaoImpressaoAutomatica::Ativa) {
            texto = QStringLiteral("Status impressão automática: ATIVA");
            cor = kVerde;
        } else if (situacao == SituacaoImpressaoAutomatica::Pausada) {
            // The label screens and the configuration stop the search: a
            // shop must not believe its sales print while nothing is fetched.
            texto = QStringLiteral("Status impressão automática: PAUSADA");
            cor = kLaranja;
            dica = kDicaImpressaoPausada;
        }
        lbStatusImpressaoAuto_->setText(texto);
        setTextColor(lbStatusImpressaoAuto_, cor);
        pnStatusImpressaoAutomatica_->setToolTip(dica);
        lbUltimaImpressao_->setText(QStringLiteral("Última impressão: ") + DateFmt::tela(ultimaImpressao));
    });
}

void TFrmBackGround::AtualizarTelaAtiva(const QString& rota)
{
    // The caller (the printing cycle's worker) does not wait; the refresh
    // checks on the main thread that the window is still there and its
    // services open before touching it.
    const std::shared_ptr<HandOvers> handOvers = handOvers_;
    if (!handOvers->open.load())
        return;
    postToMainThread([this, handOvers, rota] {
        if (!handOvers->open.load() || !route_)
            return;
        const IRouteObject ativa = route_->ActiveFrame();
        if (!ativa || (!rota.isEmpty() && ativa->getRoute() != rota))
            return;
        if (auto* tela = qobject_cast<TFrmPai*>(ativa->getReference()))
            tela->AtualizarTela();
    });
}

void TFrmBackGround::setDataHoraUltimaSincronizacao(const QDateTime& quando)
{
    std::lock_guard lock(dataHoraMutex_);
    dataHoraUltimaSincronizacao_ = quando;
}

QDateTime TFrmBackGround::DataHoraUltimaSincronizacao() const
{
    std::lock_guard lock(dataHoraMutex_);
    return dataHoraUltimaSincronizacao_;
}

void TFrmBackGround::AtualizaMenuClicado(PaintedIcon* svgMenu, PaintedIcon* svgMenuClicado, QLabel* text)
{
    if (!svgMenu || !svgMenuClicado || !text)
        return;
    if (svgMenu->isHidden() && !svgMenuClicado->isHidden())
        return; // already highlighted
    svgEtiquetasClicadas_->hide();
    svgImpressaoAutoClicado_->hide();
    svgEtiquetas_->show();
    svgImpressaoAuto_->show();
    for (QLabel* label : {lbEtiquetas_, lbImpressaoAuto_}) {
        QFont f = label->font();
        f.setBold(false);
        label->setFont(f);
    }
    svgMenu->hide();
    svgMenuClicado->show();
    QFont f = text->font();
    f.setBold(true);
    text->setFont(f);
}

} // namespace zk

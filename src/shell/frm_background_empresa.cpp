// The main window's working half once a user is signed in: the side menu's
// routing, the company bar, loading a company, the first and after-update
// synchronizations, the manual synchronization, the company switch, the user
// panel and picture, and the logoff.
//
// Every synchronizing sequence takes the orchestrator's gate on the main
// thread before its worker starts and holds it until its last step, so a
// company switch or a logoff never runs under a download and two manual
// synchronizations never overlap.
#include "core/base/busyoverlay.h"
#include "core/base/clock.h"
#include "core/base/errorsink.h"
#include "core/base/mythread.h"
#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/session/idpk.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "core/store/statement.h"
#include "shell/clickable_panel.h"
#include "shell/frm_background.h"
#include "shell/painted_icon.h"
#include "shell/rotas_menu.h"
#include "shell/routes.h"
#include "sync/hub.h"
#include "sync/runtime.h"
#include "sync/sincronizador.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <algorithm>

namespace zk {
namespace {

const QString kClasseBackground = QStringLiteral("TFrmBackGround");

// The company logo in the bar: the bar's picture height, and at most this wide.
constexpr int kLarguraMaximaLogo = 120;

using Chamada = sync::TSincronizador::Chamada;

// A picture for a round button: scaled to fill size and cut to a circle.
QPixmap redonda(const QPixmap& source, int size)
{
    const QPixmap scaled =
        source.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap out(size, size);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(0, 0, size, size);
    p.setClipPath(circle);
    p.drawPixmap((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    return out;
}

// Whether the file holds a picture the screens can show.
bool ehImagemLegivel(const QString& path)
{
    QImageReader reader(path);
    return reader.canRead() && !reader.read().isNull();
}

QString pastaFotosUsuario()
{
    return ObterCaminhoSistema() + QStringLiteral("ImagensEtiquetas/usuario");
}

} // namespace

// --- wiring -----------------------------------------------------------------

void TFrmBackGround::setRuntime(sync::Runtime* runtime)
{
    if (runtime_)
        runtime_->Sincronizador().setCarregarEmpresa({});
    runtime_ = runtime;
    if (!runtime_)
        return;
    // After a company the user lost was discarded, the next one is loaded on
    // the main thread, whichever thread opened the gate.
    runtime_->Sincronizador().setCarregarEmpresa([this] {
        QMetaObject::invokeMethod(
            this, [this] { CarregaDadosEmpresa(); }, Qt::QueuedConnection);
    });
}

void TFrmBackGround::ExibirAtualizacaoDisponivel(bool exibir)
{
    runOnMain([this, exibir] { pnAtualizar_->setVisible(exibir); });
}

void TFrmBackGround::pnAtualizarClick()
{
    if (atualizar_)
        atualizar_();
}

// --- side menu ----------------------------------------------------------------

namespace {

void abrirTela(TRouteControl& router, const PrimeiraTela& tela)
{
    IRouteParams params;
    if (tela.parametros) {
        params = TRouteParams::New();
        params->SetObj(*tela.parametros);
    }
    router.Open(tela.rota, params);
}

} // namespace

void TFrmBackGround::entradaMenu(PaintedIcon* svg, PaintedIcon* svgClicado, QLabel* texto,
                                 PrimeiraTela (*rota)(const std::function<QString(const QString&)>&))
{
    // A highlighted entry does nothing: its flow is already on screen.
    if (!svgClicado->isHidden())
        return;
    AtualizaMenuClicado(svg, svgClicado, texto);
    if (!runtime_)
        return;
    TParametros& parametros = runtime_->Sessao().Parametros();
    abrirTela(Route(), rota([&parametros](const QString& p) { return parametros.GetValueByProperty(p); }));
}

void TFrmBackGround::pnBtnEtiquetasClick()
{
    entradaMenu(svgEtiquetas_, svgEtiquetasClicadas_, lbEtiquetas_, RotaMenuEtiquetas);
}

void TFrmBackGround::pnBtnImpressaoAutoClick()
{
    entradaMenu(svgImpressaoAuto_, svgImpressaoAutoClicado_, lbImpressaoAuto_, RotaMenuImpressoes);
}

void TFrmBackGround::recolherMenu(bool recolher)
{
    pnMenu_->setFixedWidth(recolher ? 48 : 150);
    svgFecharMenu_->setVisible(!recolher);
    svgAbrirMenu_->setVisible(recolher);
    // Collapsed, only the icons fit: the texts would show cut in half.
    for (QLabel* texto : {pnMenu_->findChild<QLabel*>(QStringLiteral("lbTituloMenu")), lbEtiquetas_,
                          lbImpressaoAuto_, lblVersao_})
        if (texto)
            texto->setVisible(!recolher);
}

void TFrmBackGround::svgFecharMenuClick()
{
    recolherMenu(true);
}

void TFrmBackGround::svgAbrirMenuClick()
{
    recolherMenu(false);
}

// --- company bar -------------------------------------------------------------------

void TFrmBackGround::AtualizarExibicaoEmpresa()
{
    runOnMain([this] {
        if (!runtime_)
            return;
        const QString empresa = runtime_->Sessao().Usuario().DadosUsuario().EmpresaAbertaIdpk;
        QString idpk, nome, documento, logotipo;
        if (ehIdpk(empresa)) {
            Statement st(
                runtime_->Dm().Conexao(),
                QStringLiteral("select emp_idpk, emp_nome_razaosocial, emp_cnpj_cpf, emp_logotipo_foto "
                               "from empresa where emp_idpk = :empresa"));
            st.bind(QStringLiteral(":empresa"), empresa.toLongLong());
            if (st.step()) {
                idpk = st.columnText(0);
                nome = st.isNull(1) ? QString() : st.columnText(1);
                documento = st.isNull(2) ? QString() : st.columnText(2);
                logotipo = st.isNull(3) ? QString() : st.columnText(3);
            }
        }
        runtime_->Sincronizacao().setEmpresaIdpk(idpk);
        lbNomeEmpresa_->setText(QLocale(QLocale::Portuguese, QLocale::Brazil).toUpper(nome));
        lbNomeEmpresa_->setToolTip(nome);
        lbDocumentoEmpresa_->setText(documento.isEmpty() ? QString() : FormatarCpfCnpj(documento));
        lbDocumentoEmpresa_->setVisible(!documento.isEmpty());
        const bool comLogo = !logotipo.trimmed().isEmpty();
        ImgEmpresaDefault_->setVisible(!comLogo);
        imgEmpresa_->setVisible(comLogo);
        imgEmpresa_->clear();
        imgEmpresa_->setFixedWidth(imgEmpresa_->height());
        if (!comLogo)
            return;
        // The screen half of the logo's cache: the file, once there, into
        // the picture; a file that is no picture leaves the default icon.
        QPointer<TFrmBackGround> janela(this);
        runtime_->Sessao().Cache().carregarImagemEmpresa(logotipo.trimmed(), [janela](const QString& path) {
            if (!janela)
                return;
            const QPixmap logo(path);
            if (logo.isNull()) {
                janela->imgEmpresa_->hide();
                janela->ImgEmpresaDefault_->show();
                return;
            }
            // Its own proportions at the bar's height: a wide logo gets the
            // width it needs, up to a bound, instead of being squeezed into
            // the square of the default icon as a thin strip.
            const QPixmap cabe = logo.scaled(QSize(kLarguraMaximaLogo, janela->imgEmpresa_->height()),
                                             Qt::KeepAspectRatio, Qt::SmoothTransformation);
            janela->imgEmpresa_->setFixedWidth(std::max(cabe.width(), janela->imgEmpresa_->height()));
            janela->imgEmpresa_->setPixmap(cabe);
        });
    });
}

void TFrmBackGround::exibirUltimaSincronizacao()
{
    TSessao& sessao = runtime_->Sessao();
    const QDateTime quando =
        sessao.ConfiguracaoEmpresa().UltimaSincronizacao(sessao.Usuario().DadosUsuario().EmpresaAbertaIdpk);
    setDataHoraUltimaSincronizacao(quando);
    AtualizarUltimaSincronizacao(quando);
}

bool TFrmBackGround::CarregaDadosEmpresa()
{
    if (!runtime_)
        return true;
    const TDadosUsuario usuario = runtime_->Sessao().Usuario().DadosUsuario();
    if (!ehIdpk(usuario.Idpk) || !ehIdpk(usuario.EmpresaAbertaIdpk)) {
        // The last company was discarded (or no user is open): nothing to
        // load, and the bar would name no one. Back to the sign-in.
        RegistrarExcecao(
            QStringLiteral("Nenhuma empresa aberta para carregar (usuário \"%1\").").arg(usuario.Idpk),
            kClasseBackground, QStringLiteral("CarregaDadosEmpresa"));
        ControleBarra(false);
        pnMenu_->hide();
        Route().Open(QString::fromLatin1(routes::SIGNIN));
        return true;
    }

    // Offline the login fails; the company still opens from what is stored.
    try {
        runtime_->Sincronizacao().ApiAutenticar();
    } catch (...) {
        RegistrarExcecaoAtual(QStringLiteral("CarregaDadosEmpresa\\ApiAutenticar"));
    }
    runtime_->Sincronizador().VerificarPendenciasEnvio();
    AtualizarExibicaoEmpresa();
    pnSandbox_->setVisible(runtime_->Sincronizacao().Ambiente() == QLatin1String("S"));

    LoadUserPicture();
    lbNomeUsuario_->setText(usuario.Nome);
    lbNomeUsuario_->setToolTip(usuario.Nome);
    lbEmailUsuario_->setText(usuario.Email);
    lbEmailUsuario_->setToolTip(usuario.Email);

    const int vinculos = runtime_->Dm()
                             .Conexao()
                             .scalar(QStringLiteral("select count(*) from usuario_empresa "
                                                    "where use_usuario_idpk = :usuario"),
                                     {{QStringLiteral(":usuario"), usuario.Idpk.toLongLong()}})
                             .toInt();
    svgEmpresaFlecha_->setVisible(vinculos != 1);

    exibirUltimaSincronizacao();

    if (usuario.Senha.trimmed().isEmpty()) {
        Route().Open(QString::fromLatin1(routes::AUTENTICAR), TRouteParams::New());
        return true;
    }

    exibirUltimaSincronizacao();
    const QDateTime ultima = DataHoraUltimaSincronizacao();
    sync::Runtime* rt = runtime_;
    // A company never synchronized reads as long ago, as the zero moment does.
    if (!ultima.isValid() || ultima < Clock::now()) {
        // Taken as the timer takes it: the start loads the company with
        // nobody at the machine perhaps, and without a network no box may
        // hold the company's first screen, the document search and the
        // printing; the timer's next tick synchronizes once it is back.
        if (auto hold = rt->Sincronizador().IniciarSincronizacao(Chamada::Temporizador)) {
            // The synchronization shows its own texts; they close once the
            // company is loaded, or when the load fails.
            auto overlay = std::make_shared<BusyOverlay>();
            overlay->Assumir();
            TMyThread::Anonymous(
                [rt, hold, overlay] {
                    rt->Sessao().ConfiguracaoEmpresa().PreencherParametros();
                    rt->Sincronizador().BuscarAlteracoes(QString(), true);
                },
                [rt, hold, overlay] {
                    rt->Sessao().ConfiguracaoEmpresa().PreencheDadosEmpresaAberta(
                        rt->Sessao().Usuario().DadosUsuario().EmpresaAbertaIdpk, true);
                    overlay->Fechar();
                });
            return false;
        }
        // Another synchronization runs now and brings this company's
        // changes: open it as it is.
    }
    rt->Sessao().ConfiguracaoEmpresa().PreencheDadosEmpresaAberta(usuario.EmpresaAbertaIdpk, true);
    return false;
}

void TFrmBackGround::PrimeiraSincronizacaoOuAtualizacao(const QString& tipo, bool refezBD)
{
    runOnMain([this, tipo, refezBD] {
        if (!runtime_)
            return;
        sync::Runtime* rt = runtime_;
        const bool atualizacao = tipo == QLatin1String("atualizacao");
        // After an update it is the start's own synchronization, with
        // nobody at the machine perhaps: no box may hold it.
        auto hold =
            rt->Sincronizador().IniciarSincronizacao(atualizacao ? Chamada::Temporizador : Chamada::Usuario);
        if (!hold)
            return;
        QPointer<TFrmBackGround> janela(this);
        auto overlay = std::make_shared<BusyOverlay>();
        overlay->Assumir();
        // The gate goes with the work: the company load that follows takes
        // it again for its own synchronization.
        TMyThread::Anonymous(
            [rt, hold, overlay, atualizacao, refezBD] {
                sync::TSincronizador& s = rt->Sincronizador();
                if (!atualizacao)
                    s.ReceberTudo();
                else if (refezBD)
                    s.BuscarAlteracoesAtualizacao();
                else
                    s.BuscarAlteracoes(QString(), true);
            },
            [janela, overlay, atualizacao] {
                if (!janela)
                    return;
                const bool desviou = janela->CarregaDadosEmpresa();
                // The re-authentication or sign-in screen it went to stays.
                if (atualizacao && !desviou)
                    janela->Route().Open(QString::fromLatin1(routes::INICIO), TRouteParams::New());
                overlay->Fechar();
            });
    });
}

void TFrmBackGround::pnBtnSincronizarClick()
{
    if (!runtime_)
        return;
    sync::Runtime* rt = runtime_;
    auto hold = rt->Sincronizador().IniciarSincronizacao(Chamada::Usuario);
    if (!hold)
        return; // told "Ja existe uma sincronização em andamento!"
    auto overlay =
        std::make_shared<BusyOverlay>(QStringLiteral("Verificando pendências de sincronização..."));
    QPointer<TFrmBackGround> janela(this);
    TMyThread::Anonymous(
        [rt, hold, overlay] {
            sync::TSincronizador& s = rt->Sincronizador();
            s.VerificarPendenciasEnvio();
            if (!s.PendenciasEnvio().empty())
                s.EnviarTudo(rt->Sessao().Usuario().DadosUsuario().EmpresaAbertaIdpk);
            // The only run that uploads the error log.
            s.VerificarPendenciasEnvioErros();
            s.BuscarAlteracoes(QString(), true);
        },
        [janela, rt, hold, overlay] {
            if (!janela)
                return;
            TSessao& sessao = rt->Sessao();
            sessao.ConfiguracaoEmpresa().PreencheDadosEmpresaAberta(
                sessao.Usuario().DadosUsuario().EmpresaAbertaIdpk, false);
            sessao.Usuario().BuscarTabelaPrecoUsuarioEmpresa();
            if (rt->Sincronizador().AtualizarParametros())
                sessao.ConfiguracaoEmpresa().PreencherParametros();
            if (rt->Sincronizador().AtualizarTela()) {
                if (IRouteObject ativa = janela->Route().ActiveFrame())
                    if (auto* tela = qobject_cast<TFrmPai*>(ativa->getReference()))
                        tela->AtualizarTela();
            }
            overlay->Fechar();
        });
}

// --- company switch --------------------------------------------------------------------

void TFrmBackGround::pnEmpresaClick()
{
    popupEmpresas_->clear();
    if (!runtime_)
        return;
    const QString usuario = runtime_->Sessao().Usuario().DadosUsuario().Idpk;
    if (!ehIdpk(usuario))
        return;
    struct Empresa
    {
        QString idpk;
        QString nome;
    };
    std::vector<Empresa> empresas;
    {
        Statement st(
            runtime_->Dm().Conexao(),
            QStringLiteral("select coalesce(emp_idpk, use_empresa_idpk), emp_nome_razaosocial "
                           "from usuario_empresa left outer join empresa on emp_idpk = use_empresa_idpk "
                           "where use_usuario_idpk = :usuario"));
        st.bind(QStringLiteral(":usuario"), usuario.toLongLong());
        while (st.step())
            empresas.push_back({st.columnText(0), st.isNull(1) ? QString() : st.columnText(1)});
    }
    if (empresas.size() == 1)
        return;
    for (const Empresa& e : empresas) {
        // "&" would mark a shortcut letter in a menu caption.
        QAction* item =
            popupEmpresas_->addAction(QString(e.nome).replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setData(e.idpk);
        const QString idpk = e.idpk;
        connect(item, &QAction::triggered, this, [this, idpk] { menuEmpresaClick(idpk); });
    }
    popupEmpresas_->popup(pnEmpresa_->mapToGlobal(QPoint(0, pnEmpresa_->height())));
}

void TFrmBackGround::menuEmpresaClick(const QString& empresaIdpk)
{
    if (!runtime_)
        return;
    TSessao& sessao = runtime_->Sessao();
    if (empresaIdpk == sessao.ConfiguracaoEmpresa().DadosEmpresa().EmpresaIdpk)
        return;
    if (!runtime_->UsuarioTemEmpresa(empresaIdpk))
        return;
    // Not while a download runs: the hub's company would change between its
    // pages and the new company's mark would pass changes never fetched.
    auto hold = runtime_->Sincronizador().IniciarSincronizacao(Chamada::Usuario);
    if (!hold)
        return;
    sessao.Usuario().TrocarEmpresaAbertaUsuario(empresaIdpk);
    sessao.ConfiguracaoEmpresa().PreencheDadosEmpresaAberta(sessao.Usuario().DadosUsuario().EmpresaAbertaIdpk,
                                                            true);
    AtualizarExibicaoEmpresa();
    // The bar names the new company: its own last synchronization too.
    exibirUltimaSincronizacao();
}

// --- user panel and logoff ----------------------------------------------------------------

void TFrmBackGround::pnUsuarioClick()
{
    if (!pnDadosUsuario_->isHidden()) {
        pnDadosUsuario_->hide();
        return;
    }
    const QPoint botao = pnUsuario_->mapTo(this, QPoint(0, 0));
    pnDadosUsuario_->move(botao.x() + pnUsuario_->width() - pnDadosUsuario_->width(),
                          pnUsuario_->y() + pnBarra_->height());
    pnDadosUsuario_->show();
    pnDadosUsuario_->raise();
}

void TFrmBackGround::pnBtnDeslogarClick()
{
    if (!runtime_)
        return;
    sync::Runtime* rt = runtime_;
    auto hold = rt->IniciarSaida(buscaDocumentos_);
    if (!hold)
        return;
    pnDadosUsuario_->hide();
    auto overlay = std::make_shared<BusyOverlay>(
        QStringLiteral("Verificando pendências de sincronização do usuário..."));
    QPointer<TFrmBackGround> janela(this);
    TMyThread::Anonymous([rt, hold, overlay] { rt->EnviarPendenciasDaSaida(); },
                         [janela, rt, hold, overlay] {
                             rt->Sair();
                             if (!janela)
                                 return;
                             janela->ControleBarra(false);
                             janela->pnMenu_->hide();
                             overlay->Fechar();
                             janela->Route().Open(QString::fromLatin1(routes::SIGNIN));
                         });
}

// --- user picture ----------------------------------------------------------------------------

QString TFrmBackGround::CaminhoFotoUsuario(const QString& url)
{
    // The address's last path segment (never its query), reduced to safe
    // characters, its extension replaced by ".jpg".
    QString nome = QUrl(url.trimmed()).fileName();
    for (QChar& c : nome) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                        u == '.' || u == '_' || u == '-';
        if (!ok)
            c = QLatin1Char('_');
    }
    const qsizetype ponto = nome.lastIndexOf(QLatin1Char('.'));
    QString base = ponto > 0 ? nome.left(ponto) : nome;
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    if (base.isEmpty())
        base = QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex());
    return Paths::safeChildPath(pastaFotosUsuario(), base + QStringLiteral(".jpg"));
}

void TFrmBackGround::carregarFotoUsuario(const QString& caminho)
{
    const QPixmap foto(caminho);
    if (foto.isNull())
        return; // a file that is no picture leaves the display as it was
    ImgFotoUsuario_->setPixmap(redonda(foto, ImgFotoUsuario_->width()));
    ImgFotoUsuario_->show();
    svgFotoUsuario_->hide();
}

void TFrmBackGround::LoadUserPicture()
{
    if (!runtime_)
        return;
    const QString url = runtime_->Sessao().Usuario().DadosUsuario().ImagemPerfil.trimmed();
    const QString caminho = url.isEmpty() ? QString() : CaminhoFotoUsuario(url);
    if (caminho.isEmpty()) {
        svgFotoUsuario_->show();
        ImgFotoUsuario_->clear();
        ImgFotoUsuario_->hide();
        return;
    }
    Paths::ensureFolder(pastaFotosUsuario());
    if (QFileInfo::exists(caminho)) {
        carregarFotoUsuario(caminho);
        return;
    }
    sync::Runtime* rt = runtime_;
    QPointer<TFrmBackGround> janela(this);
    TMyThread::Anonymous(
        [rt, url, caminho] {
            // Under another name until it proves to be a picture: an error
            // page must never become the cached picture for good.
            const QString parcial = caminho + QStringLiteral(".baixando");
            QFile::remove(parcial);
            if (!rt->Sessao().Cache().baixar(url, parcial, CacheArquivos::kMaxPictureBytes))
                return;
            if (!ehImagemLegivel(parcial)) {
                RegistrarExcecao(QStringLiteral("A foto do usuário em %1 não é uma imagem.").arg(url),
                                 kClasseBackground, QStringLiteral("LoadUserPicture"));
                QFile::remove(parcial);
                return;
            }
            QFile::remove(caminho);
            QFile::rename(parcial, caminho);
        },
        [janela, caminho] {
            if (janela && QFileInfo::exists(caminho))
                janela->carregarFotoUsuario(caminho);
        });
}

} // namespace zk

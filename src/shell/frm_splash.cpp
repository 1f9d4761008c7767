#include "shell/frm_splash.h"

#include "core/base/device.h"
#include "core/base/errorsink.h"
#include "core/base/mythread.h"
#include "core/base/screenservices.h"
#include "shell/busy_spinner.h"
#include "shell/routes.h"
#include "shell/screen_helpers.h"
#include "shell/shell_fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace zk {
namespace {

const QString kClasseSplash = QStringLiteral("TFrmSplash");
const QString kAtualizacao = QStringLiteral("atualizacao");
const QString kResetar = QStringLiteral("resetar");
const QString kRefazerBd = QStringLiteral("refazer_bd");

void toast(const QString& texto)
{
    screenServices().ExibirMensagemAviso(texto, QStringLiteral("aviso"), QStringLiteral("TopCentro"), 5);
}

QString statusDe(const std::optional<Json>& resposta)
{
    return resposta && resposta->is_object() ? ObterValorJsonTexto(*resposta, "status") : QString();
}

} // namespace

// The background part of one run, step by step. Screen changes go to the
// main thread and are waited for; the frame may be gone by then (the program
// is ending), and then they do nothing.
class TFrmSplash::Sequencia
{
public:
    Sequencia(QPointer<TFrmSplash> tela, ContextoSplash c, std::shared_ptr<Estado> estado)
        : tela_(std::move(tela)), c_(std::move(c)), estado_(std::move(estado))
    {}

    void executar()
    {
        try {
            passos();
        } catch (...) {
            RegistrarExcecaoAtual(QStringLiteral("CarregarInformacoes"));
            parar();
        }
        critico_.reset();
    }

private:
    void passos()
    {
        QThread::msleep(1000);
        iniciarVerificacaoAtualizacao();
        exibir(QStringLiteral("Verificando versão..."));
        if (versaoEmDia()) {
            concluir();
            return;
        }
        exibir(QStringLiteral("Atualizando aplicativo..."));
        QThread::msleep(100);
        if (!c_.temInternet()) {
            // Done at an earlier start but for a script kept for a later one:
            // nothing is left to fetch, and the start goes on.
            if (atualizacaoConcluida()) {
                concluirScriptsGuardados();
                concluir();
                return;
            }
            parar(QStringLiteral("Não é possível efetuar a atualização sem conexão com a internet!"));
            return;
        }
        // Cut short between the scripts and the rebuild, the database would
        // be left half-updated or without its saved users: the end waits.
        critico_.emplace();
        const std::shared_ptr<void> scripts = c_.reservarScripts ? c_.reservarScripts() : nullptr;
        const std::optional<QString> marcador = c_.aplicarScripts();
        if (!marcador) {
            // Recording the version now would lose the release's scripts for
            // good: no later start would fetch them.
            scriptsNaoBaixados();
            if (atualizacaoConcluida())
                concluirScriptsGuardados();
            concluir();
            return;
        }
        estado_->refazerBDOuResetar = *marcador;
        if (estado_->refazerBDOuResetar == kResetar)
            resetar();
        else if (estado_->refazerBDOuResetar == kRefazerBd && !refazer())
            return;
        critico_.reset();
        c_.gravarVersaoBd(QString::number(c_.versaoPrograma()));
        estado_->tipoAbertura = estado_->tipoAbertura == kResetar ? QString() : kAtualizacao;
        concluir();
    }

    // Only kept scripts wait: they run now when their cause is gone. The
    // program's own update needs nothing more, so no after-update hand-over.
    void concluirScriptsGuardados()
    {
        critico_.emplace();
        const std::shared_ptr<void> scripts = c_.reservarScripts ? c_.reservarScripts() : nullptr;
        c_.executarScriptsGuardados();
        critico_.reset();
        c_.gravarVersaoBd(QString::number(c_.versaoPrograma()));
    }

    bool atualizacaoConcluida() const { return c_.atualizacaoConcluida && c_.atualizacaoConcluida(); }

    void scriptsNaoBaixados()
    {
        RegistrarExcecao(QStringLiteral("The update scripts of version %1 could not be fetched: the service "
                                        "gave no answer that reads. versao_bd is left as it was; the next "
                                        "start with the internet fetches them again.")
                             .arg(c_.versaoPrograma()),
                         QStringLiteral("Exception"), QStringLiteral("BaixarSqlAtualizacao"));
        toast(QStringLiteral("Não foi possível baixar a atualização do banco de dados do Zelkória "
                             "Impressão.\r\nEla será feita no próximo início com conexão com a internet."));
    }

    void iniciarVerificacaoAtualizacao()
    {
        if (c_.temInternet())
            c_.verificarAtualizacao();
        else
            toast(QStringLiteral("Não foi possível verificar se existe atualização do Zelkória Impressão.\r\n"
                                 "Sem conexão com a internet."));
    }

    // True when the database is at the program's version. A new database
    // records the program's version and runs no script.
    bool versaoEmDia()
    {
        const int programa = c_.versaoPrograma();
        const std::optional<QString> versaoBd = c_.lerVersaoBd();
        if (!versaoBd) {
            c_.gravarVersaoBd(QString::number(programa));
            return true;
        }
        return std::max(versaoParaInteiro(*versaoBd), 0) >= programa;
    }

    void resetar()
    {
        toast(QStringLiteral("Atualização necessita que seja feito um novo login!"));
        c_.resetarBanco();
        c_.removerMarcadores();
        estado_->tipoAbertura = kResetar;
    }

    // False when the open user's re-login was refused (the run stops).
    bool refazer()
    {
        estado_->refazerBd = true;
        c_.refazerBanco();
        c_.removerMarcadores();
        // Rebuilt: the re-logins that follow may take long and need no wait.
        critico_.reset();
        exibir(QStringLiteral("Sincronizando informações..."));
        const UsuarioGuardado aberto = c_.usuarioAberto();
        // Without an open user (signed off before the update) there is
        // nobody to sign in again here; the sign-in screen follows.
        if (!aberto.idpk.isEmpty()) {
            const std::optional<Json> resposta = c_.autenticar(aberto.email, aberto.senha);
            if (statusDe(resposta) != QLatin1String("sucesso")) {
                parar(QStringLiteral("Não foi possível logar no Zelkória."));
                return false;
            }
            c_.salvarLogin(*resposta, true, aberto.senha);
        }
        for (const UsuarioGuardado& outro : c_.outrosUsuarios(aberto.idpk)) {
            const std::optional<Json> resposta = c_.autenticar(outro.email, outro.senha);
            const QString status = statusDe(resposta);
            if (status == QLatin1String("sucesso"))
                c_.salvarLogin(*resposta, false, outro.senha);
            else if (status == QLatin1String("erro"))
                c_.descartarCredenciais(outro.idpk);
        }
        return true;
    }

    void concluir()
    {
        naTela([](TFrmSplash& t) {
            t.lbInfo_->setText(QStringLiteral("Carregando dados da empresa..."));
            t.aiLoading_->hide();
        });
    }

    void exibir(const QString& texto)
    {
        naTela([texto](TFrmSplash& t) { t.lbInfo_->setText(texto); });
    }

    // Stops the run: the reason (when given) and "Reabra o aplicativo...".
    void parar(const QString& motivo = QString())
    {
        estado_->parado = true;
        naTela([motivo](TFrmSplash& t) {
            if (!motivo.isEmpty())
                t.lbInfo_->setText(motivo);
            t.lbErro_->show();
        });
    }

    void naTela(const std::function<void(TFrmSplash&)>& mudanca)
    {
        runOnMainThreadAndWait([tela = tela_, &mudanca] {
            if (tela)
                mudanca(*tela);
        });
    }

    QPointer<TFrmSplash> tela_;
    ContextoSplash c_;
    std::shared_ptr<Estado> estado_;
    std::optional<TrabalhoCritico> critico_;
};

TFrmSplash::TFrmSplash(QWidget* owner, ContextoSplash contexto)
    : TFrmPai(owner), contexto_(std::move(contexto))
{
    setObjectName(QStringLiteral("TFrmSplash"));

    pnInfo_ = new QFrame(PnFundo());
    pnInfo_->setObjectName(QStringLiteral("PnInfo"));
    pnInfo_->setFixedSize(233, 113);
    pnInfo_->setAutoFillBackground(true);
    QPalette branco = pnInfo_->palette();
    branco.setColor(QPalette::Window, Qt::white);
    pnInfo_->setPalette(branco);
    auto* linha = new QHBoxLayout(pnInfo_);
    // Tight: the longest status text needs five lines in the panel's size.
    linha->setContentsMargins(6, 4, 6, 4);
    linha->setSpacing(4);
    aiLoading_ = new BusySpinner(pnInfo_);
    aiLoading_->setObjectName(QStringLiteral("AiLoading"));
    aiLoading_->setFixedSize(32, 32);
    linha->addWidget(aiLoading_, 0, Qt::AlignVCenter);
    lbInfo_ = new QLabel(pnInfo_);
    lbInfo_->setObjectName(QStringLiteral("LbInfo"));
    lbInfo_->setTextFormat(Qt::PlainText);
    lbInfo_->setAlignment(Qt::AlignCenter);
    lbInfo_->setWordWrap(true);
    lbInfo_->setFont(fonts::fonte(16, fonts::Corte::Semibold, true));
    linha->addWidget(lbInfo_, 1);

    lbErro_ = new QLabel(QStringLiteral("Reabra o aplicativo..."), PnFundo());
    lbErro_->setObjectName(QStringLiteral("LbErro"));
    lbErro_->setTextFormat(Qt::PlainText);
    lbErro_->setAlignment(Qt::AlignCenter);
    lbErro_->setFont(fonts::fonte(16, fonts::Corte::Normal, true));
    QPalette vermelho = lbErro_->palette();
    vermelho.setColor(QPalette::WindowText, QColor(0xE0, 0x1E, 0x1E));
    lbErro_->setPalette(vermelho);
    lbErro_->hide();
}

TFrmSplash::~TFrmSplash() = default;

void TFrmSplash::resizeEvent(QResizeEvent* event)
{
    TFrmPai::resizeEvent(event);
    CentralizarPainel(pnInfo_, PnFundo());
    const int altura = lbErro_->sizeHint().height() + 16;
    lbErro_->setGeometry(0, PnFundo()->height() - altura, PnFundo()->width(), altura);
}

void TFrmSplash::OnEnter()
{
    CentralizarPainel(pnInfo_, PnFundo());
    QPointer<TFrmSplash> tela(this);
    TMyThread::Anonymous([] { QThread::msleep(300); },
                         [tela] {
                             if (!tela)
                                 return;
                             tela->lbInfo_->setText(QStringLiteral("Carregando informações..."));
                             tela->CarregarInformacoes();
                         });
}

void TFrmSplash::CarregarInformacoes()
{
    lbInfo_->setText(QStringLiteral("Verificando/Baixando dependências..."));
    *estado_ = Estado{};
    auto sequencia = std::make_shared<Sequencia>(QPointer<TFrmSplash>(this), contexto_, estado_);
    QPointer<TFrmSplash> tela(this);
    TMyThread::Anonymous([sequencia] { sequencia->executar(); },
                         [tela] {
                             if (tela)
                                 tela->entregar();
                         });
}

void TFrmSplash::entregar()
{
    if (estado_->parado)
        return; // the splash stays with its message
    try {
        const UsuarioGuardado usuario = contexto_.usuarioAberto();
        if (usuario.idpk.isEmpty()) {
            contexto_.abrir(QString::fromLatin1(routes::SIGNIN));
            return;
        }
        const QDateTime ultima = contexto_.ultimaSincronizacao(usuario.empresaAbertaIdpk);
        screenServices().setDataHoraUltimaSincronizacao(ultima);
        if (ultima.isValid())
            contexto_.carregaDadosEmpresa();
        else if (estado_->tipoAbertura == kAtualizacao)
            contexto_.primeiraSincronizacaoOuAtualizacao(kAtualizacao, estado_->refazerBd);
        else
            contexto_.primeiraSincronizacaoOuAtualizacao(QStringLiteral("primeira_sinc"), false);
    } catch (...) {
        RegistrarExcecaoAtual(QStringLiteral("CarregarInformacoes\\Entregar"));
        estado_->parado = true;
        lbErro_->show();
    }
}

} // namespace zk

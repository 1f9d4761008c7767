/*
 * Builds the sign-in card inside PnFundo and runs the sign-in. The constructor lays out the icon,
 * the title, the e-mail and password fields, "Mostrar senha" and "Acessar". Enter in the e-mail
 * field moves focus; Enter in the password field and a click on the panel both call
 * PnAcessarClick. OnEnter resets the password state, and PnAcessarClick checks the fields, sets
 * the shared entrando_ flag, shows the busy overlay and hands entrar and primeiraSincronizacao to
 * a worker, whose completion callable clears the flag and closes the overlay.
 */
#include "shell/frm_login.h"

#include "core/base/errorsink.h"
#include "core/base/mythread.h"
#include "core/base/screenservices.h"
#include "shell/clickable_panel.h"
#include "shell/controles_formulario.h"
#include "shell/painted_icon.h"
#include "shell/screen_helpers.h"
#include "shell/shell_fonts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <exception>

namespace zk {
namespace {

const QString kPosicao = QStringLiteral("TopCentro");

// Every toast on this screen lasts 5 seconds at the top centre; it is called both from the click
// and from inside the worker's callable.
void toast(const QString& texto, const QString& tipo)
{
    screenServices().ExibirMensagemAviso(texto, tipo, kPosicao, 5);
}

} // namespace

TFrmLogin::TFrmLogin(QWidget* owner, ContextoLogin contexto) : TFrmPai(owner), contexto_(std::move(contexto))
{
    setObjectName(QStringLiteral("TFrmLogin"));

    pnCorpo_ = new QFrame(PnFundo());
    pnCorpo_->setObjectName(QStringLiteral("PnCorpo"));
    pnCorpo_->setFixedSize(575, 267);
    pnCorpo_->setAutoFillBackground(true);
    QPalette branco = pnCorpo_->palette();
    branco.setColor(QPalette::Window, Qt::white);
    pnCorpo_->setPalette(branco);

    auto* layout = new QVBoxLayout(pnCorpo_);
    layout->setContentsMargins(40, 10, 40, 12);
    layout->setSpacing(3);

    auto* image1 = new PaintedIcon(PaintedIcon::Shape::Printer, kAzulBotao, pnCorpo_);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setFixedSize(40, 40);
    layout->addWidget(image1, 0, Qt::AlignHCenter);

    auto* label1 = new QLabel(QStringLiteral("Para acessar, informe suas credenciais!"), pnCorpo_);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setTextFormat(Qt::PlainText);
    label1->setAlignment(Qt::AlignCenter);
    label1->setFont(fonts::fonte(19, fonts::Corte::Semibold, true));
    layout->addWidget(label1);

    edtEmail_ = adicionarCampo(layout, pnCorpo_, QStringLiteral("Email:"), QStringLiteral("EdtEmail"),
                               QStringLiteral("Informe seu email..."));
    edtSenha_ = adicionarCampo(layout, pnCorpo_, QStringLiteral("Senha:"), QStringLiteral("EdtSenha"),
                               QStringLiteral("Informe sua senha..."));
    // The password starts masked; the checkbox is the only thing that unmasks it.
    mascararSenha(edtSenha_, true);

    auto* rodape = new QHBoxLayout;
    cbMostrarSenha_ = new QCheckBox(QStringLiteral("Mostrar senha"), pnCorpo_);
    cbMostrarSenha_->setObjectName(QStringLiteral("CbMostrarSenha"));
    cbMostrarSenha_->setFont(fonts::fonte(12));
    rodape->addWidget(cbMostrarSenha_);
    rodape->addStretch(1);
    pnAcessar_ =
        criarBotaoPainel(pnCorpo_, QStringLiteral("PnAcessar"), QStringLiteral("Acessar"), kAzulBotao);
    pnAcessar_->setFixedWidth(160);
    rodape->addWidget(pnAcessar_);
    layout->addSpacing(6);
    layout->addLayout(rodape);

    connect(edtEmail_, &QLineEdit::returnPressed, this, [this] { edtSenha_->setFocus(); });
    connect(edtSenha_, &QLineEdit::returnPressed, this, &TFrmLogin::PnAcessarClick);
    // The box means "show", so the mask flag passed is its inverse.
    connect(cbMostrarSenha_, &QCheckBox::toggled, this,
            [this](bool mostrar) { mascararSenha(edtSenha_, !mostrar); });
    connect(pnAcessar_, &ClickablePanel::clicked, this, &TFrmLogin::PnAcessarClick);
    // This is the first placement; resizeEvent and OnEnter place the card again whenever sizes
    // change.
    centralizar();
}

TFrmLogin::~TFrmLogin() = default;

void TFrmLogin::OnEnter()
{
    screenServices().OcultarMenuLateral();
    screenServices().ControleBarra(false);
    // If the box was checked, unchecking emits toggled(false), which masks. If it was already
    // unchecked, no signal fires, so the explicit mask below is still needed.
    cbMostrarSenha_->setChecked(false);
    // The screen is kept for the whole run: after a logoff it must not hold
    // the password of whoever signed in last, or "Acessar" would sign them
    // back in.
    edtSenha_->clear();
    mascararSenha(edtSenha_, true);
    centralizar();
    edtEmail_->setFocus();
}

void TFrmLogin::PnAcessarClick()
{
    // A second click or Enter while the worker runs ends here, because the flag stays true until
    // the completion callable clears it.
    if (*entrando_)
        return;
    const QString email = edtEmail_->text();
    const QString senha = edtSenha_->text();
    // Trimming is used only for this check; the texts are sent as typed, so " a@b " goes to entrar
    // with its spaces.
    if (email.trimmed().isEmpty() || senha.trimmed().isEmpty()) {
        toast(QStringLiteral("Desculpe, usuário ou senha não informado."), QStringLiteral("erro"));
        return;
    }
    *entrando_ = true;
    screenServices().ExibirAguardando(QStringLiteral("Efetuando login..."));
    // The completion callable captures only this shared flag and not this, so it can clear the
    // flag even after the screen is freed.
    auto entrando = entrando_;
    TMyThread::Anonymous(
        [contexto = contexto_, email, senha] {
            ResultadoLogin resultado;
            try {
                resultado = contexto.entrar(email, senha);
            } catch (const std::exception& e) {
                // The answer could not be stored: nothing of it was kept, so
                // no synchronization may start for it.
                RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("std::exception"),
                                 QStringLiteral("PnAcessarClick\\SalvarLogin"));
                toast(QStringLiteral("Não foi possível salvar o login: ") + QString::fromUtf8(e.what()),
                      QStringLiteral("erro"));
                // Returning here skips primeiraSincronizacao, so nothing is synchronized for an
                // answer that was not stored.
                return;
            }
            // Only Ok falls through to the synchronization. SemConexao toasts as a warning and
            // Recusada as an error, each with the message that entrar supplied.
            switch (resultado.tipo) {
            case ResultadoLogin::Tipo::SemConexao:
                toast(resultado.mensagem, QStringLiteral("aviso"));
                return;
            case ResultadoLogin::Tipo::Recusada:
                toast(resultado.mensagem, QStringLiteral("erro"));
                return;
            case ResultadoLogin::Tipo::Ok:
                break;
            }
            // An empty primeiraSincronizacao callable is simply skipped.
            if (contexto.primeiraSincronizacao)
                contexto.primeiraSincronizacao();
        },
        [entrando] {
            *entrando = false;
            screenServices().FecharAguardando();
        });
}

void TFrmLogin::resizeEvent(QResizeEvent* event)
{
    TFrmPai::resizeEvent(event);
    // The card has a fixed size and no layout moves it, so it is placed again after every resize.
    centralizar();
}

void TFrmLogin::centralizar()
{
    CentralizarPainel(pnCorpo_, PnFundo());
}

} // namespace zk

/*
 * The screen shown when the signed-in user must give the password again. The constructor builds
 * the title, a yellow warning, a greeting line and a fixed-size field panel inside a body widget,
 * and an event filter on that body keeps the panel centred. SetParams hides the menu and bar and
 * fills the greeting and the disabled e-mail from the context. OnEnter calls pararBusca, and
 * OnExit shows the menu and bar again. "Acessar" runs reautenticar on a worker guarded by the
 * shared autenticando_ flag and calls abrirEmpresa on success; "Desconectar" asks for
 * confirmation, then calls desconectar and opens the sign-in route.
 */
#include "shell/frm_reautenticar.h"

#include "core/base/mythread.h"
#include "core/base/screenservices.h"
#include "shell/clickable_panel.h"
#include "shell/controles_formulario.h"
#include "shell/painted_icon.h"
#include "shell/routes.h"
#include "shell/screen_helpers.h"
#include "shell/shell_fonts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QVBoxLayout>

namespace zk {
namespace {

// The label is plain text, so a user name placed in the greeting shows exactly as given.
QLabel* rotulo(QWidget* parent, const QString& texto, const QFont& fonte)
{
    auto* label = new QLabel(texto, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(fonte);
    return label;
}

} // namespace

TFrmReautenticar::TFrmReautenticar(QWidget* owner, ContextoReautenticar contexto)
    : TFrmPai(owner), contexto_(std::move(contexto))
{
    setObjectName(QStringLiteral("TFrmReautenticar"));
    auto* fundo = new QVBoxLayout(PnFundo());
    fundo->setContentsMargins(20, 14, 20, 14);

    fundo->addWidget(rotulo(PnFundo(), QStringLiteral("Reautenticar usuário"),
                            fonts::fonte(22, fonts::Corte::Semibold, true)));

    auto* aviso = new QFrame(PnFundo());
    aviso->setObjectName(QStringLiteral("PnAviso"));
    aviso->setAutoFillBackground(true);
    QPalette amarelo = aviso->palette();
    amarelo.setColor(QPalette::Window, QColor(0xFF, 0xEA, 0xA8));
    aviso->setPalette(amarelo);
    auto* linhaAviso = new QHBoxLayout(aviso);
    auto* iconeAviso = new PaintedIcon(PaintedIcon::Shape::Triangle, QColor(0xF0, 0x8C, 0x00), aviso);
    iconeAviso->setFixedSize(28, 28);
    linhaAviso->addWidget(iconeAviso);
    linhaAviso->addWidget(
        rotulo(aviso,
               QStringLiteral("Para continuar usando o Zelkória Impressão é necessário reautenticar! \r\n"
                              "Informe a senha e clique em autenticar."),
               fonts::fonte(13)),
        1);
    fundo->addWidget(aviso);

    auto* linhaUsuario = new QHBoxLayout;
    auto* iconeUsuario = new PaintedIcon(PaintedIcon::Shape::InfoCircle, kAzulBotao, PnFundo());
    iconeUsuario->setFixedSize(32, 32);
    linhaUsuario->addWidget(iconeUsuario);
    lbDescricao_ = rotulo(PnFundo(), QString(), fonts::fonte(14));
    lbDescricao_->setObjectName(QStringLiteral("LbDescricao"));
    linhaUsuario->addWidget(lbDescricao_, 1);
    fundo->addLayout(linhaUsuario);

    auto* corpo = new QWidget(PnFundo());
    corpo->setObjectName(QStringLiteral("PnCorpo"));
    // The body has no layout, so this filter is what moves pnCampos_ back to the centre on each
    // resize.
    corpo->installEventFilter(this);
    fundo->addWidget(corpo, 1);

    pnCampos_ = new QFrame(corpo);
    pnCampos_->setObjectName(QStringLiteral("PnCampos"));
    pnCampos_->setFixedSize(420, 250);
    auto* campos = new QVBoxLayout(pnCampos_);
    edtEmail_ =
        adicionarCampo(campos, pnCampos_, QStringLiteral("Email:"), QStringLiteral("EdtEmail"), QString());
    // The e-mail is read-only here; SetParams fills it from the context.
    edtEmail_->setEnabled(false);
    edtSenha_ = adicionarCampo(campos, pnCampos_, QStringLiteral("Senha:"), QStringLiteral("EdtSenha"),
                               QStringLiteral("Informe sua senha..."));
    // Shown masked: the screen may be open on a shop counter.
    mascararSenha(edtSenha_, true);
    campos->addSpacing(8);
    pnBtnAutenticar_ =
        criarBotaoPainel(pnCampos_, QStringLiteral("PnBtnAutenticar"), QStringLiteral("Acessar"), kAzulBotao);
    campos->addWidget(pnBtnAutenticar_);
    pnBtnDesconectar_ = criarBotaoPainel(pnCampos_, QStringLiteral("PnBtnDesconectar"),
                                         QStringLiteral("Desconectar minha conta"), kCinzaBotao);
    campos->addWidget(pnBtnDesconectar_);
    // The button is disabled until a password is typed; textChanged enables it whenever the field
    // is non-empty.
    pnBtnAutenticar_->setEnabled(false);

    connect(edtSenha_, &QLineEdit::textChanged, this,
            [this](const QString& senha) { pnBtnAutenticar_->setEnabled(!senha.isEmpty()); });
    connect(edtSenha_, &QLineEdit::returnPressed, this, &TFrmReautenticar::PnBtnAutenticarClick);
    connect(pnBtnAutenticar_, &ClickablePanel::clicked, this, &TFrmReautenticar::PnBtnAutenticarClick);
    connect(pnBtnDesconectar_, &ClickablePanel::clicked, this, &TFrmReautenticar::PnBtnDesconectarClick);
}

TFrmReautenticar::~TFrmReautenticar() = default;

void TFrmReautenticar::SetParams(const Json& params)
{
    TFrmPai::SetParams(params);
    // The menu and bar are hidden here rather than in OnEnter; OnExit restores them.
    exibirMenuEBarra(false);
    // A missing callback gives an empty name, and the greeting then reads "Olá , ...".
    const QString nome = contexto_.nomeUsuario ? contexto_.nomeUsuario() : QString();
    lbDescricao_->setText(QStringLiteral("Olá ") + nome +
                          QStringLiteral(", seu aplicativo foi desconectado. ") +
                          QStringLiteral("Informe sua senha de acesso para continuar..."));
    edtEmail_->setText(contexto_.emailUsuario ? contexto_.emailUsuario() : QString());
    // Each arrival of parameters discards any password left from before.
    edtSenha_->clear();
}

void TFrmReautenticar::OnEnter()
{
    if (contexto_.pararBusca)
        contexto_.pararBusca();
    // With no e-mail loaded, focus is left where it was.
    if (!edtEmail_->text().trimmed().isEmpty())
        edtSenha_->setFocus();
}

void TFrmReautenticar::OnExit()
{
    exibirMenuEBarra(true);
}

void TFrmReautenticar::exibirMenuEBarra(bool exibir)
{
    screenServices().ControleBarra(exibir);
    if (exibir)
        screenServices().ExibirMenuLateral();
    else
        screenServices().OcultarMenuLateral();
}

void TFrmReautenticar::PnBtnAutenticarClick()
{
    // A click or Enter during a running authentication ends here, until the completion callable
    // clears the flag.
    if (*autenticando_)
        return;
    *autenticando_ = true;
    screenServices().ExibirAguardando(QStringLiteral("Autenticando..."));
    const QString email = edtEmail_->text();
    const QString senha = edtSenha_->text();
    const QString nome = contexto_.nomeUsuario ? contexto_.nomeUsuario() : QString();
    // This flag is shared between the two callables: the work sets it on Ok, and the completion
    // reads it to decide on abrirEmpresa.
    auto sucesso = std::make_shared<bool>(false);
    // The completion captures only shared copies and callables, never this, so it does not touch
    // the screen after the screen is freed.
    auto autenticando = autenticando_;
    TMyThread::Anonymous(
        [reautenticar = contexto_.reautenticar, email, senha, nome, sucesso] {
            const ResultadoReautenticacao r = reautenticar(email, senha);
            // The overlay is closed before any toast; the completion closes it again for the case
            // where reautenticar threw.
            screenServices().FecharAguardando();
            switch (r) {
            case ResultadoReautenticacao::Ok:
                *sucesso = true;
                return;
            case ResultadoReautenticacao::SemConexao:
                screenServices().ExibirMensagemAviso(QStringLiteral("Dispositivo sem conexão de internet."),
                                                     QStringLiteral("erro"), QStringLiteral("TopCentro"), 6);
                return;
            case ResultadoReautenticacao::Recusada:
                screenServices().ExibirMensagemAviso(
                    QStringLiteral("Desculpe, a senha informada não pertence ao usuário \"") + nome +
                        QStringLiteral("\"."),
                    QStringLiteral("erro"), QStringLiteral("TopCentro"), 5);
                return;
            }
        },
        [autenticando, sucesso, abrirEmpresa = contexto_.abrirEmpresa] {
            *autenticando = false;
            // Also when the work threw.
            screenServices().FecharAguardando();
            // The company is opened only after an Ok, and only when abrirEmpresa is set.
            if (*sucesso && abrirEmpresa)
                abrirEmpresa();
        });
}

void TFrmReautenticar::PnBtnDesconectarClick()
{
    // Disconnecting is refused while an authentication runs.
    if (*autenticando_)
        return;
    // Declining the question leaves the screen and the account as they are.
    if (!screenServices().Perguntar(
            QStringLiteral("Deseja realmente efetuar o logof de seu aplicativo?\r\n\r\n"
                           "Caso efetuar o logof, todos os seus dados serão apagados!"),
            QStringLiteral("Pergunta"), IconeMensagem::Pergunta))
        return;
    // The work only sleeps 50 ms; desconectar itself runs in the completion callable.
    TMyThread::Anonymous([] { QThread::msleep(50); },
                         [desconectar = contexto_.desconectar] {
                             // A missing desconectar, or one returning false, gives the
                             // wait-for-synchronization toast and stays on this screen; only true
                             // leads to sign-in.
                             if (!desconectar || !desconectar()) {
                                 screenServices().ExibirMensagemAviso(
                                     QStringLiteral("Aguarde a sincronização terminar para desconectar."),
                                     QStringLiteral("aviso"), QStringLiteral("TopCentro"), 5);
                                 return;
                             }
                             // Opens the sign-in screen without parameters.
                             screenServices().AbrirRota(QString::fromLatin1(routes::SIGNIN), std::nullopt);
                         });
}

bool TFrmReautenticar::eventFilter(QObject* watched, QEvent* event)
{
    // pnCampos_ is created after the filter is installed, hence the null check before it is read.
    if (pnCampos_ && watched == pnCampos_->parentWidget() && event->type() == QEvent::Resize)
        CentralizarPainel(pnCampos_, pnCampos_->parentWidget());
    // The event is always passed on, never consumed here.
    return TFrmPai::eventFilter(watched, event);
}

} // namespace zk

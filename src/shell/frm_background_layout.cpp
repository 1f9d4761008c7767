// The main window's parts: the top bar with the company, the status blocks,
// the synchronize button and the user button; the floating user panel; the
// side menu with its entries, the update and sandbox notes, the arrows and
// the version label.
#include "shell/clickable_panel.h"
#include "shell/elided_label.h"
#include "shell/estilo_principal.h"
#include "shell/frm_background.h"
#include "shell/painted_icon.h"
#include "shell/shell_fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace zk {
using namespace style;

namespace {

// Creates a painted icon with a square fixed size and an object name. The icon has a Qt parent, so
// it is deleted along with that parent, but the caller still has to add it to a layout to place
// it.
PaintedIcon* icone(PaintedIcon::Shape shape, const QColor& color, QWidget* parent, const char* name, int size)
{
    auto* icon = new PaintedIcon(shape, color, parent);
    icon->setObjectName(QString::fromLatin1(name));
    icon->setFixedSize(size, size);
    return icon;
}

// Only the parent and object name are set here. Each caller chooses the label's font, maximum
// width and size policy, and these decide where the text gets shortened.
ElidedLabel* elidedLabel(QWidget* parent, const char* name)
{
    auto* label = new ElidedLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Creates a square label with centred plain text. It is added to a layout next to a painted
// default icon, and only one of the two is meant to be visible at a time.
QLabel* picture(QWidget* parent, const char* name, int size)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFixedSize(size, size);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// Builds the 40-pixel top bar. From left to right it holds the company panel, a stretch, the two
// status blocks, the synchronize button and the user button. Each widget that is changed later is
// kept in a member. The click signals are connected only after all the widgets exist.
void TFrmBackGround::construirBarra()
{
    pnBarra_ = new QFrame(this);
    pnBarra_->setObjectName(QStringLiteral("pnBarra"));
    // The fixed height matches the user button. The bar is 40 high, and the layout takes 2 off the
    // top and 2 off the bottom, which leaves exactly the 36 that pnUsuario_ is fixed to.
    pnBarra_->setFixedHeight(40);
    fill(pnBarra_, kAzulClaro);

    auto* layout = new QHBoxLayout(pnBarra_);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(20);

    pnEmpresa_ = new ClickablePanel(pnBarra_);
    pnEmpresa_->setObjectName(QStringLiteral("pnEmpresa"));
    auto* empresa = new QHBoxLayout(pnEmpresa_);
    empresa->setContentsMargins(0, 0, 0, 0);
    empresa->setSpacing(8);
    // The company picture starts hidden and the painted default icon is shown. A hidden widget
    // takes no space in a box layout, so toggling the visibility of these two widgets switches
    // which one appears without moving the texts.
    imgEmpresa_ = picture(pnEmpresa_, "imgEmpresa", 32);
    imgEmpresa_->hide();
    ImgEmpresaDefault_ = icone(PaintedIcon::Shape::Company, kAzulIcone, pnEmpresa_, "ImgEmpresaDefault", 30);
    // This layout has no parent. addLayout on the company row later adopts it, and the name and
    // document labels are stacked inside it.
    auto* textos = new QVBoxLayout;
    textos->setContentsMargins(0, 0, 0, 0);
    textos->setSpacing(0);
    lbNomeEmpresa_ = elidedLabel(pnEmpresa_, "lbNomeEmpresa");
    lbNomeEmpresa_->setFont(fonts::fonte(12, fonts::Corte::Semibold, true));
    // A long name is shortened at the panel's edge rather than pushing the bar.
    lbNomeEmpresa_->setMaximumWidth(380);
    // A Preferred horizontal policy lets the name label shrink below its text width, up to the 380
    // cap, when the bar is narrow.
    lbNomeEmpresa_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    lbDocumentoEmpresa_ = plainLabel(QString(), pnEmpresa_, "lbDocumentoEmpresa");
    textos->addWidget(lbNomeEmpresa_);
    textos->addWidget(lbDocumentoEmpresa_);
    svgEmpresaFlecha_ =
        icone(PaintedIcon::Shape::ChevronDown, kAzulIcone, pnEmpresa_, "svgEmpresaFlecha", 16);
    empresa->addWidget(imgEmpresa_);
    empresa->addWidget(ImgEmpresaDefault_);
    empresa->addLayout(textos);
    empresa->addWidget(svgEmpresaFlecha_);
    layout->addWidget(pnEmpresa_);
    // The stretch takes all the spare width. This keeps the company panel on the left and pushes
    // every widget after it to the right edge.
    layout->addStretch(1);

    // statusPanel fills the two label references passed in. The automatic-print block starts
    // hidden. The synchronization block is added directly and its panel is not kept, so only its
    // two labels can be reached afterwards.
    pnStatusImpressaoAutomatica_ =
        statusPanel(pnBarra_, "pnStatusImpressaoAutomatica", "lbStatusImpressaoAuto", "lbUltimaImpressao",
                    lbStatusImpressaoAuto_, lbUltimaImpressao_);
    pnStatusImpressaoAutomatica_->hide();
    layout->addWidget(pnStatusImpressaoAutomatica_);
    layout->addWidget(statusPanel(pnBarra_, "pnStatusSincronizacao", "lbStatusSinc", "lbUltimaSinc",
                                  lbStatusSinc_, lbUltimaSinc_));

    // The white fill makes the synchronize button stand out against the light-blue bar.
    pnBtnSincronizar_ = new ClickablePanel(pnBarra_);
    pnBtnSincronizar_->setObjectName(QStringLiteral("pnBtnSincronizar"));
    fill(pnBtnSincronizar_, Qt::white);
    auto* botao = new QHBoxLayout(pnBtnSincronizar_);
    botao->setContentsMargins(10, 4, 12, 4);
    botao->setSpacing(6);
    botao->addWidget(icone(PaintedIcon::Shape::Sync, kAzulDestaque, pnBtnSincronizar_, "svgSincronizar", 20));
    auto* textoBotao = plainLabel(QStringLiteral("Sincronizar (F5)"), pnBtnSincronizar_, "lbSincronizar");
    textoBotao->setFont(fonts::fonte(12, fonts::Corte::Semibold, true));
    botao->addWidget(textoBotao);
    layout->addWidget(pnBtnSincronizar_);

    pnUsuario_ = new ClickablePanel(pnBarra_);
    pnUsuario_->setObjectName(QStringLiteral("pnUsuario"));
    pnUsuario_->setFixedSize(36, 36);
    auto* usuario = new QHBoxLayout(pnUsuario_);
    usuario->setContentsMargins(2, 2, 2, 2);
    svgFotoUsuario_ = icone(PaintedIcon::Shape::User, kAzulIcone, pnUsuario_, "svgFotoUsuario", 32);
    // The user photo starts hidden behind the painted user icon, swapped the same way as the
    // company picture.
    ImgFotoUsuario_ = picture(pnUsuario_, "ImgFotoUsuario", 32);
    ImgFotoUsuario_->hide();
    usuario->addWidget(svgFotoUsuario_);
    usuario->addWidget(ImgFotoUsuario_);
    layout->addWidget(pnUsuario_);

    // The company menu is parented to the window rather than to the bar. It is created empty here.
    popupEmpresas_ = new QMenu(this);
    popupEmpresas_->setObjectName(QStringLiteral("popupEmpresas"));

    connect(pnEmpresa_, &ClickablePanel::clicked, this, &TFrmBackGround::pnEmpresaClick);
    connect(pnBtnSincronizar_, &ClickablePanel::clicked, this, &TFrmBackGround::pnBtnSincronizarClick);
    connect(pnUsuario_, &ClickablePanel::clicked, this, &TFrmBackGround::pnUsuarioClick);
}

// Builds the user panel as a direct child of the window. It is not added to any layout here, so it
// floats over the other content at whatever position it is given. It starts hidden, with a fixed
// size of 185 by 137.
void TFrmBackGround::construirPainelUsuario()
{
    pnDadosUsuario_ = new QFrame(this);
    pnDadosUsuario_->setObjectName(QStringLiteral("pnDadosUsuario"));
    pnDadosUsuario_->setFixedSize(185, 137);
    pnDadosUsuario_->setFrameShape(QFrame::Box);
    fill(pnDadosUsuario_, Qt::white);
    auto* layout = new QVBoxLayout(pnDadosUsuario_);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(4);
    // The panel has a fixed width: a long name or e-mail is shortened, and
    // shown whole in the tool tip.
    lbNomeUsuario_ = elidedLabel(pnDadosUsuario_, "lbNomeUsuario");
    lbNomeUsuario_->setFont(fonts::fonte(13, fonts::Corte::Semibold, true));
    // The Ignored horizontal policy makes the layout give the label only the panel's inner width,
    // 185 minus 10 and 10 of margin, which is 165. Without this policy a long text would ask for
    // more width.
    lbNomeUsuario_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lbEmailUsuario_ = elidedLabel(pnDadosUsuario_, "lbEmailUsuario");
    lbEmailUsuario_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(lbNomeUsuario_);
    layout->addWidget(lbEmailUsuario_);
    // The stretch pushes the disconnect button to the bottom of the fixed-height panel, however
    // short the name and e-mail are.
    layout->addStretch(1);
    pnBtnDeslogar_ = new ClickablePanel(pnDadosUsuario_);
    pnBtnDeslogar_->setObjectName(QStringLiteral("pnBtnDeslogar"));
    fill(pnBtnDeslogar_, kAzulClaro);
    auto* botao = new QHBoxLayout(pnBtnDeslogar_);
    botao->setContentsMargins(8, 6, 8, 6);
    auto* texto = plainLabel(QStringLiteral("Desconectar usuário"), pnBtnDeslogar_, "lbDeslogar");
    texto->setAlignment(Qt::AlignCenter);
    botao->addWidget(texto);
    layout->addWidget(pnBtnDeslogar_);
    pnDadosUsuario_->hide();
    connect(pnBtnDeslogar_, &ClickablePanel::clicked, this, &TFrmBackGround::pnBtnDeslogarClick);
}

// Builds the 150-wide side menu as one vertical layout. From top to bottom it holds the header
// icon and title, the two entries, a stretch, the sandbox and update notes, the two arrows and the
// version label. Because of the stretch, everything after the entries sits at the bottom.
void TFrmBackGround::construirMenu()
{
    pnMenu_ = new QFrame(this);
    pnMenu_->setObjectName(QStringLiteral("pnMenu"));
    pnMenu_->setFixedWidth(150);
    fill(pnMenu_, kAzulClaro);

    auto* layout = new QVBoxLayout(pnMenu_);
    layout->setContentsMargins(10, 14, 10, 10);
    layout->setSpacing(6);

    auto* cabecalho = icone(PaintedIcon::Shape::Printer, kAzulDestaque, pnMenu_, "imgPrograma", 36);
    layout->addWidget(cabecalho, 0, Qt::AlignHCenter);
    auto* titulo = plainLabel(QStringLiteral("Zelkória Impressão"), pnMenu_, "lbTituloMenu");
    titulo->setFont(fonts::fonte(14, fonts::Corte::Semibold, true));
    titulo->setWordWrap(true);
    titulo->setAlignment(Qt::AlignCenter);
    layout->addWidget(titulo);
    layout->addSpacing(16);

    // Builds one menu entry. Its two icons share a shape but differ in colour, and the highlighted
    // icon starts hidden. The three created widgets are written back through the reference
    // parameters into the members. The panel is returned so its click can be connected. The lambda
    // captures the layout by reference, so it is only valid while construirMenu runs.
    auto entrada = [&](const char* panelName, PaintedIcon::Shape shape, const char* normalName,
                       const char* clicadoName, const char* labelName, const QString& text,
                       PaintedIcon*& normal, PaintedIcon*& clicado, QLabel*& label) {
        auto* panel = new ClickablePanel(pnMenu_);
        panel->setObjectName(QString::fromLatin1(panelName));
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(4, 4, 4, 4);
        row->setSpacing(8);
        normal = icone(shape, kAzulIcone, panel, normalName, 24);
        clicado = icone(shape, kAzulDestaque, panel, clicadoName, 24);
        clicado->hide();
        label = plainLabel(text, panel, labelName);
        label->setFont(fonts::fonte(14));
        row->addWidget(normal);
        row->addWidget(clicado);
        // A stretch factor of 1 gives the text all of the row's leftover width beyond the two
        // 24-pixel icons.
        row->addWidget(label, 1);
        layout->addWidget(panel);
        return panel;
    };
    ClickablePanel* etiquetas = entrada("pnBtnEtiquetas", PaintedIcon::Shape::Label, "svgEtiquetas",
                                        "svgEtiquetasClicadas", "lbEtiquetas", QStringLiteral("Etiquetas"),
                                        svgEtiquetas_, svgEtiquetasClicadas_, lbEtiquetas_);
    ClickablePanel* impressoes =
        entrada("pnBtnImpressaoAuto", PaintedIcon::Shape::Printer, "svgImpressaoAuto",
                "svgImpressaoAutoClicado", "lbImpressaoAuto", QStringLiteral("Impressões"), svgImpressaoAuto_,
                svgImpressaoAutoClicado_, lbImpressaoAuto_);
    connect(etiquetas, &ClickablePanel::clicked, this, &TFrmBackGround::pnBtnEtiquetasClick);
    connect(impressoes, &ClickablePanel::clicked, this, &TFrmBackGround::pnBtnImpressaoAutoClick);

    // This stretch separates the entries above from the notes, arrows and version below.
    layout->addStretch(1);

    // The sandbox note is a plain frame, not a clickable panel, so it only shows text. It starts
    // hidden.
    pnSandbox_ = new QFrame(pnMenu_);
    pnSandbox_->setObjectName(QStringLiteral("pnSandbox"));
    fill(pnSandbox_, kLaranja);
    auto* sandbox = new QVBoxLayout(pnSandbox_);
    sandbox->setContentsMargins(4, 4, 4, 4);
    auto* textoSandbox =
        plainLabel(QStringLiteral("Ambiente do aplicativo em SANDBOX"), pnSandbox_, "lbSandbox");
    textoSandbox->setWordWrap(true);
    textoSandbox->setAlignment(Qt::AlignCenter);
    setTextColor(textoSandbox, Qt::white);
    sandbox->addWidget(textoSandbox);
    pnSandbox_->hide();
    layout->addWidget(pnSandbox_);

    // The update note starts hidden. Unlike the sandbox note, it is clickable and calls
    // pnAtualizarClick.
    pnAtualizar_ = new ClickablePanel(pnMenu_);
    pnAtualizar_->setObjectName(QStringLiteral("pnAtualizar"));
    fill(pnAtualizar_, Qt::white);
    auto* atualizar = new QVBoxLayout(pnAtualizar_);
    atualizar->setContentsMargins(4, 4, 4, 4);
    atualizar->setSpacing(2);
    auto* disponivel =
        plainLabel(QStringLiteral("Atualização disponível!"), pnAtualizar_, "lbAtualizacaoDisponivel");
    disponivel->setWordWrap(true);
    disponivel->setAlignment(Qt::AlignCenter);
    auto* botaoAtualizar = plainLabel(QStringLiteral("Atualizar"), pnAtualizar_, "lbAtualizar");
    botaoAtualizar->setFont(fonts::fonte(12, fonts::Corte::Semibold, true));
    botaoAtualizar->setAlignment(Qt::AlignCenter);
    setTextColor(botaoAtualizar, kAzulDestaque);
    atualizar->addWidget(disponivel);
    atualizar->addWidget(botaoAtualizar);
    pnAtualizar_->hide();
    layout->addWidget(pnAtualizar_);
    connect(pnAtualizar_, &ClickablePanel::clicked, this, &TFrmBackGround::pnAtualizarClick);

    // Both arrows sit in the layout, but only the close arrow starts visible. The close arrow is
    // right-aligned and the open arrow is centred.
    svgFecharMenu_ = icone(PaintedIcon::Shape::ChevronLeft, kAzulIcone, pnMenu_, "svgFecharMenu", 22);
    svgFecharMenu_->setCursor(Qt::PointingHandCursor);
    svgAbrirMenu_ = icone(PaintedIcon::Shape::ChevronRight, kAzulIcone, pnMenu_, "svgAbrirMenu", 22);
    svgAbrirMenu_->setCursor(Qt::PointingHandCursor);
    svgAbrirMenu_->hide();
    layout->addWidget(svgFecharMenu_, 0, Qt::AlignRight);
    layout->addWidget(svgAbrirMenu_, 0, Qt::AlignHCenter);
    connect(svgFecharMenu_, &PaintedIcon::clicked, this, &TFrmBackGround::svgFecharMenuClick);
    connect(svgAbrirMenu_, &PaintedIcon::clicked, this, &TFrmBackGround::svgAbrirMenuClick);

    // The version label reacts to a click by calling the same handler as the synchronize button.
    lblVersao_ = new ClickableLabel(pnMenu_);
    lblVersao_->setObjectName(QStringLiteral("lblVersao"));
    lblVersao_->setTextFormat(Qt::PlainText);
    lblVersao_->setAlignment(Qt::AlignCenter);
    lblVersao_->setCursor(Qt::PointingHandCursor);
    lblVersao_->setWordWrap(true);
    layout->addWidget(lblVersao_);
    // The cast gives connect the ClickableLabel type, which declares the clicked signal.
    connect(static_cast<ClickableLabel*>(lblVersao_), &ClickableLabel::clicked, this,
            &TFrmBackGround::pnBtnSincronizarClick);
}

} // namespace zk

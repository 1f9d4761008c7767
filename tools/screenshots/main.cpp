// Saves a picture of every screen built so far, filled with sample data:
//   zk_screenshots [output folder]   (default: ./screenshots)
#include "shell/frm_background.h"
#include "shell/frm_opcoes.h"
#include "shell/painted_icon.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTextStream>
#include <QThread>
#include <functional>

namespace {

QString outputFolder;

void settle()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

// A grab holds only the client area; dialogs get a plain title strip drawn
// above it so that their caption can be checked too.
QPixmap withTitle(QWidget* widget, const QPixmap& client)
{
    constexpr int kStrip = 30;
    QPixmap out(client.width(), client.height() + kStrip);
    out.fill(QColor(225, 228, 232));
    QPainter p(&out);
    p.drawPixmap(0, kStrip, client);
    QFont f = widget->font();
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(10, 0, client.width() - 20, kStrip), Qt::AlignVCenter | Qt::AlignLeft,
               widget->windowTitle());
    return out;
}

void save(QWidget* widget, const QString& name, bool titleStrip = false)
{
    settle();
    const QString path = outputFolder + QLatin1Char('/') + name + QStringLiteral(".png");
    const QPixmap client = widget->grab();
    if (!(titleStrip ? withTitle(widget, client) : client).save(path))
        QTextStream(stderr) << "could not write " << path << '\n';
    else
        QTextStream(stdout) << path << '\n';
}

// A sample screen in the frame area, so that the window does not look empty
// when the bar and the menu are shown.
class SampleScreen : public zk::TFrmPai
{
public:
    explicit SampleScreen(QWidget* owner) : zk::TFrmPai(owner)
    {
        auto* label = new QLabel(QStringLiteral("Tela de exemplo"), PnFundo());
        label->setTextFormat(Qt::PlainText);
        label->move(24, 24);
    }
};

void mainWindow()
{
    zk::TFrmBackGround window;
    window.resize(1280, 800);
    window.show();
    save(&window, QStringLiteral("main_window_start"));

    window.ControleBarra(true);
    window.ExibirMenuLateral();
    window.AtualizarStatusSincronizacao(false);
    window.AtualizarUltimaSincronizacao(QDateTime(QDate(2024, 5, 17), QTime(9, 42)));
    window.pnStatusImpressaoAutomatica()->show();
    window.lbStatusImpressaoAuto()->setText(QStringLiteral("Status impressão automática: ATIVA"));
    window.lbUltimaImpressao()->setText(QStringLiteral("Última impressão: 17/05/2024 09:40:12"));
    window.AtualizaMenuClicado(window.svgEtiquetas(), window.svgEtiquetasClicadas(), window.lbEtiquetas());
    window.Route().Add<SampleScreen>(QStringLiteral("ROUTE/EXEMPLO"));
    window.Route().Open(QStringLiteral("ROUTE/EXEMPLO"));
    save(&window, QStringLiteral("main_window_bar_menu"));

    window.AtualizarStatusSincronizacao(true);
    window.ExibirAguardando(QStringLiteral("Verificando pendências de sincronização..."));
    save(&window, QStringLiteral("overlay"));
    window.FecharAguardando();

    struct Toast
    {
        const char* tipo;
        const char* mensagem;
    };
    const Toast toasts[] = {
        {"sucesso", "Configurações salvas com sucesso."},
        {"aplicado", "Modelo de etiqueta aplicado."},
        {"erro", "Não foi possível conectar ao servidor. Verifique sua conexão."},
        {"info", "Nenhum documento encontrado para o período."},
        {"aviso", "Ja existe uma sincronização em andamento!"},
    };
    for (const Toast& t : toasts) {
        window.ExibirMensagemAviso(QString::fromUtf8(t.mensagem), QString::fromUtf8(t.tipo),
                                   QStringLiteral("TopCentro"), 0);
        save(&window, QStringLiteral("toast_") + QString::fromUtf8(t.tipo));
    }
    window.ExibirMensagemAviso(
        QStringLiteral("Não foi possível verificar se existe atualização do Zelkória Impressão.\r\n"
                       "Sem conexão com a internet. Verifique o cabo de rede ou o Wi-Fi e tente de novo; "
                       "as impressões continuam com os dados já baixados."),
        QStringLiteral("aviso"), QStringLiteral("TopCentro"), 0);
    save(&window, QStringLiteral("toast_long"));
    window.ExibirMensagemAviso(QStringLiteral("<b>ACME & Filhos</b> não é negrito"), QStringLiteral("info"),
                               QStringLiteral("TopDireita"), 0);
    save(&window, QStringLiteral("toast_plain_text_right"));
}

void optionDialogs()
{
    {
        zk::TFrmOpcoes dlg;
        dlg.PreencherOpcoes(QStringLiteral("DANFE A4"), QStringLiteral("ETIQUETA POR VOLUME"), QString(),
                            QStringLiteral("Qual modelo de impressão deseja imprimir para a nota fiscal?"));
        dlg.show();
        save(&dlg, QStringLiteral("option_dialog_two"), true);
    }
    {
        zk::TFrmOpcoes dlg;
        dlg.PreencherOpcoes(QStringLiteral("SIM"), QStringLiteral("NÃO"), QStringLiteral("CANCELAR"),
                            QStringLiteral("Deseja imprimir os boletos/pix cobrança das notas fiscais?"));
        dlg.show();
        save(&dlg, QStringLiteral("option_dialog_three"), true);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    outputFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    if (!QDir().mkpath(outputFolder)) {
        QTextStream(stderr) << "cannot create " << outputFolder << '\n';
        return 1;
    }
    mainWindow();
    optionDialogs();
    return 0;
}

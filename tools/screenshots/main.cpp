// Saves a picture of every screen, filled with sample data, at the size of
// the screen it runs on (the main window opens maximized):
//   zk_screenshots [output folder]   (default: ./screenshots)
// Qt's own texts are loaded in Portuguese, as the program loads them.
#include "autoprint/frm_impressao_automatica_configuracao.h"
#include "autoprint/frm_impressao_automatica_documentos.h"
#include "core/base/mythread.h"
#include "core/base/paths.h"
#include "core/base/traducoesqt.h"
#include "core/session/cachearquivos.h"
#include "core/session/memorysecretstore.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "core/store/transaction.h"
#include "labels/frm_impressao.h"
#include "labels/frm_insercao_itens_impressao.h"
#include "labels/frm_modelo_etiqueta.h"
#include "labels/rotasetiquetas.h"
#include "report/labelrecordfields.h"
#include "report/screens/editormodelodialog.h"
#include "report/screens/previewdialog.h"
#include "shell/frm_background.h"
#include "shell/frm_inicio.h"
#include "shell/frm_login.h"
#include "shell/frm_opcoes.h"
#include "shell/frm_reautenticar.h"
#include "shell/frm_splash.h"
#include "shell/painted_icon.h"
#include "shell/routes.h"
#include "sync/runtime.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTreeWidget>
#include <functional>

namespace {

// Set once in main before any screen is saved; every picture is written into this folder.
QString outputFolder;

// The size the main window takes, maximized on this screen.
QSize screenSize()
{
    // primaryScreen is null when no screen exists; the fixed size is used in that case.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize(1366, 768);
}

// A screen of the frame area shown alone: the screen less the side menu and
// the top bar.
QSize frameAreaSize()
{
    // An available area of 1920x1040, for example, gives a frame-area screen of 1770x1000.
    return screenSize() - QSize(150, 40);
}

// Processes events ten times with a 10 ms pause between them, about 100 ms in all, so layouts and
// queued updates have run before a grab.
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
    // The result keeps the grab's width and is 30 pixels taller: a 400x300 grab becomes 400x330,
    // with the client area drawn below the strip.
    constexpr int kStrip = 30;
    QPixmap out(client.width(), client.height() + kStrip);
    out.fill(QColor(225, 228, 232));
    QPainter p(&out);
    p.drawPixmap(0, kStrip, client);
    QFont f = widget->font();
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(Qt::black);
    // The caption box is inset 10 pixels on each side and centred vertically in the strip.
    p.drawText(QRect(10, 0, client.width() - 20, kStrip), Qt::AlignVCenter | Qt::AlignLeft,
               widget->windowTitle());
    return out;
}

// Each picture goes to outputFolder/name.png. The path is printed on stdout when the save works
// and on stderr when it fails, and the run continues either way.
void save(QWidget* widget, const QString& name, bool titleStrip = false)
{
    settle();
    const QString path = outputFolder + QLatin1Char('/') + name + QStringLiteral(".png");
    const QPixmap client = widget->grab();
    // The title strip is used for dialogs, whose window title a grab does not include.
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
    // Puts a plain-text label on the frame's background panel, 24 pixels in from its corner.
    explicit SampleScreen(QWidget* owner) : zk::TFrmPai(owner)
    {
        auto* label = new QLabel(QStringLiteral("Tela de exemplo"), PnFundo());
        label->setTextFormat(Qt::PlainText);
        label->move(24, 24);
    }
};

// Shows one main window in several states one after another and saves after each, so every state
// builds on the one before it.
void mainWindow()
{
    zk::TFrmBackGround window;
    // Resized to the screen's available area rather than maximized, so the picture has the size a
    // maximized window would have.
    window.resize(screenSize());
    window.show();
    save(&window, QStringLiteral("main_window_start"));

    window.ControleBarra(true);
    window.ExibirMenuLateral();
    window.AtualizarStatusSincronizacao(false);
    window.AtualizarUltimaSincronizacao(QDateTime(QDate(2024, 5, 17), QTime(9, 42)));
    window.AtualizarStatusImpressaoAutomatica(true, zk::SituacaoImpressaoAutomatica::Ativa,
                                              QDateTime(QDate(2024, 5, 17), QTime(9, 40, 12)));
    window.AtualizaMenuClicado(window.svgEtiquetas(), window.svgEtiquetasClicadas(), window.lbEtiquetas());
    // The sample screen is registered on a route and opened, so the frame area has content in this
    // picture and in the ones that follow.
    window.Route().Add<SampleScreen>(QStringLiteral("ROUTE/EXEMPLO"));
    window.Route().Open(QStringLiteral("ROUTE/EXEMPLO"));
    save(&window, QStringLiteral("main_window_bar_menu"));

    // Only the printing state changes between these three saves, so the pictures differ in that
    // indicator alone.
    window.AtualizarStatusImpressaoAutomatica(true, zk::SituacaoImpressaoAutomatica::Pausada,
                                              QDateTime(QDate(2024, 5, 17), QTime(9, 40, 12)));
    save(&window, QStringLiteral("main_window_printing_paused"));

    window.AtualizarStatusImpressaoAutomatica(true, zk::SituacaoImpressaoAutomatica::Desativada,
                                              QDateTime(QDate(2024, 5, 17), QTime(9, 40, 12)));
    save(&window, QStringLiteral("main_window_printing_off"));

    // The synchronization status changes and the overlay is shown for its picture, then closed at
    // once so the toast pictures do not include it.
    window.AtualizarStatusSincronizacao(true);
    window.ExibirAguardando(QStringLiteral("Verificando pendências de sincronização..."));
    save(&window, QStringLiteral("overlay"));
    window.FecharAguardando();

    struct Toast
    {
        const char* tipo;
        const char* mensagem;
    };
    // One toast per kind; each picture is named toast_ followed by the kind.
    const Toast toasts[] = {
        {"sucesso", "Configurações salvas com sucesso."},
        {"aplicado", "Modelo de etiqueta aplicado."},
        {"erro", "Não foi possível conectar ao servidor. Verifique sua conexão."},
        {"info", "Nenhum documento encontrado para o período."},
        {"aviso", "Ja existe uma sincronização em andamento!"},
    };
    for (const Toast& t : toasts) {
        // Every kind is shown at the same position, so the pictures differ only in kind and text.
        window.ExibirMensagemAviso(QString::fromUtf8(t.mensagem), QString::fromUtf8(t.tipo),
                                   QStringLiteral("TopCentro"), 0);
        save(&window, QStringLiteral("toast_") + QString::fromUtf8(t.tipo));
    }
    // A message with a line break and a long second line, shown as a warning.
    window.ExibirMensagemAviso(
        QStringLiteral("Não foi possível verificar se existe atualização do Zelkória Impressão.\r\n"
                       "Sem conexão com a internet. Verifique o cabo de rede ou o Wi-Fi e tente de novo; "
                       "as impressões continuam com os dados já baixados."),
        QStringLiteral("aviso"), QStringLiteral("TopCentro"), 0);
    save(&window, QStringLiteral("toast_long"));
    // The text carries markup and an ampersand; the picture's name records that it should come out
    // as plain text, shown at the top right.
    window.ExibirMensagemAviso(QStringLiteral("<b>ACME & Filhos</b> não é negrito"), QStringLiteral("info"),
                               QStringLiteral("TopDireita"), 0);
    save(&window, QStringLiteral("toast_plain_text_right"));
}

// The splash as the start-up sequence leaves it: on its way, and stopped.
// Nothing starts: the sequence runs only when the router shows the screen.
void splashScreen()
{
    // Built directly, with no route and an empty context.
    zk::TFrmSplash splash(nullptr, zk::ContextoSplash{});
    splash.resize(screenSize());
    splash.show();
    // The status texts are set straight on the labels for each picture.
    splash.LbInfo()->setText(QStringLiteral("Verificando versão..."));
    save(&splash, QStringLiteral("splash"));
    splash.LbInfo()->setText(
        QStringLiteral("Não é possível efetuar a atualização sem conexão com a internet!"));
    // The error label is shown only for the second picture, together with the stopped message.
    splash.LbErro()->show();
    save(&splash, QStringLiteral("splash_parado"));
}

void optionDialogs()
{
    {
        // Each dialog lives in its own block, so it is destroyed before the next one is created.
        zk::TFrmOpcoes dlg;
        // An empty third option gives the two-option picture; the second dialog passes all three
        // options.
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

// The entry screens in the main window, as the program shows them: the bar
// and the menu hidden. Nothing is signed in: their actions are not run.
void entryScreens()
{
    // A window of its own, so the routes registered here are separate from those in mainWindow.
    zk::TFrmBackGround window;
    window.resize(screenSize());
    window.show();
    zk::ContextoLogin login;
    // Each factory captures its context by value and passes that copy to the screen it creates.
    window.Route().Add(QLatin1String(zk::routes::SIGNIN),
                       [login](QWidget* owner) -> QWidget* { return new zk::TFrmLogin(owner, login); });
    zk::ContextoReautenticar reautenticar;
    // A fixed name and e-mail for the reauthentication screen to display.
    reautenticar.nomeUsuario = [] {
        return QStringLiteral("Ana Souza");
    };
    reautenticar.emailUsuario = [] {
        return QStringLiteral("ana.souza@mercadoboavista.test");
    };
    window.Route().Add(QLatin1String(zk::routes::AUTENTICAR), [reautenticar](QWidget* owner) -> QWidget* {
        return new zk::TFrmReautenticar(owner, reautenticar);
    });
    zk::ContextoInicio inicio;
    window.Route().Add(QLatin1String(zk::routes::INICIO),
                       [inicio](QWidget* owner) -> QWidget* { return new zk::TFrmInicio(owner, inicio); });
    // Opens each route in turn on the same window and saves it under the paired name.
    for (const auto& [rota, nome] :
         {std::pair{zk::routes::SIGNIN, "login"}, std::pair{zk::routes::AUTENTICAR, "reautenticar"},
          std::pair{zk::routes::INICIO, "primeiro_uso"}}) {
        window.Route().Open(QLatin1String(rota));
        save(&window, QLatin1String(nome));
    }
}

// The print preview of labels, as the label screens open it (zoom and print
// offered), on its first page.
void previewDialog()
{
    using namespace zk::report;
    Report label;
    // The built-in default label with two records, one of them with a long description, so the
    // preview shows more than one label.
    label.loadBuiltIn(BuiltInTemplate::DefaultLabel);
    // The data source takes the label record's fields, so the records below fill the fields the
    // template reads.
    auto records = std::make_shared<MemoryDataSource>(labelRecordFields());
    for (const auto& [descricao, preco] :
         {std::pair{"Biscoito recheado sabor chocolate com avelã pacote família 400 g", 7.49},
          std::pair{"Arroz tipo 1 pacote 5 kg", 25.9}}) {
        QVariantMap record;
        record.insert(QStringLiteral("descricao"), QString::fromUtf8(descricao));
        record.insert(QStringLiteral("preco"), preco);
        record.insert(QStringLiteral("unidade"), QStringLiteral("UN"));
        record.insert(QStringLiteral("codigo_interno"), 123);
        record.insert(QStringLiteral("codigo_barras"), QStringLiteral("2990000001238"));
        records->appendRecord(record);
    }
    label.addDataSet(QStringLiteral("fsProdutosEtiqueta"), records);
    PreviewOptions options;
    // An empty print action: the dialog offers printing, but nothing happens if it is used.
    options.print = [] {
    };
    PreviewDialog dialog(label.prepare(), options);
    dialog.show();
    save(&dialog, QStringLiteral("visualizar_impressao"), true);
}

// The template editor on a label template saved in a file (a text object
// and then its band selected; with no label yet), and on a report with no
// template file yet.
void templateEditor()
{
    using namespace zk::report;
    // The template is written into a temporary folder that is removed when dir goes out of scope
    // at the end of the function.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("etiqueta.fr3"));
    {
        QFile file(path);
        // If the file cannot be written, the function returns and no editor pictures are saved.
        if (!file.open(QIODevice::WriteOnly))
            return;
        // The enclosing block closes the file before loadFromFile reads it.
        file.write(builtInTemplateBytes(BuiltInTemplate::DefaultLabel));
    }
    Report label;
    label.loadFromFile(path);
    auto records = std::make_shared<MemoryDataSource>(labelRecordFields());
    QVariantMap record;
    record.insert(QStringLiteral("descricao"), QStringLiteral("Arroz tipo 1 pacote 5 kg"));
    record.insert(QStringLiteral("preco"), 25.9);
    record.insert(QStringLiteral("unidade"), QStringLiteral("PCT"));
    record.insert(QStringLiteral("codigo_interno"), 123);
    record.insert(QStringLiteral("codigo_barras"), QStringLiteral("2990000001238"));
    records->appendRecord(record);
    label.addDataSet(QStringLiteral("fsProdutosEtiqueta"), records);
    {
        EditorModeloDialog dialog(label);
        dialog.show();
        // Selects the object named MemoPreco in the first band of the first page; if there is
        // none, the selection stays as the dialog opened.
        for (const auto& o : dialog.edit().model().pages[0].bands[0].objects)
            if (o.name == QLatin1String("MemoPreco"))
                dialog.select(o.node);
        save(&dialog, QStringLiteral("editor_modelo_texto"), true);
        // Then the band itself is selected for the second picture.
        dialog.select(dialog.edit().model().pages[0].bands[0].node);
        save(&dialog, QStringLiteral("editor_modelo_banda"), true);
        // The fourth object of the first band, index 3, is the one selected for the barcode
        // picture.
        const auto barcode = dialog.edit().model().pages[0].bands[0].objects[3].node;
        dialog.select(barcode);
        save(&dialog, QStringLiteral("editor_modelo_codigo_barras"), true);
    }
    {
        // Opened before any label is in the list: the fields as written.
        Report empty;
        // The same file as above, but its data set has no records.
        empty.loadFromFile(path);
        empty.addDataSet(QStringLiteral("fsProdutosEtiqueta"),
                         std::make_shared<MemoryDataSource>(labelRecordFields()));
        // The editor is given a name through its options.
        EditorOptions named;
        named.name = QStringLiteral("Etiqueta gôndola 1 coluna");
        EditorModeloDialog dialog(empty, named);
        dialog.show();
        save(&dialog, QStringLiteral("editor_modelo_lista_vazia"), true);
    }
    // No template file: the editor opens on the built-in volume label, with one invoice record in
    // FrxDsNotaFiscal.
    Report volume;
    auto invoice = std::make_shared<MemoryDataSource>();
    QVariantMap nota;
    nota.insert(QStringLiteral("nof_numero"), 1520);
    nota.insert(QStringLiteral("nof_serie"), 1);
    nota.insert(QStringLiteral("nof_dest_razao_social"), QStringLiteral("Mercado Bom Preço Ltda"));
    nota.insert(QStringLiteral("nof_dest_cnpj_cpf"), QStringLiteral("12345678000195"));
    nota.insert(QStringLiteral("nof_dest_logradouro"), QStringLiteral("Rua das Flores"));
    nota.insert(QStringLiteral("nof_dest_numero"), QStringLiteral("120"));
    nota.insert(QStringLiteral("nof_dest_bairro"), QStringLiteral("Centro"));
    nota.insert(QStringLiteral("nof_dest_cidade"), QStringLiteral("Campinas"));
    nota.insert(QStringLiteral("nof_dest_uf"), QStringLiteral("SP"));
    nota.insert(QStringLiteral("nof_dest_cep"), QStringLiteral("13010000"));
    nota.insert(QStringLiteral("qtde_volume"), QStringLiteral("Volume 1/3"));
    invoice->appendRecord(nota);
    volume.addDataSet(QStringLiteral("FrxDsNotaFiscal"), invoice);
    EditorOptions options;
    options.builtIn = BuiltInTemplate::VolumeLabel;
    EditorModeloDialog dialog(volume, options);
    dialog.show();
    save(&dialog, QStringLiteral("editor_modelo_sem_arquivo"), true);
}

// The label list and the print screen in the main window, on a throw-away
// data folder with a small catalogue and list.
// A runtime on a private data root with sample rows, and the settings as a
// company opening leaves them: the defaults with some values changed.
struct SampleRuntime
{
    // The data root points into this folder only while the struct lives; the folder is removed
    // with it.
    QTemporaryDir data;
    zk::MemorySecretStore secrets;
    std::unique_ptr<zk::sync::Runtime> runtime;

    // The environment variable is set and the data root reset before the runtime exists, so the
    // runtime's database is created in the temporary folder.
    SampleRuntime()
    {
        qputenv("ZELKORIA_DATA_DIR", data.path().toUtf8());
        zk::Paths::setDataRoot(QString()); // read the folder again
        runtime = std::make_unique<zk::sync::Runtime>(secrets);
    }
    // Runs all the statements with foreign keys off, so rows can be inserted in any order or refer
    // to rows that are not there.
    void seed(std::initializer_list<const char*> statements)
    {
        zk::Database& db = runtime->Dm().Conexao();
        zk::ForeignKeysOff off(db);
        for (const char* s : statements)
            db.execute(QString::fromUtf8(s));
    }
    // Starts from the default settings document and applies each path and value pair, so any
    // setting not listed keeps its default.
    void settings(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        zk::TParametros& parametros = runtime->Sessao().Parametros();
        parametros.LoadJsonArr(QString::fromStdString(zk::TParametros::documentoPadrao().dump()));
        for (const auto& [path, value] : values)
            parametros.UpdateJsonValue(QLatin1String(path), QString::fromUtf8(value));
        // Round trip: the edited JSON array is parsed, turned into properties with
        // MontarPropriedades, and loaded with LoadParams.
        parametros.LoadParams(QString::fromStdString(
            zk::MontarPropriedades(zk::Json::parse(parametros.GetJsonArr().toStdString()))->dump()));
    }
};

// Seeds a company, a signed-in user row, label models, products, a package, purchases and list
// rows, then opens each label route on the main window and saves it.
void labelScreens()
{
    SampleRuntime sample;
    zk::sync::Runtime& runtime = *sample.runtime;
    sample.seed({
        "insert into empresa (emp_idpk, emp_sistema_idpk, emp_nome_razaosocial) values (10, 1, 'Mercado "
        "Um')",
        "insert into usuario_logado (usuario_idpk, nome, email, empresa_aberta_idpk, sistema_idpk, "
        "autenticado, "
        "aberto) values (7, 'Ana', 'ana@mercado.test', 10, 1, 1, 1)",
        "insert into relatorio_empresa (ree_idpk, ree_empresa_idpk, ree_descricao, ree_tipo, "
        "ree_observacao, "
        "ree_imagem_url, ree_editavel, ree_caminho_url) values "
        "(5, NULL, 'Etiqueta simples 100x60', 'BOBINA', '10,0 cm x 6,0 cm', "
        "'http://127.0.0.1:9/files/etiqueta_simples.svg', 'N', ''), "
        "(6, NULL, 'Gôndola 2 colunas', 'BOBINA 2 COLUNAS', '11,1 cm x 3,4 cm', "
        "'http://127.0.0.1:9/files/etiqueta_gondola.svg', 'N', ''), "
        "(-1, 10, 'Etiqueta simples 100x60 - Personalizado & <b>nova</b>', 'BOBINA', '10,0 cm x 6,0 cm', "
        "'http://127.0.0.1:9/files/etiqueta_simples.svg', 'S', '')",
        "insert into produto (pro_idpk, pro_empresa_idpk, pro_descricao, pro_codigo_interno, "
        "pro_cod_barra, "
        "pro_preco_venda, pro_inativo) values (1, 10, 'Sabonete Erva Doce 90g', 1006, '7891000315507', "
        "2.49, 1), "
        "(2, 10, 'Sabonete Neutro 90g', 1007, NULL, 2.29, 1), (3, 10, 'Sabão em Barra & Cia 5un', 1008, "
        "NULL, "
        "9.9, 1)",
        "insert into produto_pacote_barra (pcb_idpk, pcb_empresa_idpk, pcb_produto_idpk, "
        "pcb_produto_unidade_idpk, pcb_multiplicador, pcb_descricao, pcb_tipo_preco, pcb_valor) values "
        "(45, 10, 1, 1, 12, 'CX 12', 3, 5)",
        "insert into compra (com_idpk, com_empresa_idpk, com_data, com_status, com_numero, com_serie, "
        "com_fornecedor_razao_social, com_valor_total) values "
        "(1, 10, date('now', 'localtime'), 'L', '1001', '1', 'Distribuidora São João Ltda', 1234.5), "
        "(2, 10, date('now', 'localtime'), 'L', '20931', '2', 'Atacado Boa Vista & Filhos', 389.9)",
        "insert into produto_etiqueta (empresa_idpk, descricao, qtde, preco, codigo_interno, "
        "produto_idpk, "
        "compra_numero, data_validade) values "
        "(10, 'Arroz Tipo 1 5kg', 20, 27.9, 1001, 1, '1001', '31/12/2026'), "
        "(10, 'Feijão Carioca 1kg Caixa 10', 2, 84.9, 1002, 2, NULL, NULL), "
        "(10, 'Sabonete 90g', 6, 2.49, 1006, 6, NULL, NULL), "
        "(10, 'Produto com código longo', 1, 9.9, 1234567890, 9, NULL, NULL)",
    });
    // Opens user 7, the usuario_logado row seeded above.
    runtime.Sessao().Usuario().AbrirUsuario(QStringLiteral("7"));
    // The roll paper chosen.
    sample.settings({{"impressao_etiquetas.tipo_impressao", "1"}});

    // Model previews as the picture cache holds them after a download.
    QDir().mkpath(zk::CacheArquivos::pastaSvgEtiquetas());
    // Writes the preview pictures: one column for the simple model, two for the gondola one. Each
    // column is a rounded white rectangle with two bars; column c is shifted by 48 units, so the
    // second column starts at x 52 and its bars at x 58.
    for (const auto& [nome, colunas] :
         {std::pair{"etiqueta_simples.svg", 1}, std::pair{"etiqueta_gondola.svg", 2}}) {
        QFile svg(zk::CacheArquivos::pastaSvgEtiquetas() + QLatin1String(nome));
        if (svg.open(QIODevice::WriteOnly)) {
            QString corpo;
            for (int c = 0; c < colunas; ++c)
                corpo +=
                    QStringLiteral("<rect x='%1' y='4' width='%2' height='52' rx='4' fill='white' "
                                   "stroke='#333'/><rect x='%3' y='34' width='%4' height='14' fill='#333'/>"
                                   "<rect x='%3' y='12' width='%4' height='6' fill='#777'/>")
                        .arg(4 + c * 48)
                        .arg(colunas == 1 ? 92 : 44)
                        .arg(10 + c * 48)
                        .arg(colunas == 1 ? 80 : 32);
            svg.write(QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 60'>%1</svg>")
                          .arg(corpo)
                          .toUtf8());
        }
    }

    zk::TFrmBackGround window;
    window.resize(screenSize());
    window.show();
    window.ControleBarra(true);
    window.ExibirMenuLateral();
    // The label screens' context, built from this window and this runtime, with null as the last
    // argument.
    const auto contexto = zk::labels::contextoDaJanela(window, runtime.Dm(), runtime.Sessao(),
                                                       &runtime.Sincronizador(), nullptr);
    // Only these routes are registered, all with the same context.
    for (const char* rota :
         {zk::routes::TIPOIMPRESSAO, zk::routes::MODELOETIQUETA, zk::routes::INSERCAOITENSIMPRESSAO,
          zk::routes::PRODUTOBUSCA, zk::routes::IMPRESSAO, zk::routes::COMPRASBUSCA})
        zk::labels::registrarRotaEtiquetas(window.Route(), QLatin1String(rota), contexto);
    window.Route().Open(QLatin1String(zk::routes::TIPOIMPRESSAO));
    save(&window, QStringLiteral("tipoimpressao"));
    zk::IRouteParams escolher = zk::TRouteParams::New();
    escolher->AddPair(QStringLiteral("acao"), "escolher_modelo_etiqueta");
    // Opened with the model-choosing action; after settle, the second card is selected if there is
    // more than one.
    window.Route().Open(QLatin1String(zk::routes::MODELOETIQUETA), escolher);
    settle();
    if (auto* tela = window.findChild<zk::labels::TFrmModeloEtiqueta*>(); tela && tela->cards().size() > 1)
        tela->SelecionarModelo(tela->cards().at(1));
    save(&window, QStringLiteral("modeloetiqueta"));
    zk::IRouteParams busca = zk::TRouteParams::New();
    // The product search is opened with the text "sab" and a quantity of 2.
    busca->AddPair(QStringLiteral("acao"), "produto_insercao")
        .AddPair(QStringLiteral("parametro_busca"), "sab")
        .AddPair(QStringLiteral("qtde_produto"), 2);
    window.Route().Open(QLatin1String(zk::routes::PRODUTOBUSCA), busca);
    save(&window, QStringLiteral("produtobusca"));
    window.Route().Open(QLatin1String(zk::routes::COMPRASBUSCA));
    save(&window, QStringLiteral("comprasbusca"));
    zk::IRouteParams lista = zk::TRouteParams::New();
    lista->AddPair(QStringLiteral("acao"), "escolha_etiqueta")
        .AddPair(QStringLiteral("etiqueta_selecionada"), "5");
    // The list screen, opened for model 5, one of the seeded models.
    window.Route().Open(QLatin1String(zk::routes::INSERCAOITENSIMPRESSAO), lista);
    save(&window, QStringLiteral("etiquetas_lista"));
    // A double click on the second row opens its editor for the picture; Cancel then closes it so
    // the later screens start without it.
    if (auto* tela = window.findChild<zk::labels::TFrmInsercaoItensImpressao*>()) {
        tela->dbGridProdutos()->selectRow(1);
        tela->dbGridProdutosDblClick();
        save(&window, QStringLiteral("etiquetas_lista_editor"));
        tela->pnBtnCancelarClick();
    }
    zk::IRouteParams impressao = zk::TRouteParams::New();
    impressao->AddPair(QStringLiteral("etiqueta_selecionada"), "5");
    // The print screen for model 5, with 10 typed into the percentage field and 3 into the
    // installments field before the save.
    window.Route().Open(QLatin1String(zk::routes::IMPRESSAO), impressao);
    if (auto* tela = window.findChild<zk::labels::TFrmImpressao*>()) {
        tela->edtValorDescAcresc()->setText(QStringLiteral("10"));
        tela->edtQtdeParcelasPrazo()->setText(QStringLiteral("3"));
    }
    save(&window, QStringLiteral("etiquetas_impressao"));
}

// A PNG picture of one colour with a letter, as a logo or a user picture.
void writePicture(const QString& path, const QColor& color, const QString& letter)
{
    // A 96x96 image in one colour, with the letter in 56-pixel bold white in its centre.
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(color);
    QPainter p(&image);
    QFont f;
    f.setPixelSize(56);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(image.rect(), Qt::AlignCenter, letter);
    p.end();
    // The target folder is created first, so the save can write the file.
    zk::Paths::ensureFolder(QFileInfo(path).absolutePath());
    image.save(path, "PNG");
}

// The main window with a company loaded, its company menu and the user
// panel. The service is a closed local port: the sign-in fails quickly and
// is logged, and the pictures come from their caches.
void companyBar()
{
    // Its own temporary data root and a service address on local port 9, both set before the
    // runtime is built.
    QTemporaryDir data;
    qputenv("ZELKORIA_DATA_DIR", data.path().toUtf8());
    qputenv("ZELKORIA_API_URL", "http://127.0.0.1:9");
    zk::Paths::setDataRoot(QString());
    zk::MemorySecretStore secrets;
    zk::sync::Runtime runtime(secrets);
    zk::Database& db = runtime.Dm().Conexao();
    // Picture addresses stored on the company and user rows; the files themselves are written into
    // the caches below rather than downloaded.
    const QString logo = QStringLiteral("https://arquivos.zelkoria.test/logos/mercado_um.png");
    const QString foto = QStringLiteral("https://arquivos.zelkoria.test/usuarios/ana.png");
    {
        // Foreign keys are off only inside this block.
        zk::ForeignKeysOff off(db);
        // Two companies for the company menu: the second has markup in its name and no logo.
        db.execute(
            QStringLiteral("insert into empresa (emp_idpk, emp_sistema_idpk, emp_nome_razaosocial, "
                           "emp_cnpj_cpf, emp_logotipo_foto) values (10, 1, 'Mercado & Filhos Um Ltda', "
                           "'11222333000181', :logo), (20, 1, 'Padaria <b>Dois</b> Ltda', '44555666000199', "
                           "null)"),
            {{":logo", logo}});
        db.execute(
            QStringLiteral("insert into usuario (usu_idpk, usu_nome, usu_email, usu_imagem_perfil) values "
                           "(7, 'Ana Souza', 'ana@mercado.test', :foto)"),
            {{":foto", foto}});
        db.execute(
            QStringLiteral("insert into usuario_logado (usuario_idpk, nome, email, empresa_aberta_idpk, "
                           "sistema_idpk, autenticado, aberto) values (7, 'Ana Souza', 'ana@mercado.test', "
                           "10, 1, 1, 1)"));
        db.execute(
            QStringLiteral("insert into usuario_empresa (use_idpk, use_usuario_idpk, use_empresa_idpk) "
                           "values (1, 7, 10), (2, 7, 20)"));
        // A last synchronization time for company 10.
        db.execute(
            QStringLiteral("insert into config (empresa_idpk, data_ultima_sincronizacao) values (10, :d)"),
            {{":d", QStringLiteral("2099-05-17 09:42:00")}});
    }
    // Stored under the key for user 7 before CarregarUsuarioAberto loads that user.
    secrets.put(QStringLiteral("senha:7"), QStringLiteral("s3nha"));
    runtime.CarregarUsuarioAberto();
    // The cache file name matches the last part of the logo address; the user picture's path comes
    // from CaminhoFotoUsuario for its address.
    writePicture(zk::CacheArquivos::pastaImagensEmpresa() + QStringLiteral("mercado_um.png"),
                 QColor(0, 120, 215), QStringLiteral("M"));
    writePicture(zk::TFrmBackGround::CaminhoFotoUsuario(foto), QColor(230, 120, 0), QStringLiteral("A"));

    zk::TFrmBackGround window;
    // Every route the window may open while loading gets the sample screen.
    window.setRegistroRotas([](zk::TRouteControl& router) {
        for (const char* rota : {zk::routes::SPLASH, zk::routes::TIPOIMPRESSAO, zk::routes::INICIO,
                                 zk::routes::IMPRESSAOAUTOMATICACONFIGURACAO})
            router.Add<SampleScreen>(QLatin1String(rota));
    });
    // The runtime stays set while the window is used and is cleared at the end, after the running
    // threads have been waited for.
    window.setRuntime(&runtime);
    window.resize(screenSize());
    window.show();
    settle();
    window.CarregaDadosEmpresa();
    window.AtualizaMenuClicado(window.svgEtiquetas(), window.svgEtiquetasClicadas(), window.lbEtiquetas());
    save(&window, QStringLiteral("janela_principal_empresa"));

    // The popup menu is a separate window that a grab of the main window does not include, so it
    // is painted onto the grab at its position mapped into window coordinates, hidden, and the
    // combined picture saved directly.
    window.pnEmpresaClick();
    settle();
    QPixmap composta = window.grab();
    {
        QPainter p(&composta);
        QMenu* menu = window.popupEmpresas();
        p.drawPixmap(window.mapFromGlobal(menu->pos()), menu->grab());
    }
    window.popupEmpresas()->hide();
    const QString popup = outputFolder + QStringLiteral("/popup_empresas.png");
    if (composta.save(popup))
        QTextStream(stdout) << popup << '\n';

    window.pnUsuarioClick();
    save(&window, QStringLiteral("painel_usuario"));
    window.pnUsuarioClick();

    // Collapses the side menu and shows the update notice for the last picture.
    window.svgFecharMenuClick();
    window.ExibirAtualizacaoDisponivel(true);
    save(&window, QStringLiteral("janela_principal_menu_recolhido"));
    // Waits up to 5000 ms for threads still running before the runtime is detached and destroyed.
    zk::TMyThread::WaitForAll(5000);
    window.setRuntime(nullptr);
}

void documentsScreen()
{
    SampleRuntime sample;
    zk::Database& db = sample.runtime->Dm().Conexao();
    {
        zk::ForeignKeysOff off(db);
        db.execute(QStringLiteral("insert into empresa (emp_idpk, emp_sistema_idpk, emp_nome_razaosocial) "
                                  "values (10, 1, 'Mercado Um')"));
        struct Linha
        {
            const char* tipo;
            const char* status;
            const char* numero;
            const char* cliente;
            double valor;
            int imp;
            const char* quando;
        };
        // One row per document type and status, with print statuses from 1 to 3 and customer texts
        // that include markup, an emoji, an empty text and digits only.
        const Linha linhas[] = {
            {"venda", "Finalizada", "1001", "Maria Souza", 152.9, 3, "2026-12-12 09:10:00"},
            {"pedido", "Pendente", "1002", "<b>João</b> & Filhos 😀", 89.5, 1, "2026-12-12 09:20:00"},
            {"orçamento", "Aguardando", "1003", "", 1234.56, 1, "2026-12-12 09:30:00"},
            {"bonificação", "Finalizada", "1004", "12345678901", 10, 3, "2026-12-12 09:40:00"},
            {"nota fiscal", "Emitida", "5501", "12345678000199", 3500, 2, "2026-12-12 09:50:00"},
            {"nota fiscal", "Cancelada", "5502", "Atacado Boa Vista", 720, 1, "2026-12-12 10:00:00"},
            {"venda", "Estornada", "1005", "123456789012", 45.9, 1, "2026-12-12 10:10:00"},
        };
        // Every row shares origin id "1" and origin 1; :q fills both the print time and the last
        // change.
        for (const Linha& l : linhas)
            db.execute(QStringLiteral(
                           "insert into fila_impressao (doc_origem_id, doc_origem, empresa_idpk, imp_status, "
                           "imp_data_hora, doc_tipo, doc_status, doc_ultima_alteracao, doc_numero, "
                           "doc_cliente, doc_valor_total) values ('1', 1, 10, :s, :q, :t, :st, :q, :n, "
                           ":c, :v)"),
                       {{":s", l.imp},
                        {":q", QString::fromLatin1(l.quando)},
                        {":t", QString::fromUtf8(l.tipo)},
                        {":st", QString::fromUtf8(l.status)},
                        {":n", QString::fromLatin1(l.numero)},
                        {":c", QString::fromUtf8(l.cliente)},
                        {":v", l.valor}});
    }
    // In the main window, on its route, as the side menu opens it.
    zk::TFrmBackGround window;
    window.resize(screenSize());
    window.show();
    window.ControleBarra(true);
    window.ExibirMenuLateral();
    // The screen's context: the database, company 10 fixed, and a callback that marks the
    // automatic-printing menu entry.
    zk::autoprint::ContextoDocumentos c;
    c.db = &db;
    c.empresa = [] {
        return qint64(10);
    };
    c.marcarMenu = [&window] {
        window.AtualizaMenuClicado(window.svgImpressaoAuto(), window.svgImpressaoAutoClicado(),
                                   window.lbImpressaoAuto());
    };
    const QString rota = QLatin1String(zk::routes::IMPRESSAOAUTOMATICADOCUMENTOS);
    // Captured by value, so the route factory keeps its own copy of c.
    window.Route().Add(rota, [c](QWidget* owner) -> QWidget* {
        return new zk::autoprint::TFrmImpressaoAutomaticaDocumentos(c, owner);
    });
    window.Route().Open(rota);
    settle();
    // The screen is taken from the router's active frame; if that is not the documents screen, no
    // picture is saved.
    const zk::IRouteObject ativa = window.Route().ActiveFrame();
    auto* tela = ativa
                     ? qobject_cast<zk::autoprint::TFrmImpressaoAutomaticaDocumentos*>(ativa->getReference())
                     : nullptr;
    if (!tela)
        return;
    // Selects row 1 and then adds row 3, so two rows show as selected.
    tela->DbGridDocumentos()->selectRow(1);
    tela->DbGridDocumentos()->selectionModel()->select(tela->DbGridDocumentos()->model()->index(3, 0),
                                                       QItemSelectionModel::Select |
                                                           QItemSelectionModel::Rows);
    settle();
    save(&window, QStringLiteral("impressaoautomaticadocumentos"));
}

// The automatic-printing configuration with sales from two origins, invoices
// of two types, printers whose names carry blanks and accents, and a custom
// sales template.
void configurationScreen()
{
    SampleRuntime sample;
    sample.seed(
        {"insert into empresa (emp_idpk, emp_sistema_idpk, emp_nome_razaosocial) values (10, 1, 'Mercado "
         "Um')",
         "insert into usuario_logado (usuario_idpk, nome, email, empresa_aberta_idpk, sistema_idpk, "
         "autenticado, aberto) values (7, 'Ana', 'ana@mercado.test', 10, 1, 1, 1)",
         "insert into relatorio_empresa (ree_idpk, ree_empresa_idpk, ree_descricao, ree_tipo, "
         "ree_editavel, ree_caminho_url) values (-1, 10, 'Venda - Personalizado', 'VENDA_AUTOMATICA', "
         "'S', '')"});
    sample.runtime->Sessao().Usuario().AbrirUsuario(QStringLiteral("7"));
    // Turns automatic printing on, with printers whose names carry blanks and accents, several
    // sale origins and two invoice types.
    sample.settings({
        {"impressao_automatica.usa_impressao_automatica", "S"},
        {"impressao_automatica.impressora_documentos_padrao", "Térmica Balcão 80mm"},
        {"impressao_automatica.impressora_documentos_A4", "HP LaserJet (Escritório)"},
        {"impressao_automatica.venda.origem_pdv", "S"},
        {"impressao_automatica.venda.origem_web", "S"},
        {"impressao_automatica.venda.marcadores", "00001,00002"},
        {"impressao_automatica.pedido.origem_todas", "S"},
        {"impressao_automatica.nota_fiscal.tipo_venda", "S"},
        {"impressao_automatica.nota_fiscal.tipo_devolucao", "S"},
        {"impressao_automatica.nota_fiscal.imprimir_fatura", "S"},
    });

    zk::autoprint::ContextoConfiguracao contexto;
    contexto.dm = &sample.runtime->Dm();
    contexto.sessao = &sample.runtime->Sessao();
    // The printer list and the default printer come from callbacks, so no installed printer is
    // queried.
    contexto.impressoras = [] {
        return QStringList{QStringLiteral("Térmica Balcão 80mm"), QStringLiteral("HP LaserJet (Escritório)"),
                           QStringLiteral("Zebra ZD220")};
    };
    contexto.impressoraPadrao = [] {
        return QStringLiteral("Zebra ZD220");
    };
    // Shown alone at the frame-area size, not inside the main window.
    zk::autoprint::TFrmImpressaoAutomaticaConfiguracao tela(contexto);
    tela.resize(frameAreaSize());
    tela.show();
    tela.OnEnter();
    save(&tela, QStringLiteral("impressaoautomaticaconfiguracao"));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Qt's Portuguese texts are loaded right after the application exists and before any screen is
    // built.
    zk::CarregarTraducoesQt(app);
    // The first argument is the output folder; without one, the relative folder "screenshots" is
    // used.
    outputFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    // mkpath also succeeds when the folder already exists; a failure ends with exit 1 before any
    // screen is drawn.
    if (!QDir().mkpath(outputFolder)) {
        QTextStream(stderr) << "cannot create " << outputFolder << '\n';
        return 1;
    }
    // Each of these functions creates and destroys its own windows and data; the ones on a sample
    // runtime, and companyBar, point the data root at a fresh temporary folder again.
    mainWindow();
    splashScreen();
    entryScreens();
    optionDialogs();
    previewDialog();
    templateEditor();
    labelScreens();
    companyBar();
    documentsScreen();
    configurationScreen();
    return 0;
}

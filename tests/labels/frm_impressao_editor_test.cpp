// "Personalizar etiqueta" with the real editor: what the editor's page
// shows before any preview, and what opening it, saving or not, leaves in
// the store, the template files and the service after the next
// synchronization, and on which screen the user is then.
#include "core/session/cachearquivos.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "core/store/statement.h"
#include "fake_cloud.h"
#include "labels/frm_impressao.h"
#include "report/report.h"
#include "report/screens/editormodelodialog.h"
#include "screens_fixture.h"
#include "support/event_wait.h"
#include "support/file_contents.h"
#include "support/named_rows.h"
#include "sync/sincronizador.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLabel>

namespace zk::test {
namespace {

using labels::TFrmImpressao;

// --- the editor's page ---------------------------------------------------------------

struct PaginaCase
{
    const char* name;
    bool item;     // the list holds one label (of a product with its unit)
    int registros; // label records the editor draws from
};

class EditorPage : public LabelScreensTest, public ::testing::WithParamInterface<PaginaCase>
{
};

// Pixels darker than the paper and the band's tint: text, bars.
int tinta(const QImage& image, const QRect& area)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 110)
                ++n;
    return n;
}

// Pixels of the outlines' blue on a rectangle's edges.
int contorno(const QImage& image, const QRect& area)
{
    int n = 0;
    const auto azul = [&image](int x, int y) {
        if (!image.rect().contains(x, y))
            return false;
        const QColor c = image.pixelColor(x, y);
        return c.blue() - c.red() > 30;
    };
    for (int x = area.left(); x <= area.right(); ++x)
        n += azul(x, area.top()) + azul(x, area.bottom());
    for (int y = area.top(); y <= area.bottom(); ++y)
        n += azul(area.left(), y) + azul(area.right(), y);
    return n;
}

// Opened before any preview: every object of the default label shows
// something (the first label, else its fields as written) within its outline.
TEST_P(EditorPage, EveryObjectIsDrawnAndOutlined)
{
    if (GetParam().item) {
        exec("insert into produto_unidade (pru_idpk, pru_descricao, pru_sigla) values (1, 'Unidade', 'UN')");
        exec("update produto set pro_produto_unidade_idpk = 1 where pro_idpk = 1");
        exec("insert into produto_etiqueta (empresa_idpk, descricao, qtde, preco, codigo_interno, "
             "produto_idpk) "
             "values (10, 'Sabonete Erva Doce', 1, 5, 123, 1)");
    }
    int registros = -1;
    QStringList vazios, semContorno;
    ctx.editarModelo = [&](report::Report& r, const report::EditorOptions& opcoes) {
        const auto dados = r.dataSets().find(QStringLiteral("FsProdutosEtiqueta"));
        registros = dados ? dados->rowCount() : -1;
        report::EditorModeloDialog dialogo(r, opcoes);
        dialogo.show();
        auto* canvas = dialogo.findChild<report::DesignCanvas*>();
        ASSERT_NE(canvas, nullptr);
        const QImage page = canvas->grab().toImage();
        const double zoom = canvas->zoom() * page.devicePixelRatio();
        for (const auto& pagina : dialogo.edit().model().pages)
            for (const auto& banda : pagina.bands)
                for (const auto& o : banda.objects) {
                    const QRectF mm = canvas->view().objectRect(o.node);
                    const QRect px(QPointF(mm.topLeft() * zoom).toPoint(),
                                   QPointF(mm.bottomRight() * zoom).toPoint());
                    if (tinta(page, px.adjusted(2, 2, -2, -2)) < 10)
                        vazios << o.name;
                    if (contorno(page, px) < 10)
                        semContorno << o.name;
                }
        dialogo.reject();
    };
    auto t = std::make_unique<TFrmImpressao>(ctx);
    t->setFonteImpressoras([] { return QStringList(); }, [] { return QString(); });
    t->SetParams(params({{"etiqueta_selecionada", "5"}}));
    const QString produtos = t->LbQtdeProdutos()->text();
    t->PnBtnPersonalizarClick();
    EXPECT_EQ(registros, GetParam().registros);
    EXPECT_EQ(vazios, QStringList());
    EXPECT_EQ(semContorno, QStringList());
    // Drawing the label is no preview: the counters stay as they were.
    EXPECT_EQ(t->LbQtdeProdutos()->text(), produtos);
}

INSTANTIATE_TEST_SUITE_P(Lists, EditorPage,
                         ::testing::Values(PaginaCase{"EmptyList", false, 0}, PaginaCase{"OneItem", true, 1}),
                         RowName{});

// --- opening, saving, synchronizing ---------------------------------------------------

// The models of the open company 10 at the service: two shop-wide ones and
// the company's own copy, each with its template file.
const char* const kModelosServico = R"([
  {"ree_idpk": 1, "ree_empresa_idpk": null, "ree_descricao": "Etiqueta gôndola 1 coluna",
   "ree_editavel": "S", "ree_tipo_padrao": "N", "ree_tipo": "GONDOLA_1_COLUNA", "ree_observacao": "",
   "ree_caminho_url": "/files/gondola.fr3", "ree_imagem_url": "",
   "ree_ultima_alteracao": "01/01/2026 08:00:00"},
  {"ree_idpk": 2, "ree_empresa_idpk": null, "ree_descricao": "Padrão 100x60",
   "ree_editavel": "N", "ree_tipo_padrao": "S", "ree_tipo": "BOBINA", "ree_observacao": "",
   "ree_caminho_url": "/files/padrao.fr3", "ree_imagem_url": "",
   "ree_ultima_alteracao": "01/01/2026 08:00:00"},
  {"ree_idpk": 3, "ree_empresa_idpk": 10, "ree_descricao": "Preço da loja",
   "ree_editavel": "S", "ree_tipo_padrao": "N", "ree_tipo": "A4_3_COLUNAS", "ree_observacao": "",
   "ree_caminho_url": "/files/loja.fr3", "ree_imagem_url": "",
   "ree_ultima_alteracao": "01/01/2026 08:00:00"}
])";

class CustomisingThenSynchronizing : public TempDataRoot
{
protected:
    void SetUp() override
    {
        TempDataRoot::SetUp();
        hadApiUrl_ = qEnvironmentVariableIsSet("ZELKORIA_API_URL");
        previousApiUrl_ = qgetenv("ZELKORIA_API_URL");
        cloud.setClock("04/01/2026 09:00:00");
        cloud.setRecords("empresa", fake::Json::parse(R"([{"emp_idpk": 10, "emp_sistema_idpk": 1,
            "emp_nome_razaosocial": "Mercado Um Ltda", "emp_ultima_alteracao": "01/01/2026 08:00:00"}])"));
        cloud.addUser(fake::Json::parse(R"({"usu_idpk": 7, "usu_nome": "Ana", "usu_email": "ana@mercado.test",
            "senha": "s3nha-forte", "usuario_empresa": [
            {"use_idpk": 1, "use_usuario_idpk": 7, "use_empresa_idpk": 10, "padrao": "S",
             "use_ultima_alteracao": "01/01/2026 08:00:00"}]})"));
        cloud.setRecords("relatorio_empresa", fake::Json::parse(kModelosServico));
        const std::string etiqueta =
            report::builtInTemplateBytes(report::BuiltInTemplate::DefaultLabel).toStdString();
        for (const char* nome : {"gondola.fr3", "padrao.fr3", "loja.fr3"})
            cloud.putFile(nome, etiqueta);
        cloud.start();
        qputenv("ZELKORIA_API_URL", QByteArray::fromStdString(cloud.baseUrl()));

        rt = std::make_unique<sync::Runtime>(secrets);
        rt->Sincronizador().setPausaConclusao(std::chrono::milliseconds(0));
        ASSERT_TRUE(rt->Entrar(QStringLiteral("ana@mercado.test"), QStringLiteral("s3nha-forte")));
        ASSERT_TRUE(rt->Sincronizador().ReceberTudo().complete);
        rt->AbrirEmpresa(QStringLiteral("10"));

        ctx.dm = &rt->Dm();
        ctx.sessao = &rt->Sessao();
        ctx.sincronizador = &rt->Sincronizador();
    }
    void TearDown() override
    {
        rt.reset();
        cloud.stop();
        if (hadApiUrl_)
            qputenv("ZELKORIA_API_URL", previousApiUrl_);
        else
            qunsetenv("ZELKORIA_API_URL");
        TempDataRoot::TearDown();
    }

    // Every template row, one line each, all columns.
    QStringList linhas()
    {
        QStringList out;
        Database& db = rt->Dm().Conexao();
        auto lock = db.lock();
        Statement st(db, QStringLiteral("select * from relatorio_empresa order by ree_idpk"));
        while (st.step()) {
            QStringList valores;
            for (int c = 0; c < st.columnCount(); ++c)
                valores << (st.isNull(c) ? QStringLiteral("null") : st.columnText(c));
            out << valores.join(QLatin1Char('|'));
        }
        return out;
    }
    // Every template file, by name, with a digest of its bytes.
    static QStringList arquivos()
    {
        QStringList out;
        const QDir pasta(CacheArquivos::pastaRelatorios());
        for (const QString& nome : pasta.entryList(QDir::Files, QDir::Name))
            out << nome + QLatin1Char(' ') +
                       QString::fromLatin1(
                           QCryptographicHash::hash(readFile(pasta.filePath(nome)), QCryptographicHash::Md5)
                               .toHex());
        return out;
    }
    // The uploads of templates the service received: "METHOD resource".
    QStringList envios() const
    {
        QStringList out;
        for (const auto& r : cloud.requests())
            if (r.resource.starts_with("Relatorio/Modelo") && r.method != "GET")
                out << QString::fromStdString(r.method + ' ' + r.resource);
        return out;
    }
    // A synchronization as the main window runs it, then the active screen's
    // refresh when it brought templates or documents.
    void sincronizar(TFrmImpressao& tela)
    {
        sync::TSincronizador& s = rt->Sincronizador();
        s.VerificarPendenciasEnvio();
        if (!s.PendenciasEnvio().empty())
            s.EnviarTudo(QStringLiteral("10"));
        s.BuscarAlteracoes(QString(), true);
        if (s.AtualizarTela())
            tela.AtualizarTela();
    }

    fake::FakeCloud cloud;
    RecordingScreenServices screens;
    MemorySecretStore secrets;
    std::unique_ptr<sync::Runtime> rt;
    labels::ContextoEtiquetas ctx;

private:
    QByteArray previousApiUrl_;
    bool hadApiUrl_ = false;
};

struct PersonalizarCase
{
    const char* name;
    const char* modelo;  // etiqueta_selecionada
    bool salvar;         // a change made and saved in the editor
    const char* enviado; // the upload the service receives, empty for none
    bool novaLinha;      // a row of the company's copy is added
};

class PersonalizarESincronizar : public CustomisingThenSynchronizing,
                                 public ::testing::WithParamInterface<PersonalizarCase>
{
};

TEST_P(PersonalizarESincronizar, ChangesOnlyWhatASaveMade)
{
    const PersonalizarCase& caso = GetParam();
    QStringList nomes;
    ctx.editarModelo = [&](report::Report& r, const report::EditorOptions& opcoes) {
        report::EditorModeloDialog dialogo(r, opcoes);
        dialogo.setPrompts({[](const QString&, QMessageBox::StandardButtons) { return QMessageBox::No; },
                            [](const QString& aviso) {
                                ADD_FAILURE() << aviso.toStdString();
                            }});
        nomes << opcoes.name;
        if (caso.salvar) {
            dialogo.addObject(report::NewObject::Text, QStringLiteral("Oferta"));
            EXPECT_TRUE(dialogo.save());
        }
        dialogo.reject();
    };
    TFrmImpressao tela(ctx);
    tela.setFonteImpressoras([] { return QStringList(); }, [] { return QString(); });
    tela.SetParams(Json{{"etiqueta_selecionada", caso.modelo}});
    ASSERT_TRUE(serveEventsUntil([&tela] { return !tela.baixandoModelo(); }));
    const QStringList linhasAntes = linhas();
    const QStringList arquivosAntes = arquivos();
    const QString modeloAntes = tela.LbModeloEtiquetaSelecionado()->text();
    cloud.clearLog();
    screens.clear();

    tela.PnBtnPersonalizarClick();
    sincronizar(tela);

    ASSERT_EQ(nomes.size(), 1);
    EXPECT_EQ(envios(), caso.enviado[0] ? QStringList{QLatin1String(caso.enviado)} : QStringList());
    QStringList abertas;
    for (const auto& c : screens.callsOf(QStringLiteral("AbrirRota")))
        abertas << c.args.value(0);
    if (!caso.salvar) {
        EXPECT_EQ(linhas(), linhasAntes);
        EXPECT_EQ(arquivos(), arquivosAntes);
        EXPECT_EQ(rt->Sincronizador().PendenciasEnvio().size(), 0u);
        // Still on the print screen, with its model.
        EXPECT_EQ(abertas, QStringList());
        EXPECT_EQ(tela.modeloEtiquetaIdpk(), QLatin1String(caso.modelo));
        EXPECT_EQ(tela.LbModeloEtiquetaSelecionado()->text(), modeloAntes);
        return;
    }
    const QStringList depois = linhas();
    EXPECT_EQ(depois.size(), linhasAntes.size() + (caso.novaLinha ? 1 : 0));
    // The shop-wide rows are never changed, nor their cached files.
    for (const QString& linha : linhasAntes) {
        if (linha.startsWith(QLatin1String("1|")) || linha.startsWith(QLatin1String("2|"))) {
            EXPECT_TRUE(depois.contains(linha)) << linha.toStdString();
        }
    }
    for (const QString& arquivo : arquivosAntes) {
        if (!arquivo.startsWith(QLatin1String("loja.fr3"))) {
            EXPECT_TRUE(arquivos().contains(arquivo)) << arquivo.toStdString();
        }
    }
    EXPECT_EQ(rt->Sincronizador().PendenciasEnvio().size(), 0u);
    // What the service sent back moved the keys: the model is chosen again.
    EXPECT_EQ(abertas, QStringList{QStringLiteral("ROUTE/MODELOETIQUETA")});
}

INSTANTIATE_TEST_SUITE_P(
    Models, PersonalizarESincronizar,
    ::testing::Values(PersonalizarCase{"ShopWideEditableClosed", "1", false, "", false},
                      PersonalizarCase{"ShopWideEditableSaved", "1", true, "POST Relatorio/Modelo", true},
                      PersonalizarCase{"ShopWideStandardClosed", "2", false, "", false},
                      PersonalizarCase{"ShopWideStandardSaved", "2", true, "POST Relatorio/Modelo", true},
                      PersonalizarCase{"CompanysOwnCopyClosed", "3", false, "", false},
                      PersonalizarCase{"CompanysOwnCopySaved", "3", true, "PUT Relatorio/Modelo/3", false}),
    RowName{});

} // namespace
} // namespace zk::test

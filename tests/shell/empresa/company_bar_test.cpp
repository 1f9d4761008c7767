// Loading a company into the main window, the company bar and switch, the
// manual synchronization, the user panel and picture, and the logoff,
// against the fake service.
#include "company_fixture.h"
#include "core/base/clock.h"
#include "core/base/errorsink.h"
#include "core/session/documentsearch.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "core/store/storeddates.h"
#include "shell/clickable_panel.h"
#include "shell/elided_label.h"
#include "shell/frm_mensagem_aviso.h"
#include "shell/painted_icon.h"
#include "shell/routes.h"
#include "support/named_rows.h"
#include "sync/hub.h"
#include "sync/sincronizador.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

namespace zk::test {
namespace {

// Every test starts from a window bound to the fake service. The service holds two real PNG files
// and one HTML page, company 10 has a name with markup, a CNPJ and a logo address, and company 20
// has a 300-character name.
class CompanyBar : public CompanyWindowFixture
{
protected:
    void SetUp() override
    {
        CompanyWindowFixture::SetUp();
        cloud.putFile("logo.png", pngBytes());
        cloud.putFile("ana.png", pngBytes());
        // The HTML page is served under a .png name, so the AnHtmlPage picture case gets an answer
        // whose bytes are not an image even though its address looks like one.
        cloud.putFile("pagina.png", "<html><body>login</body></html>");
        // The ampersand and the tags in this name let the tests check that the bar shows it as
        // plain text and that the menu shows it literally. The logo address points at the fake
        // service's logo.png, which CompanyLogo replaces per case.
        runtime->Dm().Conexao().execute(
            QStringLiteral(
                "update empresa set emp_nome_razaosocial = :nome, emp_cnpj_cpf = '11222333000181', "
                "emp_logotipo_foto = :logo where emp_idpk = 10"),
            {{":nome", QStringLiteral("Mercado & Filhos <b>Um</b>")},
             {":logo", QString::fromStdString(cloud.baseUrl()) + "/files/logo.png"}});
        // A 300-character name, long enough to check that the bar and the menu take it whole when
        // company 20 is opened or listed.
        runtime->Dm().Conexao().execute(
            QStringLiteral("update empresa set emp_nome_razaosocial = :nome where emp_idpk = 20"),
            {{":nome", QString(300, QLatin1Char('D'))}});
    }
    // The update has no where clause, so it sets the picture address of every stored user. The
    // open user's data is then reloaded so the session sees the new address before LoadUserPicture
    // runs.
    void setFoto(const QString& url)
    {
        runtime->Dm().Conexao().execute(QStringLiteral("update usuario set usu_imagem_perfil = :u"),
                                        {{":u", url}});
        runtime->Sessao().Usuario().PreencherDadosUsuarioAberto();
    }
    // A stored timestamp one day ahead. Used as the last-synchronization mark, it makes
    // CarregaDadosEmpresa open the company without asking the service first, as
    // ACompanyWhoseMarkIsAheadOpensAtOnceWithoutASynchronization shows.
    QString future() const { return storedDateTimeText(Clock::now().addDays(1)); }
    TSessao& sessao() { return runtime->Sessao(); }
};

// With a mark in the past, the labels are filled at once: "2024-05-17 09:42:00" shows as
// 17/05/2024 09:42, the name is upper-cased and kept plain text, and 11222333000181 shows as
// 11.222.333/0001-81. The session holds company 10 only after settle(), once the synchronization
// has run.
TEST_F(CompanyBar, ACompanySynchronizedBeforeIsSynchronizedThenOpened)
{
    setUltimaSincronizacao("10", "2024-05-17 09:42:00");
    EXPECT_FALSE(window->CarregaDadosEmpresa());
    EXPECT_EQ(window->lbUltimaSinc()->text(), QStringLiteral("Última sincronização: 17/05/2024 09:42"));
    EXPECT_EQ(window->lbNomeEmpresa()->text(), QStringLiteral("MERCADO & FILHOS <B>UM</B>"));
    EXPECT_EQ(window->lbNomeEmpresa()->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->lbDocumentoEmpresa()->text(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(runtime->Sincronizacao().EmpresaIdpk(), "10");
    EXPECT_FALSE(window->svgEmpresaFlecha()->isHidden()); // two companies
    settle();
    EXPECT_FALSE(requestsTo("UltimaAlteracao/Consultar").empty());
    EXPECT_EQ(sessao().ConfiguracaoEmpresa().DadosEmpresa().EmpresaIdpk, "10");
    EXPECT_FALSE(window->pnBarra()->isHidden());
    EXPECT_FALSE(activeRoute().isEmpty());
    EXPECT_NE(activeRoute(), routes::SPLASH);
    // The logo is downloaded in the background, so the test polls until the image label is visible
    // and holds a non-empty pixmap.
    EXPECT_TRUE(waitUntil(
        [&] { return !window->imgEmpresa()->isHidden() && window->imgEmpresa()->pixmap().width() > 0; }));
    EXPECT_TRUE(window->ImgEmpresaDefault()->isHidden());
}

// The start's synchronization loads the settings before any company is
// open: that is the normal start, and the error log (which the manual
// synchronization sends to the service) hears nothing of it.
TEST_F(CompanyBar, AStartThatSynchronizesFirstLogsNoError)
{
    setUltimaSincronizacao("10", "2024-05-17 09:42:00");
    // The precondition: no company is open in the session yet, which is what makes this the
    // start's synchronization.
    ASSERT_TRUE(sessao().ConfiguracaoEmpresa().DadosEmpresa().EmpresaIdpk.isEmpty());
    EXPECT_FALSE(window->CarregaDadosEmpresa());
    settle();
    EXPECT_EQ(sessao().ConfiguracaoEmpresa().DadosEmpresa().EmpresaIdpk, "10");
    EXPECT_FALSE(requestsTo("UltimaAlteracao/Consultar").empty());
    // Comparing with an empty list prints every logged label when the test fails.
    EXPECT_EQ(errorLabels(), QStringList()) << errorLabels().join('\n').toStdString();
}

TEST_F(CompanyBar, ACompanyWhoseMarkIsAheadOpensAtOnceWithoutASynchronization)
{
    setUltimaSincronizacao("10", future());
    // The log is cleared so that only requests made by this load count.
    cloud.clearLog();
    EXPECT_FALSE(window->CarregaDadosEmpresa());
    EXPECT_EQ(sessao().ConfiguracaoEmpresa().DadosEmpresa().EmpresaIdpk, "10");
    settle();
    EXPECT_TRUE(requestsTo("UltimaAlteracao/Consultar").empty());
}

TEST_F(CompanyBar, ANeverSynchronizedCompanyShowsNoLastSynchronization)
{
    setUltimaSincronizacao("10", "");
    window->CarregaDadosEmpresa();
    EXPECT_EQ(window->lbUltimaSinc()->text(), QString());
    settle();
}

// Without the stored password of user 7, CarregaDadosEmpresa returns true, as it does in
// NoCompanyLeftGoesBackToTheSignIn, where no company is opened either. The route turns to
// re-authentication and the session keeps no company.
TEST_F(CompanyBar, WithoutAStoredPasswordTheReauthenticationOpensAndNotTheCompany)
{
    setUltimaSincronizacao("10", future());
    secrets.remove("senha:7");
    runtime->CarregarUsuarioAberto();
    EXPECT_TRUE(window->CarregaDadosEmpresa());
    settle();
    EXPECT_EQ(activeRoute(), routes::AUTENTICAR);
    EXPECT_TRUE(sessao().ConfiguracaoEmpresa().DadosEmpresa().EmpresaIdpk.isEmpty());
}

TEST_F(CompanyBar, AnOfflineLoadIsLoggedAndGoesOn)
{
    // Marked ahead of the moved clock: no synchronization (and its box).
    setUltimaSincronizacao("10", storedDateTimeText(Clock::now().addDays(4000)));
    cloud.expireTokens();
    // The mark is 4000 days ahead and the clock moves 3650, so the mark is still about 350 days
    // ahead. The clock is reset only after settle() so that the whole load runs against the moved
    // time.
    Clock::set(Clock::now().addDays(3650)); // the cached token has expired
    cloud.stop();
    EXPECT_FALSE(window->CarregaDadosEmpresa());
    settle();
    Clock::reset();
    EXPECT_EQ(sessao().ConfiguracaoEmpresa().DadosEmpresa().EmpresaIdpk, "10");
    EXPECT_TRUE(errorLabels().contains(QStringLiteral("CarregaDadosEmpresa\\ApiAutenticar")))
        << errorLabels().join('\n').toStdString();
}

TEST_F(CompanyBar, NoCompanyLeftGoesBackToTheSignIn)
{
    // An empty company id leaves the user with no open company, which sends the window back to the
    // sign-in page.
    sessao().Usuario().TrocarEmpresaAbertaUsuario(QString());
    EXPECT_TRUE(window->CarregaDadosEmpresa());
    settle();
    EXPECT_EQ(activeRoute(), routes::SIGNIN);
    EXPECT_TRUE(window->pnBarra()->isHidden());
}

TEST_F(CompanyBar, OneCompanyHidesTheArrowAndOffersNoMenu)
{
    setUltimaSincronizacao("10", future());
    // Removing the link to company 20 leaves the user a single company.
    runtime->Dm().Conexao().execute(
        QStringLiteral("delete from usuario_empresa where use_empresa_idpk = 20"));
    window->CarregaDadosEmpresa();
    EXPECT_TRUE(window->svgEmpresaFlecha()->isHidden());
    window->pnEmpresaClick();
    EXPECT_TRUE(window->popupEmpresas()->actions().isEmpty());
    settle();
}

TEST_F(CompanyBar, TheCompanyMenuListsTheCompaniesWithTheirNamesLiterally)
{
    setUltimaSincronizacao("10", future());
    window->CarregaDadosEmpresa();
    settle();
    window->pnEmpresaClick();
    const QList<QAction*> items = window->popupEmpresas()->actions();
    ASSERT_EQ(items.size(), 2);
    // The menu entry doubles the ampersand because QAction reads a single & as a mnemonic marker.
    // The tags are kept as typed, and the entry's data carries the company id.
    EXPECT_EQ(items[0]->text(), QStringLiteral("Mercado && Filhos <b>Um</b>"));
    EXPECT_EQ(items[0]->data().toString(), "10");
    EXPECT_EQ(items[1]->text(), QString(300, QLatin1Char('D')));
    window->popupEmpresas()->hide();
}

TEST_F(CompanyBar, ChoosingAnotherCompanyOpensItAndShowsItsOwnLastSynchronization)
{
    setUltimaSincronizacao("10", future());
    setUltimaSincronizacao("20", "2024-01-02 03:04:00");
    window->CarregaDadosEmpresa();
    settle();
    // Company 20 has no logo in SetUp, so after the switch the default image shows in place of a
    // logo.
    window->menuEmpresaClick("20");
    settle();
    EXPECT_EQ(sessao().ConfiguracaoEmpresa().DadosEmpresa().EmpresaIdpk, "20");
    EXPECT_EQ(sessao().Usuario().DadosUsuario().EmpresaAbertaIdpk, "20");
    EXPECT_EQ(runtime->Sincronizacao().EmpresaIdpk(), "20");
    EXPECT_EQ(window->lbNomeEmpresa()->text(), QString(300, QLatin1Char('D')));
    EXPECT_EQ(window->lbUltimaSinc()->text(), QStringLiteral("Última sincronização: 02/01/2024 03:04"));
    EXPECT_FALSE(window->ImgEmpresaDefault()->isHidden());
}

TEST_F(CompanyBar, ChoosingTheOpenCompanyOrOneNotLinkedChangesNothing)
{
    setUltimaSincronizacao("10", future());
    window->CarregaDadosEmpresa();
    settle();
    cloud.clearLog();
    // The company already open, an id the user is not linked to, and a string that is no id at
    // all: none of them changes the open company.
    window->menuEmpresaClick("10");
    window->menuEmpresaClick("99");
    window->menuEmpresaClick("1 or 1=1");
    settle();
    EXPECT_EQ(sessao().ConfiguracaoEmpresa().DadosEmpresa().EmpresaIdpk, "10");
    EXPECT_EQ(sessao().Usuario().DadosUsuario().EmpresaAbertaIdpk, "10");
}

TEST_F(CompanyBar, NoCompanySwitchWhileASynchronizationRuns)
{
    setUltimaSincronizacao("10", future());
    window->CarregaDadosEmpresa();
    settle();
    {
        // The returned hold keeps the synchronization running until the end of this block. The
        // click inside the block is refused, and the notice shows the in-progress message.
        auto hold =
            runtime->Sincronizador().IniciarSincronizacao(sync::TSincronizador::Chamada::Temporizador);
        ASSERT_TRUE(hold);
        window->menuEmpresaClick("20");
    }
    settle();
    EXPECT_EQ(sessao().ConfiguracaoEmpresa().DadosEmpresa().EmpresaIdpk, "10");
    EXPECT_EQ(window->MensagemAviso()->Mensagem(), sync::TSincronizador::kEmAndamento);
}

TEST_F(CompanyBar, F5TenTimesRunsOneManualSynchronization)
{
    setUltimaSincronizacao("10", future());
    window->CarregaDadosEmpresa();
    settle();
    cloud.clearLog();
    // All ten presses arrive before settle(). A single Consultar request proves the later presses
    // were ignored while the first synchronization ran.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(window.get(), Qt::Key_F5);
    settle();
    EXPECT_EQ(requestsTo("UltimaAlteracao/Consultar").size(), 1u);
    EXPECT_TRUE(window->Aguardando()->isHidden());
    EXPECT_FALSE(runtime->Sincronizador().StatusSincronizacao() ==
                 sync::TStatusSincronizacao::stsEmAndamento);
}

TEST_F(CompanyBar, F5DoesNothingWhileTheBarIsHidden)
{
    // With the bar hidden, F5 starts no synchronization and sends nothing to the service.
    window->ControleBarra(false);
    cloud.clearLog();
    QTest::keyClick(window.get(), Qt::Key_F5);
    settle();
    EXPECT_TRUE(requestsTo("UltimaAlteracao/Consultar").empty());
}

TEST_F(CompanyBar, TheManualSynchronizationUploadsTheErrorLog)
{
    setUltimaSincronizacao("10", future());
    window->CarregaDadosEmpresa();
    settle();
    RegistrarExcecao("falha de teste", "Exception", "Teste");
    // the error writer stores it in the background
    ASSERT_TRUE(runtime->Dm().LogErros().aguardar(kEventWaitMs));
    // Cleared after the error is stored, so the Interno/Erro request can only come from the manual
    // synchronization.
    cloud.clearLog();
    window->pnBtnSincronizarClick();
    settle();
    EXPECT_FALSE(requestsTo("Interno/Erro").empty());
}

// Records each flag passed to AtivarDesativarBuscaDocumentos, in order, so the logoff test can
// check that the search was switched off exactly once.
class RecordingSearch final : public IDocumentSearch
{
public:
    void ExcluirDocumentosAntigos() override {}
    void AtivarDesativarBuscaDocumentos(bool ativar) override { calls << ativar; }
    QList<bool> calls;
};

TEST_F(CompanyBar, LogoffStopsTheSearchClearsEveryoneAndShowsTheSignIn)
{
    setUltimaSincronizacao("10", future());
    RecordingSearch search;
    window->setBuscaDocumentos(&search);
    window->CarregaDadosEmpresa();
    settle();
    // The calls made while the company loaded are dropped, leaving only those of the logoff.
    search.calls.clear();
    window->pnBtnDeslogarClick();
    EXPECT_EQ(search.calls, QList<bool>{false});
    settle();
    EXPECT_EQ(activeRoute(), routes::SIGNIN);
    EXPECT_EQ(scalar("select count(*) from usuario_logado").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from empresa").toInt(), 0);
    EXPECT_TRUE(sessao().Usuario().DadosUsuario().Idpk.isEmpty());
    EXPECT_TRUE(sessao().ConfiguracaoEmpresa().DadosEmpresa().EmpresaIdpk.isEmpty());
    EXPECT_TRUE(runtime->Sincronizacao().EmpresaIdpk().isEmpty());
    EXPECT_FALSE(secrets.get("senha:7").has_value());
    EXPECT_TRUE(window->pnBarra()->isHidden());
    EXPECT_TRUE(window->pnMenu()->isHidden());
    EXPECT_TRUE(window->Aguardando()->isHidden());
}

TEST_F(CompanyBar, TheUserButtonTogglesThePanelUnderItsRightEdge)
{
    setUltimaSincronizacao("10", future());
    window->CarregaDadosEmpresa();
    settle();
    window->pnUsuarioClick();
    ASSERT_FALSE(window->pnDadosUsuario()->isHidden());
    // The button's origin is mapped into window coordinates. The panel's right edge must then meet
    // the button's right edge, and its top must sit one bar height below the button's y.
    const QPoint botao = window->pnUsuario()->mapTo(window.get(), QPoint(0, 0));
    EXPECT_EQ(window->pnDadosUsuario()->x() + window->pnDadosUsuario()->width(),
              botao.x() + window->pnUsuario()->width());
    EXPECT_EQ(window->pnDadosUsuario()->y(), window->pnUsuario()->y() + window->pnBarra()->height());
    EXPECT_EQ(window->lbNomeUsuario()->text(), "Ana");
    EXPECT_EQ(window->lbEmailUsuario()->text(), "ana@mercado.test");
    // Shortened to the panel when too long, and whole in the tool tip.
    EXPECT_NE(qobject_cast<ElidedLabel*>(window->lbEmailUsuario()), nullptr);
    EXPECT_EQ(window->lbEmailUsuario()->toolTip(), "ana@mercado.test");
    EXPECT_EQ(window->lbNomeUsuario()->toolTip(), "Ana");
    window->pnUsuarioClick();
    EXPECT_TRUE(window->pnDadosUsuario()->isHidden());
}

struct PictureCase
{
    std::string name;
    std::string file; // under /files/ on the fake service
    bool shown;
};
// gtest prints a parameter through this function, so failures show the case name instead of raw
// bytes.
void PrintTo(const PictureCase& c, std::ostream* os)
{
    *os << c.name;
}

class UserPicture : public CompanyBar, public ::testing::WithParamInterface<PictureCase>
{
};

TEST_P(UserPicture, IsKeptOnlyWhenItIsAPicture)
{
    // The picture's address is the fake service's base plus the case's file, and any query string
    // stays in it. CaminhoFotoUsuario gives the cache path the test inspects.
    const QString url = QString::fromStdString(cloud.baseUrl() + "/files/" + GetParam().file);
    setFoto(url);
    window->LoadUserPicture();
    settle();
    const QString path = TFrmBackGround::CaminhoFotoUsuario(url);
    EXPECT_EQ(QFile::exists(path), GetParam().shown);
    EXPECT_EQ(window->ImgFotoUsuario()->isHidden(), !GetParam().shown);
    EXPECT_EQ(window->svgFotoUsuario()->isHidden(), GetParam().shown);
    // The ".baixando" file beside the picture must be gone after the download, whether the answer
    // was kept or dropped.
    EXPECT_FALSE(QFile::exists(path + ".baixando"));
}

const PictureCase kPictures[] = {
    {"APicture", "ana.png", true},
    {"AnHtmlPage", "pagina.png", false},
    {"NotFound", "nada.png", false},
    {"WithAQuery", "ana.png?versao=2", true},
};
INSTANTIATE_TEST_SUITE_P(Answers, UserPicture, ::testing::ValuesIn(kPictures), RowName{});

struct LogoCase
{
    std::string name;
    QSize picture; // the logo as the service has it
    QSize shown;   // in the bar, 32 pixels high at most
};
void PrintTo(const LogoCase& c, std::ostream* os)
{
    *os << c.name;
}

class CompanyLogo : public CompanyBar, public ::testing::WithParamInterface<LogoCase>
{
};

// The logo keeps its proportions at the bar's height; a wide one gets the
// width it needs (up to a bound) instead of shrinking to a thin strip.
TEST_P(CompanyLogo, KeepsItsProportionsAtTheBarsHeight)
{
    const LogoCase& c = GetParam();
    // A solid PNG of the case's size is built in memory and replaces logo.png before the company
    // loads.
    QImage image(c.picture, QImage::Format_ARGB32);
    image.fill(QColor(0, 120, 215));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    cloud.putFile("logo.png", bytes.toStdString());
    setUltimaSincronizacao("10", future());
    window->CarregaDadosEmpresa();
    ASSERT_TRUE(waitUntil([&] { return window->imgEmpresa()->pixmap().width() > 0; }));
    EXPECT_EQ(window->imgEmpresa()->pixmap().size(), c.shown);
    // The label must be at least as wide as the scaled pixmap, so a wide logo is not clipped.
    EXPECT_GE(window->imgEmpresa()->width(), c.shown.width());
    settle();
}

// Height is capped at 32 and width at 120. Square 64x64 becomes 32x32. Wide 400x100 would be
// 128x32 at full height, which is over 120, so it becomes 120x30. Banner 800x64 becomes 120 by
// 9.6, truncated to 9. Tall 50x200 becomes 8x32.
const LogoCase kLogos[] = {
    {"Square", {64, 64}, {32, 32}},
    {"Wide", {400, 100}, {120, 30}},
    {"Banner", {800, 64}, {120, 9}},
    {"Tall", {50, 200}, {8, 32}},
};
INSTANTIATE_TEST_SUITE_P(Pictures, CompanyLogo, ::testing::ValuesIn(kLogos), RowName{});

struct NameCase
{
    std::string name;
    QString url;
    QString file; // empty: a hash of the address
};
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class UserPictureName : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(UserPictureName, StaysInsideTheCacheFolder)
{
    // The path must be non-empty and lie under ImagensEtiquetas/usuario/. Its last segment is
    // either the expected name or 32 lowercase hex digits followed by .jpg.
    const QString path = TFrmBackGround::CaminhoFotoUsuario(GetParam().url);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.contains("ImagensEtiquetas/usuario/")) << path.toStdString();
    const QString file = path.section('/', -1);
    if (GetParam().file.isEmpty())
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}\\.jpg$").match(file).hasMatch()) << file.toStdString();
    else
        EXPECT_EQ(file, GetParam().file);
}

// The query is dropped. "%20" and "$" become underscores, and the extension always becomes .jpg,
// so ".png" turns into png.jpg. A trailing slash or an encoded ".." gives no usable name and falls
// back to the hashed one.
const NameCase kNames[] = {
    {"Plain", "https://cdn.test/fotos/ana.png", "ana.jpg"},
    {"NoExtension", "https://cdn.test/fotos/ana", "ana.jpg"},
    {"QueryDropped", "https://cdn.test/a.png?x=1&y=../../etc", "a.jpg"},
    {"OddCharacters", "https://cdn.test/foto%20da%20Ana$1.jpeg", "foto_da_Ana_1.jpg"},
    {"EndsWithASlash", "https://cdn.test/fotos/", ""},
    {"DotDot", "https://cdn.test/fotos/%2e%2e", ""},
    {"OnlyAnExtension", "https://cdn.test/.png", "png.jpg"},
};
INSTANTIATE_TEST_SUITE_P(Addresses, UserPictureName, ::testing::ValuesIn(kNames), RowName{});

} // namespace
} // namespace zk::test

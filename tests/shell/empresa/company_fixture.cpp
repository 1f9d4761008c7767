/*
 * Opens the main window on a signed-in runtime for window tests, and gives them helpers to wait
 * for events, read the active route, query the runtime's database, set a company's last
 * synchronization and read logged error labels. SetUp runs the base fixture first, signs in
 * through a new sync::Runtime, then gives the window its route registration and runtime before the
 * first show. Every listed route opens a plain TFrmPai. TearDown lets background threads and their
 * completions finish, then destroys the window before the runtime it uses.
 */
#include "company_fixture.h"

#include "core/base/json.h"
#include "core/base/mythread.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "core/store/statement.h"
#include "shell/frm_pai.h"
#include "shell/routes.h"
#include "support/dropped_completions.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QThread>

namespace zk::test {

// Makes a 48x48 image filled with one opaque colour and returns its PNG encoding as raw bytes. The
// buffer writes straight into `bytes`.
std::string pngBytes()
{
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(QColor(0, 120, 215));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

void CompanyWindowFixture::SetUp()
{
    // Base setup comes first because the runtime is built from its `secrets`.
    SyncFixture::SetUp();
    hub.reset(); // the runtime makes its own
    runtime = std::make_unique<sync::Runtime>(secrets);
    const sync::Runtime::ResultadoEntrada entrada =
        runtime->Entrar(QString::fromLatin1(kEmail), QString::fromLatin1(kSenha));
    // A failed sign-in stops SetUp here and prints the runtime's own message.
    ASSERT_TRUE(entrada) << entrada.mensagem.toStdString();

    window = std::make_unique<TFrmBackGround>();
    window->setRegistroRotas([](TRouteControl& router) {
        for (const char* key :
             {routes::SPLASH, routes::AUTENTICAR, routes::SIGNIN, routes::INICIO, routes::TIPOIMPRESSAO,
              routes::MODELOETIQUETA, routes::INSERCAOITENSIMPRESSAO, routes::PRODUTOBUSCA, routes::IMPRESSAO,
              routes::COMPRASBUSCA, routes::IMPRESSAOAUTOMATICACONFIGURACAO,
              routes::IMPRESSAOAUTOMATICADOCUMENTOS})
            router.Add(QString::fromLatin1(key),
                       [](QWidget* owner) -> QWidget* { return new TFrmPai(owner); });
    });
    // Registration and runtime are both set before show(), because the first show registers the
    // routes.
    window->setRuntime(runtime.get());
    window->resize(1200, 700);
    window->show();
    settle();
}

void CompanyWindowFixture::TearDown()
{
    // Threads started during the test finish first, and their posted completions are delivered
    // before anything is destroyed.
    TMyThread::WaitForAll(kEventWaitMs);
    settle();
    {
        // The window is destroyed before the runtime it was given, and both go while `dropped` is
        // in scope.
        const DroppedCompletions dropped;
        window.reset();
        runtime.reset();
    }
    SyncFixture::TearDown();
}

bool CompanyWindowFixture::waitUntil(const std::function<bool()>& pred, int timeoutMs)
{
    return serveEventsUntil(pred, timeoutMs);
}

void CompanyWindowFixture::settle()
{
    // First waits up to kEventWaitMs until no TMyThread is running. Then it runs ten rounds of
    // processEvents with 2 ms sleeps, about 20 ms in all, so completions those threads posted are
    // delivered.
    waitUntil([] { return TMyThread::runningCount() == 0; });
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
}

QString CompanyWindowFixture::activeRoute() const
{
    IRouteObject active = window->Route().ActiveFrame();
    // Gives an empty string when no frame is active.
    return active ? active->getRoute() : QString();
}

QVariant CompanyWindowFixture::scalar(const QString& sql)
{
    return runtime->Dm().Conexao().scalar(sql);
}

void CompanyWindowFixture::setUltimaSincronizacao(const QString& empresa, const QString& storedText)
{
    Database& db = runtime->Dm().Conexao();
    // Deleting before inserting keeps at most one config row per company, and an empty text leaves
    // none. A company text that is not numeric converts to 0.
    db.execute(QStringLiteral("delete from config where empresa_idpk = :e"), {{":e", empresa.toLongLong()}});
    if (!storedText.isEmpty())
        db.execute(
            QStringLiteral("insert into config (empresa_idpk, data_ultima_sincronizacao) values (:e, :d)"),
            {{":e", empresa.toLongLong()}, {":d", storedText}});
}

QStringList CompanyWindowFixture::errorLabels()
{
    // The data module's error log writes in the background.
    EXPECT_TRUE(runtime->Dm().LogErros().aguardar(kEventWaitMs));
    QStringList labels;
    // Reads every err_conteudo. Rows whose text does not parse as JSON are skipped, and each
    // parsed row adds its "funcao" text.
    Statement st(runtime->Dm().Conexao(), QStringLiteral("select err_conteudo from erro"));
    while (st.step())
        if (auto row = tryParseJson(st.columnText(0)))
            labels << ObterValorJsonTexto(*row, "funcao");
    return labels;
}

} // namespace zk::test

#include "programa_montado.h"

#include "core/base/ed25519.h"
#include "core/base/mythread.h"
#include "core/session/memorysecretstore.h"
#include "shell/bloco_programa.h"
#include "shell/frm_background.h"
#include "shell/routes.h"

#include <QFile>
#include <stdexcept>

namespace zk::test {

namespace {

// The program made and shown as main does, its boxes answered by dialogos.
std::unique_ptr<Programa> mostrarPrograma(IDialogos& dialogos, std::unique_ptr<ISecretStore> segredos)
{
    auto programa =
        std::make_unique<Programa>(segredos ? std::move(segredos) : std::make_unique<MemorySecretStore>());
    TFrmBackGround& janela = programa->Janela();
    janela.setDialogos(&dialogos);
    janela.setEncerrar([] {});
    janela.show();
    return programa;
}

} // namespace

std::unique_ptr<Programa> montarPrograma(CenarioImpressao& cenario, const QString& pastaConfig,
                                         IDialogos& dialogos, std::unique_ptr<ISecretStore> segredos)
{
    qputenv("XDG_CONFIG_HOME", pastaConfig.toUtf8());
    // The update store is the fake service's files, trusted under the test key.
    const QString chave = pastaConfig + QStringLiteral("/loja.pem");
    QFile f(chave);
    if (!f.open(QIODevice::WriteOnly) || f.write(chavePublicaEd25519(kChaveLoja)) < 0)
        throw std::runtime_error("chave da loja");
    f.close();
    qputenv("ZELKORIA_UPDATE_KEY", chave.toUtf8());
    qputenv("ZELKORIA_UPDATE_URL", QByteArray::fromStdString(cenario.cloud().baseUrl()) + "/files");
    // As in the program, the window is on screen (its routes registered)
    // before a company opens its first screen.
    auto programa = mostrarPrograma(dialogos, std::move(segredos));
    TFrmBackGround& janela = programa->Janela();
    // The start-up sequence finds nobody signed in and hands over to the
    // sign-in screen; the sign-in below comes after it, as the user's would.
    if (!aguardar([&janela] {
            const IRouteObject ativa = janela.Route().ActiveFrame();
            return ativa && ativa->getRoute() == QLatin1String(routes::SIGNIN);
        }))
        throw std::runtime_error("a abertura não chegou à tela de acesso");
    CenarioImpressao::entrar(programa->runtime());
    CenarioImpressao::sincronizarEAbrir(programa->runtime());
    return programa;
}

std::unique_ptr<Programa> partirPrograma(IDialogos& dialogos, std::unique_ptr<ISecretStore> segredos)
{
    return mostrarPrograma(dialogos, std::move(segredos));
}

std::unique_ptr<Programa> reabrirPrograma(IDialogos& dialogos, std::unique_ptr<ISecretStore> segredos)
{
    auto programa = partirPrograma(dialogos, std::move(segredos));
    TFrmBackGround& janela = programa->Janela();
    if (!aguardar([&janela] {
            const IRouteObject ativa = janela.Route().ActiveFrame();
            return ativa && ativa->getRoute() != QLatin1String(routes::SPLASH) &&
                   !janela.Route().SwitchPending();
        }))
        throw std::runtime_error("a abertura não passou da tela inicial");
    return programa;
}

bool encerrarPrograma(std::unique_ptr<Programa>& programa)
{
    programa->PararTemporizador();
    programa->Janela().EncerrarServicos();
    const bool semTrabalhos = EncerrarTrabalhos(kEventWaitMs);
    programa.reset();
    TMyThread::beginShutdown(false);
    return semTrabalhos;
}

void limparAmbientePrograma()
{
    qunsetenv("ZELKORIA_UPDATE_URL");
    qunsetenv("ZELKORIA_UPDATE_KEY");
    qunsetenv("XDG_CONFIG_HOME");
}

} // namespace zk::test

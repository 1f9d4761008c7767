// The program's entry point: the program block with the program's objects.
//
// Made in this order: the start-at-login entry when missing, the data
// module, the synchronization hub, the session (user, company, settings)
// and the orchestrator (sync::Runtime) with the self-update, then the main window with the
// program's routes. Freed in the reverse order: the window (toast, overlay,
// router and screens, which read the session), then the parts added to the
// runtime, the orchestrator, the session, the hub and the data module.
#include "app/contextotelas.h"
#include "app/rotas.h"
#include "core/base/paths.h"
#include "core/session/secretstore.h"
#include "labels/rotasetiquetas.h"
#include "platform/inicializacaoautomatica.h"
#include "platform/keychainsecretstore.h"
#include "shell/aplicacao.h"
#include "shell/bloco_programa.h"
#include "shell/frm_background.h"
#include "shell/update/instalacao.h"
#include "sync/runtime.h"

#include <memory>

namespace {

class Programa final : public zk::IProgramaMontado
{
public:
    Programa()
    {
        if (!zk::platform::ExisteInicializacaoAutomatica())
            zk::platform::DefinirInicializacaoAutomatica(true, QCoreApplication::applicationFilePath());
        zk::Paths::ensureFolder(zk::ObterCaminhoSistema());
        secrets_ = zk::createSystemSecretStore();
        runtime_ = std::make_unique<zk::sync::Runtime>(*secrets_);
        zk::update::instalarAtualizacao(*runtime_);
        janela_ = std::make_unique<zk::TFrmBackGround>();
        etiquetas_ = zk::labels::contextoDaJanela(*janela_, runtime_->Dm(), runtime_->Sessao(),
                                                  &runtime_->Sincronizador(), nullptr);
        entrada_ = zk::contextoTelasEntrada(*janela_, *runtime_);
        janela_->setRegistroRotas([this](zk::TRouteControl& router) {
            zk::RegistrarRotasPrograma(router, &etiquetas_, &entrada_);
        });
        janela_->setRuntime(runtime_.get());
    }
    ~Programa() override
    {
        janela_.reset();
        runtime_.reset();
        secrets_.reset();
    }
    zk::TFrmBackGround& Janela() override { return *janela_; }

private:
    std::unique_ptr<zk::ISecretStore> secrets_;
    std::unique_ptr<zk::sync::Runtime> runtime_;
    std::unique_ptr<zk::TFrmBackGround> janela_;
    zk::labels::ContextoEtiquetas etiquetas_;
    zk::ContextoTelasEntrada entrada_;
};

} // namespace

int main(int argc, char** argv)
{
    zk::TAplicacao app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ZelkoriaImpressao"));
    return zk::ExecutarBlocoPrograma([] { return std::make_unique<Programa>(); });
}

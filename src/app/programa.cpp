/*
 * Builds the program's objects in dependency order and frees them explicitly in reverse. The
 * runtime owns the automatic-printing module, which is reached here through modulo_. The executor,
 * the module state, the cycle and the timer hold references into the runtime, so they are freed
 * before it. The window's route registration captures this to reach the three screen contexts kept
 * as members.
 */
#include "app/programa.h"

#include "app/rotas.h"
#include "autoprint/dmimpressaoautomatica.h"
#include "autoprint/executorimpressao.h"
#include "autoprint/temporizadorimpressao.h"
#include "core/base/paths.h"
#include "core/session/secretstore.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "labels/rotasetiquetas.h"
#include "platform/inicializacaoautomatica.h"
#include "shell/frm_background.h"
#include "sync/runtime.h"
#include "update/instalacao.h"

#include <QCoreApplication>

namespace zk {

Programa::Programa(std::unique_ptr<ISecretStore> secrets) : secrets_(std::move(secrets))
{
    // Registers start-at-login only when it is missing, pointing at this executable's path.
    if (!platform::ExisteInicializacaoAutomatica())
        platform::DefinirInicializacaoAutomatica(true, QCoreApplication::applicationFilePath());
    Paths::ensureFolder(ObterCaminhoSistema());
    runtime_ = std::make_unique<sync::Runtime>(*secrets_);
    update::TAtualizacao& atualizacao = update::instalarAtualizacao(*runtime_);

    modulo_ = &runtime_->adicionar(std::make_unique<autoprint::TDmImpressaoAutomatica>(*runtime_));
    executor_ = std::make_unique<autoprint::ExecutorImpressao>(autoprint::AmbienteImpressao{
        runtime_->Dm().Conexao(), runtime_->Sessao().Parametros(), runtime_->Sessao().Cache()});
    estado_ = std::make_unique<autoprint::EstadoDoModulo>(*modulo_);
    ciclo_ = std::make_unique<autoprint::CicloImpressao>(runtime_->Sincronizador(), runtime_->Sessao(),
                                                         runtime_->Dm().Conexao(), *executor_, *estado_);
    temporizador_ = std::make_unique<autoprint::TemporizadorImpressao>(*modulo_, *ciclo_);

    janela_ = std::make_unique<TFrmBackGround>();
    TFrmBackGround* janela = janela_.get();
    janela_->setBuscaDocumentos(modulo_);
    janela_->setAtualizar(
        update::ligarPainelAtualizacao(atualizacao, [janela] { janela->ExibirAtualizacaoDisponivel(true); }));
    etiquetas_ = labels::contextoDaJanela(*janela_, runtime_->Dm(), runtime_->Sessao(),
                                          &runtime_->Sincronizador(), modulo_);
    impressoes_ = autoprint::contextoDaJanela(*janela_, *runtime_, *executor_, *modulo_);
    entrada_ = contextoTelasEntrada(*janela_, *runtime_, modulo_);
    // The window runs this later. It passes the addresses of members, so it must not run after
    // Programa is destroyed.
    janela_->setRegistroRotas([this](TRouteControl& router) {
        RegistrarRotasPrograma(router, &etiquetas_, &entrada_, &impressoes_);
    });
    janela_->setRuntime(runtime_.get());
}

Programa::~Programa()
{
    // The update keeps the panel's hook until the runtime goes: take the
    // window out of it first.
    if (auto* atualizacao = runtime_->encontrar<update::TAtualizacao>())
        atualizacao->setExibirPainel({});
    // These resets free each holder before what it refers to: the window, then the timer, cycle,
    // state and executor, then the runtime, and last the secret store the runtime was built on.
    janela_.reset();
    temporizador_.reset();
    ciclo_.reset();
    estado_.reset();
    executor_.reset();
    runtime_.reset();
    secrets_.reset();
}

void Programa::PararTemporizador()
{
    // No tick from now on, and none after a cycle still running ends.
    modulo_->pararTimer();
    modulo_->setTick({});
}

} // namespace zk

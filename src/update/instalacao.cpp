/*
 * Puts the self-update on the runtime: update scripts on the data module's connection that fetch
 * their SQL through the hub's integrated-system client, then the update bound to that connection
 * and those scripts, whose reference goes on to the panel wiring.
 */
#include "update/instalacao.h"

#include "core/store/datamodule.h"
#include "sync/hub.h"
#include "sync/runtime.h"
#include "sync/sistemaintegrado.h"

namespace zk::update {

TAtualizacao& instalarAtualizacao(sync::Runtime& runtime)
{
    sync::TSincronizacao& hub = runtime.Sincronizacao();
    // The query runs only when the scripts call it later, so the hub is captured by reference and
    // must outlive them.
    auto& scripts = runtime.adicionar(std::make_unique<TScriptsAtualizacao>(runtime.Dm().Conexao(), [&hub] {
        return hub.client<sync::TSistemaIntegrado>().GetSqlAtualizacao();
    }));
    OpcoesAtualizacao opcoes;
    opcoes.conexao = &runtime.Dm().Conexao();
    opcoes.scripts = &scripts;
    return runtime.adicionar(std::make_unique<TAtualizacao>(std::move(opcoes)));
}

std::function<void()> ligarPainelAtualizacao(TAtualizacao& atualizacao, std::function<void()> exibirPainel)
{
    atualizacao.setExibirPainel(std::move(exibirPainel));
    // The action holds the runtime-owned update by reference.
    return [&atualizacao] {
        atualizacao.EfetuarAtualizacaoZelkoria();
    };
}

} // namespace zk::update

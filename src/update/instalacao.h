#pragma once
// The self-update joined to the running program: the update scripts on the
// data module's main connection with the service's update-script query
// (through the hub, without login), and the update itself, both added to the
// runtime (the start-up sequence finds them there with encontrar<>()).
#include "update/atualizacao.h"
#include "update/scriptsatualizacao.h"

namespace zk::sync {
class Runtime;
}

namespace zk::update {

// Makes and adds TScriptsAtualizacao and TAtualizacao; returns the update.
TAtualizacao& instalarAtualizacao(sync::Runtime& runtime);

// The main window's update panel: exibirPainel makes it visible (main
// thread); the returned action is what a click on it runs
// (EfetuarAtualizacaoZelkoria). The window installs both.
std::function<void()> ligarPainelAtualizacao(TAtualizacao& atualizacao, std::function<void()> exibirPainel);

} // namespace zk::update

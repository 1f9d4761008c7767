#pragma once
// Wiring of the two automatic-printing screens into the main window: what
// they use of the running program (the module, the one print executor, the
// data module and session, a few window operations), made from the window,
// and their routes.
#include "autoprint/frm_impressao_automatica_configuracao.h"
#include "autoprint/frm_impressao_automatica_documentos.h"

#include <functional>

namespace zk {
class TDm;
class TFrmBackGround;
class TRouteControl;
class TSessao;
} // namespace zk

namespace zk::sync {
class Runtime;
class TSincronizador;
} // namespace zk::sync

namespace zk::autoprint {

class ExecutorImpressao;
class TDmImpressaoAutomatica;

struct ContextoImpressoes
{
    TDm* dm = nullptr;
    TSessao* sessao = nullptr;
    sync::TSincronizador* sincronizador = nullptr;
    ExecutorImpressao* executor = nullptr;
    TDmImpressaoAutomatica* modulo = nullptr;

    // Highlights the side menu's "Impressões" entry.
    std::function<void()> marcarMenu;
    // The option dialog on the window: 1 or 2 for the button chosen, 0 when
    // closed.
    std::function<int(const QString& opcao1, const QString& opcao2, const QString& texto)> opcoes;
    // Shows a preview job's outcome over the window.
    std::function<void(const ResultadoImpressao&)> visualizar;
    // The window's manual synchronization ("Sincronizar (F5)").
    std::function<void()> sincronizar;
    // The modal template editor over the window, on a report holding a
    // document kind's template (with the model's name and what its "Salvar"
    // does).
    std::function<void(report::Report&, const QString& tipo, const report::EditorOptions&)> editarModelo;
};

ContextoImpressoes contextoDaJanela(TFrmBackGround& janela, sync::Runtime& runtime,
                                    ExecutorImpressao& executor, TDmImpressaoAutomatica& modulo);

// What the documents screen takes of it: the open company's key and
// documents folder are read when the screen asks, not when it is made.
ContextoDocumentos contextoDocumentos(const ContextoImpressoes& contexto);

// What the configuration screen takes of it.
ContextoConfiguracao contextoConfiguracao(const ContextoImpressoes& contexto);

// Registers the documents or the configuration screen's route; false for
// any other route (nothing registered).
bool registrarRotaImpressoes(TRouteControl& router, const QString& rota, const ContextoImpressoes& contexto);

} // namespace zk::autoprint

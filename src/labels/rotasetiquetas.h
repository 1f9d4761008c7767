#pragma once
// Wiring of the label screens into the main window: the context they use,
// made from the window and the program's objects, and their routes.
#include "labels/contextoetiquetas.h"

namespace zk {
class TFrmBackGround;
class TRouteControl;
} // namespace zk

namespace zk::labels {

// The side menu's "Etiquetas" entry, the report's preview and the template
// editor, all on the window.
ContextoEtiquetas contextoDaJanela(TFrmBackGround& janela, TDm& dm, TSessao& sessao,
                                   sync::TSincronizador* sincronizador, IDocumentSearch* buscaDocumentos);

// Registers one of the six label routes (paper type, model, list, product
// search, print, purchase search); false for any other route (nothing
// registered).
bool registrarRotaEtiquetas(TRouteControl& router, const QString& rota, const ContextoEtiquetas& contexto);

} // namespace zk::labels

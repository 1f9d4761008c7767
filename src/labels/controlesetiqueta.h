#pragma once
// Small pieces the label screens share: a button panel with its caption, a
// caption label that shows outside text as plain text, the key filter of
// the number boxes, the select-all-on-click aid, the paper-type line and the
// label-model picture.
#include "core/base/json.h"
#include "labels/contextoetiquetas.h"

#include <QString>

class QFrame;
class QLabel;
class QVBoxLayout;
class QLineEdit;
class QSvgWidget;
class QWidget;

namespace zk {
class CacheArquivos;
class ClickablePanel;
class TParametros;
} // namespace zk

namespace zk::labels {

// A coloured panel with a centred caption; the whole panel is the button.
ClickablePanel* botaoPainel(QWidget* parent, const QString& objectName, const QString& texto,
                            const char* cor);

// The body of a label screen: its layout, starting with the title row (the
// "Voltar" button, returned in voltar, and the title).
QVBoxLayout* corpoComTitulo(QWidget* fundo, const QString& titulo, ClickablePanel** voltar);

// The paper-type box ("Tipo de Impressão" over the value, returned in valor).
QFrame* painelTipoImpressao(QWidget* parent, QLabel** valor);

// A route parameter as text: a string, or an integer written out; empty
// when missing.
QString textoParam(const Json& params, const char* chave);

// A toast at the top centre, as every toast of the label screens.
void avisoTopo(const QString& texto, const QString& tipo, int segundos);

// What entering a wizard screen does: "Etiquetas" highlighted in the side
// menu, the document search off.
void entrarNoAssistente(const ContextoEtiquetas& contexto);

// What the label screens after the model choice do when a synchronization
// brought templates or documents: the keys of custom models may have changed
// with their upload, so the model is chosen again (toast, then the model
// choice reloading its cards).
void escolherModeloNovamente();

// The Yes/No box of the label screens ("Pergunta", the question icon); true
// for Yes, No when there is no screen to ask on.
bool perguntar(const QString& texto);

// A label with plain text (names from the service never render as markup).
QLabel* rotulo(QWidget* parent, const QString& texto, int pixelSize = 13, bool negrito = false);

// Keeps only the characters in permitidos (plus editing keys and Enter).
void aceitarSomente(QLineEdit* edit, const QString& permitidos);

// A click into the box selects its whole text a moment later, after the
// click has placed the caret.
void selecionarTudoAoClicar(QLineEdit* edit);

// "Bobina" for the setting "1", "Folha A4" for anything else.
QString textoTipoImpressao(const TParametros& parametros);

// Shows the model's preview picture from the picture cache (downloaded in
// the background when missing). A file that is no SVG is removed so that it
// is fetched again, and the picture is left empty.
void LoadSvgToSkSvg(CacheArquivos& cache, QSvgWidget* destino, const QString& url);

} // namespace zk::labels

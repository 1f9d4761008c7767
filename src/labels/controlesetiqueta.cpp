/*
 * Builders and helpers shared by the label screens. They cover caption panels used as buttons, the
 * title row and paper-type box, plain-text labels, two event filters for line edits, reading route
 * parameters, toasts and questions through the screen services, and loading a model's SVG preview
 * from the cache. The filters are parented to the edit they watch, so they are destroyed with it.
 * Deferred callbacks hold QPointer guards, so a widget destroyed in the meantime is skipped.
 */
#include "labels/controlesetiqueta.h"

#include "core/base/screenservices.h"
#include "core/session/cachearquivos.h"
#include "core/session/documentsearch.h"
#include "core/session/parametros.h"
#include "shell/clickable_panel.h"
#include "shell/routes.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

namespace zk::labels {
namespace {

class FiltroTeclas : public QObject
{
public:
    FiltroTeclas(QObject* parent, QString permitidos) : QObject(parent), permitidos_(std::move(permitidos)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only key presses are judged; every other event goes on as usual.
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys with no text, such as arrows, pass untouched, as do Backspace, Return, Enter and
        // Tab. Returning false lets the edit still receive them.
        if (text.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return ||
            key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab)
            return false;
        // Ctrl and Alt combinations pass so that shortcuts keep working.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        // A single character outside permitidos swallows the whole key event by returning true.
        for (QChar c : text)
            if (!permitidos_.contains(c))
                return true;
        return false;
    }

private:
    QString permitidos_;
};

class SelecionarAoClicar : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            QPointer<QLineEdit> edit = qobject_cast<QLineEdit*>(watched);
            // The 50 ms delay lets the release place the caret first. The QPointer turns the call
            // into nothing when the edit is gone by then.
            QTimer::singleShot(50, this, [edit] {
                if (edit) {
                    edit->setFocus();
                    edit->selectAll();
                }
            });
        }
        // The release itself is not consumed.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

ClickablePanel* botaoPainel(QWidget* parent, const QString& objectName, const QString& texto, const char* cor)
{
    auto* panel = new ClickablePanel(parent);
    panel->setObjectName(objectName);
    panel->setCursor(Qt::PointingHandCursor);
    // The background rule is scoped to the panel's objectName so child widgets don't inherit it,
    // while every QLabel inside gets white text.
    panel->setStyleSheet(
        QStringLiteral("#%1 { background: %2; border-radius: 6px; } QLabel { color: white; }")
            .arg(objectName, QLatin1String(cor)));
    panel->setMinimumHeight(36);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(14, 6, 14, 6);
    auto* label = rotulo(panel, texto, 13, true);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return panel;
}

QVBoxLayout* corpoComTitulo(QWidget* fundo, const QString& titulo, ClickablePanel** voltar)
{
    auto* layout = new QVBoxLayout(fundo);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    auto* topo = new QHBoxLayout;
    *voltar = botaoPainel(fundo, QStringLiteral("PnBtnVoltar"), QStringLiteral("Voltar"), "#6c7a89");
    topo->addWidget(*voltar);
    // Stretch 1 gives the title all the width the Voltar button leaves.
    topo->addWidget(rotulo(fundo, titulo, 20, true), 1);
    layout->addLayout(topo);
    return layout;
}

QFrame* painelTipoImpressao(QWidget* parent, QLabel** valor)
{
    auto* painel = new QFrame(parent);
    painel->setObjectName(QStringLiteral("PnTipoImpressaoSelecionada"));
    painel->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(painel);
    layout->addWidget(rotulo(painel, QStringLiteral("Tipo de Impressão"), 12));
    *valor = rotulo(painel, QStringLiteral("Folha A4"), 16, true);
    (*valor)->setObjectName(QStringLiteral("LbTipoImpressao"));
    layout->addWidget(*valor);
    return painel;
}

QString textoParam(const Json& params, const char* chave)
{
    // A params value that is not an object, or a missing key, gives empty text. So do values of
    // other types, such as floats, booleans or null.
    if (!params.is_object() || !params.contains(chave))
        return {};
    const Json& v = params[chave];
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (v.is_number_integer())
        return QString::number(v.get<long long>());
    return {};
}

void avisoTopo(const QString& texto, const QString& tipo, int segundos)
{
    screenServices().ExibirMensagemAviso(texto, tipo, QStringLiteral("TopCentro"), segundos);
}

void entrarNoAssistente(const ContextoEtiquetas& contexto)
{
    // Each hook is optional and is skipped when unset.
    if (contexto.marcarMenuEtiquetas)
        contexto.marcarMenuEtiquetas();
    if (contexto.buscaDocumentos)
        contexto.buscaDocumentos->AtivarDesativarBuscaDocumentos(false);
}

void escolherModeloNovamente()
{
    avisoTopo(QStringLiteral("Selecione novamente o modelo de etiqueta!\r\nHavia modelos personalizados "
                             "pendentes de envio."),
              QStringLiteral("aviso"), 5);
    screenServices().AbrirRota(QLatin1String(routes::MODELOETIQUETA),
                               Json{{"acao", "escolher_modelo_etiqueta"}});
}

bool perguntar(const QString& texto)
{
    return screenServices().Perguntar(texto, QStringLiteral("Pergunta"), IconeMensagem::Pergunta);
}

QLabel* rotulo(QWidget* parent, const QString& texto, int pixelSize, bool negrito)
{
    auto* label = new QLabel(texto, parent);
    // The plain-text format shows any markup in the text literally.
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(negrito);
    label->setFont(f);
    return label;
}

void aceitarSomente(QLineEdit* edit, const QString& permitidos)
{
    edit->installEventFilter(new FiltroTeclas(edit, permitidos));
}

void selecionarTudoAoClicar(QLineEdit* edit)
{
    edit->installEventFilter(new SelecionarAoClicar(edit));
}

QString textoTipoImpressao(const TParametros& parametros)
{
    return parametros.GetValueByProperty(QStringLiteral("impressao_etiquetas.tipo_impressao")) ==
                   QLatin1String("1")
               ? QStringLiteral("Bobina")
               : QStringLiteral("Folha A4");
}

void LoadSvgToSkSvg(CacheArquivos& cache, QSvgWidget* destino, const QString& url)
{
    // A blank URL loads nothing and leaves the widget as it was.
    if (url.trimmed().isEmpty())
        return;
    QPointer<QSvgWidget> alvo = destino;
    // The callback may run after the widget is destroyed, so it reaches the widget only through
    // the guarded pointer.
    cache.carregarSvgEtiqueta(url, [alvo](const QString& path) {
        if (!alvo)
            return;
        alvo->load(path);
        // A file QSvgRenderer cannot parse raises runtime_error out of the callback into the
        // cache's code.
        if (!alvo->renderer()->isValid())
            throw std::runtime_error("Imagem do modelo inválida.");
    });
}

} // namespace zk::labels

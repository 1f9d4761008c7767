/*
 * Manages the lifetime of AutoprintFixture and gives tests two helpers. SetUp builds, in order, a
 * temporary data root, a fixed clock, recorded screen services and a runtime carrying the
 * automatic-printing module; TearDown releases them in reverse order. Between the two, settings
 * replaces the session settings and state reports the module's switches and timer as one line of
 * text.
 */
#include "autoprint_fixture.h"

#include "core/session/parametros.h"
#include "core/session/sessao.h"

namespace zk::test {

using autoprint::TDmImpressaoAutomatica;
using autoprint::TStatusBuscaDocumentos;
using autoprint::TStatusImpressaoAutomatica;

void AutoprintFixture::SetUp()
{
    TempDataRoot::SetUp();
    clock = std::make_unique<ScopedClock>(inicio);
    screens = std::make_unique<RecordingScreenServices>();
    runtime = std::make_unique<sync::Runtime>(secrets);
    // adicionar receives the new module and returns a reference to it; modulo_ keeps that address,
    // so it is only usable while runtime is alive.
    modulo_ = &runtime->adicionar(std::make_unique<TDmImpressaoAutomatica>(*runtime));
}

void AutoprintFixture::TearDown()
{
    // Reverse of the SetUp order: the runtime and its module go first, and the data root is torn
    // down last.
    runtime.reset();
    screens.reset();
    clock.reset();
    TempDataRoot::TearDown();
}

// Starts from the first configuration of the built-in defaults and walks each dotted key one part
// at a time. For example, "impressao_automatica.usa_impressao_automatica" -> "S" becomes
// first["impressao_automatica"]["usa_impressao_automatica"] = "S". Every value is written as a
// string, and the whole document is then loaded into the session.
void AutoprintFixture::settings(const std::map<QString, QString>& values)
{
    Json document = TParametros::documentoPadrao()[0]["configuracoes"];
    Json& first = document[0];
    for (const auto& [path, value] : values) {
        Json* node = &first;
        for (const QString& part : path.split(QLatin1Char('.')))
            node = &(*node)[part.toStdString()];
        *node = value.toStdString();
    }
    runtime->Sessao().Parametros().LoadParams(QString::fromStdString(document.dump()));
}

QString AutoprintFixture::state() const
{
    // Only the Ativada status counts as "on"; every other status prints "off". The timer shows its
    // interval in ms only while it is active.
    const bool busca = modulo_->BuscaDocumentosStatus() == TStatusBuscaDocumentos::sbdAtivada;
    const bool impressao = modulo_->ImpressaoAutomaticaStatus() == TStatusImpressaoAutomatica::siaAtivada;
    const QTimer& timer = modulo_->timer();
    return QStringLiteral("search %1, printing %2, timer %3")
        .arg(busca ? "on" : "off", impressao ? "on" : "off",
             timer.isActive() ? QString::number(timer.interval()) : QStringLiteral("off"));
}

} // namespace zk::test

#pragma once
// What the label screens use of the rest of the program, handed in when the
// routes are registered: the data module and the session (open company,
// settings, caches), the orchestrator for the pending-upload check, the
// document search, and the window operations only these screens need (the
// side menu's highlight, the report's preview, the template editor). Tests
// fill it with their own.
//
// Opening a screen, going back, the side menu, questions, notices and
// toasts are not here: the screens ask the screen services
// (core/base/screenservices.h), as every other screen does, and tests
// record them there.
#include <QtGlobal>
#include <functional>

namespace zk {
class IDocumentSearch;
class TDm;
class TSessao;
} // namespace zk

namespace zk::sync {
class TSincronizador;
}

namespace zk::report {
class Report;
struct EditorOptions;
} // namespace zk::report

namespace zk::labels {

struct ContextoEtiquetas
{
    TDm* dm = nullptr;
    TSessao* sessao = nullptr;
    sync::TSincronizador* sincronizador = nullptr; // may be null
    IDocumentSearch* buscaDocumentos = nullptr;    // may be null

    // Highlights the side menu's "Etiquetas".
    std::function<void()> marcarMenuEtiquetas;
    // The report's modal preview and the template editor on the report
    // (with the model's name and what its "Salvar" does).
    std::function<void(report::Report&, std::function<void()> imprimir)> visualizar;
    std::function<void(report::Report&, const report::EditorOptions&)> editarModelo;

    // The open company's id; 0 when none.
    qint64 empresaAberta() const;
};

} // namespace zk::labels

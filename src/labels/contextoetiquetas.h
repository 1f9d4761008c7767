#pragma once
// What the label screens use of the rest of the program, handed in when the
// routes are registered: the data module and the session (open company,
// settings, caches), the orchestrator for the pending-upload check, the
// document search, and the few window operations (navigation, the side
// menu, modal boxes, the template editor). Tests fill it with their own.
#include "core/base/json.h"

#include <QString>
#include <functional>
#include <optional>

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
}

namespace zk::labels {

struct ContextoEtiquetas
{
    TDm* dm = nullptr;
    TSessao* sessao = nullptr;
    sync::TSincronizador* sincronizador = nullptr; // may be null
    IDocumentSearch* buscaDocumentos = nullptr;    // may be null

    // Route.Open and Route.Back (params: none, or a JSON object).
    std::function<void(const QString& rota, const std::optional<Json>& params)> abrir;
    std::function<void(const QString& rota, const std::optional<Json>& params)> voltar;
    // Highlights the side menu's "Etiquetas"; shows or hides the side menu.
    std::function<void()> marcarMenuEtiquetas;
    std::function<void(bool)> exibirMenuLateral;
    // The modal Yes/No box ("Pergunta"); true for Yes.
    std::function<bool(const QString& pergunta)> perguntar;
    // A modal message box.
    std::function<void(const QString& mensagem)> avisar;
    // The report's modal preview and the template editor on the report.
    std::function<void(report::Report&, std::function<void()> imprimir)> visualizar;
    std::function<void(report::Report&)> editarModelo;

    // The open company's id; 0 when none.
    qint64 empresaAberta() const;
};

} // namespace zk::labels

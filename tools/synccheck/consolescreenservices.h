#pragma once
// The screen services while synccheck runs: no screen, so the busy overlay,
// routes, bars and status labels are dropped, and what the user would read
// (toasts, error boxes, questions) goes to standard error as one line each.
// Nobody is there to answer a question: it is answered No, so a run never
// discards anything unasked. Installed
// for the life of the object. Callable from any thread.
#include "core/base/screenservices.h"

#include <QTextStream>
#include <mutex>

namespace zk::synccheck {

class ConsoleScreenServices final : public IScreenServices
{
public:
    explicit ConsoleScreenServices(QTextStream& err);
    ~ConsoleScreenServices() override;
    ConsoleScreenServices(const ConsoleScreenServices&) = delete;
    ConsoleScreenServices& operator=(const ConsoleScreenServices&) = delete;

    void ExibirAguardando(const QString&, QObject*) override {}
    void FecharAguardando() override {}
    void ExibirMensagemAviso(const QString& msg, const QString& tipo, const QString& posicao,
                             int duracao) override;
    void MostrarErro(const QString& msg) override;
    void AbrirRota(const QString&, const std::optional<nlohmann::ordered_json>&) override {}
    void ControleBarra(bool) override {}
    void ExibirMenuLateral() override {}
    void AtualizarStatusSincronizacao(bool) override {}
    void AtualizarUltimaSincronizacao(const QDateTime&) override {}
    bool Perguntar(const QString& texto, const QString& titulo, IconeMensagem icone) override;
    void AtualizarStatusImpressaoAutomatica(bool, SituacaoImpressaoAutomatica, const QDateTime&) override {}

private:
    void line(const QString& text);

    QTextStream& err_;
    std::mutex mutex_;
};

} // namespace zk::synccheck

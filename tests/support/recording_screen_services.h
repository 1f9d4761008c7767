#pragma once
// Screen services that only record what was asked of them, for tests of the
// layers below the shell. Thread-safe: workers may call it concurrently.
// Installs itself on construction and restores the logging fallback when
// destroyed.
#include "core/base/screenservices.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <mutex>
#include <vector>

namespace zk::test {

struct ScreenCall
{
    QString operation; // the operation's name, e.g. "ExibirMensagemAviso"
    QStringList args;  // its arguments as text, in order
};

class RecordingScreenServices final : public IScreenServices
{
public:
    RecordingScreenServices();
    ~RecordingScreenServices() override;
    RecordingScreenServices(const RecordingScreenServices&) = delete;
    RecordingScreenServices& operator=(const RecordingScreenServices&) = delete;

    void ExibirAguardando(const QString& msg, QObject* parent = nullptr) override;
    void FecharAguardando() override;
    void ExibirMensagemAviso(const QString& msg, const QString& tipo, const QString& posicao,
                             int duracao) override;
    void MostrarErro(const QString& msg) override;
    // params (opening or going back) are recorded as "<none>" or their
    // compact JSON text.
    void AbrirRota(const QString& route, const std::optional<nlohmann::ordered_json>& params) override;
    void VoltarRota(const QString& route, const std::optional<nlohmann::ordered_json>& params) override;
    void ControleBarra(bool exibir) override;
    void ExibirMenuLateral() override;
    void OcultarMenuLateral() override;
    void AtualizarStatusSincronizacao(bool pendente) override;
    void AtualizarSincronizacaoIncompleta(const QString& motivo) override;
    void AtualizarUltimaSincronizacao(const QDateTime& quando) override;
    // Recorded as "true"/"false", the word the bar shows ("ATIVA", "PAUSADA",
    // "DESATIVADA") and "yyyy-MM-dd HH:mm:ss".
    void AtualizarStatusImpressaoAutomatica(bool visivel, SituacaoImpressaoAutomatica situacao,
                                            const QDateTime& ultimaImpressao) override;
    void setDataHoraUltimaSincronizacao(const QDateTime& quando) override;
    void AtualizarTelaAtiva(const QString& rota) override;
    // Recorded as text, title and the icon's number; answered from the
    // script (responderPerguntas), No once it runs out.
    bool Perguntar(const QString& texto, const QString& titulo, IconeMensagem icone) override;
    void Informar(const QString& texto, const QString& titulo, IconeMensagem icone) override;
    QDateTime DataHoraUltimaSincronizacao() const override;

    // The answers of the next questions, in order (true = Yes).
    void responderPerguntas(std::vector<bool> respostas);

    // Every call so far, in the order they arrived.
    std::vector<ScreenCall> calls() const;
    // Only the calls of one operation.
    std::vector<ScreenCall> callsOf(const QString& operation) const;
    // True while the overlay was shown and not closed since.
    bool overlayShown() const;
    void clear();

private:
    void record(const QString& operation, QStringList args);

    mutable std::mutex mutex_;
    std::vector<ScreenCall> calls_;
    bool overlayShown_ = false;
    QDateTime ultimaSincronizacao_;
    std::deque<bool> respostas_;
};

} // namespace zk::test

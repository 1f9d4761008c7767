/*
 * Each IScreenServices operation turns its arguments into strings and appends one ScreenCall
 * through record. A few operations also keep state that the query methods read later: the overlay
 * flag, the last sync time and the scripted answers. Construction passes this object to
 * setScreenServices and destruction passes nullptr. All shared members sit behind one mutex, and
 * the queries return copies, so a test can read them while workers are still calling.
 */
#include "support/recording_screen_services.h"

namespace zk::test {
namespace {

QString textoParametros(const std::optional<nlohmann::ordered_json>& params)
{
    return params ? QString::fromStdString(params->dump()) : QStringLiteral("<none>");
}

} // namespace

RecordingScreenServices::RecordingScreenServices()
{
    // Registers this object as the screen services for the process while it lives.
    setScreenServices(this);
}

RecordingScreenServices::~RecordingScreenServices()
{
    setScreenServices(nullptr);
}

void RecordingScreenServices::record(const QString& operation, QStringList args)
{
    // Each call is appended whole under the lock, so calls from concurrent workers stay in arrival
    // order.
    std::lock_guard lock(mutex_);
    calls_.push_back({operation, std::move(args)});
}

void RecordingScreenServices::ExibirAguardando(const QString& msg, QObject*)
{
    record(QStringLiteral("ExibirAguardando"), {msg});
    // record has already taken and released the lock. The flag therefore needs its own second
    // lock, because calling record while holding the std::mutex, which is not recursive, would
    // deadlock.
    std::lock_guard lock(mutex_);
    overlayShown_ = true;
}

void RecordingScreenServices::FecharAguardando()
{
    record(QStringLiteral("FecharAguardando"), {});
    std::lock_guard lock(mutex_);
    // Closing clears the flag even when no overlay was open.
    overlayShown_ = false;
}

void RecordingScreenServices::ExibirMensagemAviso(const QString& msg, const QString& tipo,
                                                  const QString& posicao, int duracao)
{
    // The duration is recorded as decimal text, e.g. 3000 becomes "3000".
    record(QStringLiteral("ExibirMensagemAviso"), {msg, tipo, posicao, QString::number(duracao)});
}

void RecordingScreenServices::MostrarErro(const QString& msg)
{
    record(QStringLiteral("MostrarErro"), {msg});
}

void RecordingScreenServices::AbrirRota(const QString& route,
                                        const std::optional<nlohmann::ordered_json>& params)
{
    record(QStringLiteral("AbrirRota"), {route, textoParametros(params)});
}

void RecordingScreenServices::VoltarRota(const QString& route,
                                         const std::optional<nlohmann::ordered_json>& params)
{
    record(QStringLiteral("VoltarRota"), {route, textoParametros(params)});
}

void RecordingScreenServices::ControleBarra(bool exibir)
{
    // Booleans are recorded as "true" or "false", so tests compare plain strings.
    record(QStringLiteral("ControleBarra"), {exibir ? QStringLiteral("true") : QStringLiteral("false")});
}

void RecordingScreenServices::ExibirMenuLateral()
{
    record(QStringLiteral("ExibirMenuLateral"), {});
}

void RecordingScreenServices::OcultarMenuLateral()
{
    record(QStringLiteral("OcultarMenuLateral"), {});
}

void RecordingScreenServices::AtualizarSincronizacaoIncompleta(const QString& motivo)
{
    record(QStringLiteral("AtualizarSincronizacaoIncompleta"), {motivo});
}

void RecordingScreenServices::AtualizarStatusSincronizacao(bool pendente)
{
    record(QStringLiteral("AtualizarStatusSincronizacao"),
           {pendente ? QStringLiteral("true") : QStringLiteral("false")});
}

void RecordingScreenServices::AtualizarUltimaSincronizacao(const QDateTime& quando)
{
    record(QStringLiteral("AtualizarUltimaSincronizacao"),
           {quando.isValid() ? quando.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString()});
}

void RecordingScreenServices::AtualizarStatusImpressaoAutomatica(bool visivel,
                                                                 SituacaoImpressaoAutomatica situacao,
                                                                 const QDateTime& ultimaImpressao)
{
    // Any value other than Ativa or Pausada falls through to "DESATIVADA".
    const QString palavra = situacao == SituacaoImpressaoAutomatica::Ativa     ? QStringLiteral("ATIVA")
                            : situacao == SituacaoImpressaoAutomatica::Pausada ? QStringLiteral("PAUSADA")
                                                                               : QStringLiteral("DESATIVADA");
    record(QStringLiteral("AtualizarStatusImpressaoAutomatica"),
           {visivel ? QStringLiteral("true") : QStringLiteral("false"), palavra,
            ultimaImpressao.isValid() ? ultimaImpressao.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                      : QString()});
}

void RecordingScreenServices::AtualizarTelaAtiva(const QString& rota)
{
    record(QStringLiteral("AtualizarTelaAtiva"), {rota});
}

void RecordingScreenServices::setDataHoraUltimaSincronizacao(const QDateTime& quando)
{
    record(QStringLiteral("setDataHoraUltimaSincronizacao"),
           {quando.isValid() ? quando.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString()});
    std::lock_guard lock(mutex_);
    // The time is stored as given, invalid ones included, and DataHoraUltimaSincronizacao returns
    // it unchanged.
    ultimaSincronizacao_ = quando;
}

void RecordingScreenServices::Informar(const QString& texto, const QString& titulo, IconeMensagem icone)
{
    // The icon is recorded as its underlying integer.
    record(QStringLiteral("Informar"), {texto, titulo, QString::number(static_cast<int>(icone))});
}

bool RecordingScreenServices::Perguntar(const QString& texto, const QString& titulo, IconeMensagem icone)
{
    record(QStringLiteral("Perguntar"), {texto, titulo, QString::number(static_cast<int>(icone))});
    std::lock_guard lock(mutex_);
    // An empty script answers No. Each answer is used once, in order: after
    // responderPerguntas({true, false}) the answers are Yes, then No, then No for every later
    // question.
    if (respostas_.empty())
        return false;
    const bool sim = respostas_.front();
    respostas_.pop_front();
    return sim;
}

void RecordingScreenServices::responderPerguntas(std::vector<bool> respostas)
{
    std::lock_guard lock(mutex_);
    // This replaces any answers still left from an earlier script instead of appending to them.
    respostas_.assign(respostas.begin(), respostas.end());
}

QDateTime RecordingScreenServices::DataHoraUltimaSincronizacao() const
{
    std::lock_guard lock(mutex_);
    return ultimaSincronizacao_;
}

std::vector<ScreenCall> RecordingScreenServices::calls() const
{
    std::lock_guard lock(mutex_);
    // A copy is returned, so the caller can iterate without holding the lock.
    return calls_;
}

std::vector<ScreenCall> RecordingScreenServices::callsOf(const QString& operation) const
{
    std::lock_guard lock(mutex_);
    std::vector<ScreenCall> out;
    // Filtering keeps the arrival order of the matching calls.
    for (const auto& c : calls_)
        if (c.operation == operation)
            out.push_back(c);
    return out;
}

bool RecordingScreenServices::overlayShown() const
{
    std::lock_guard lock(mutex_);
    return overlayShown_;
}

void RecordingScreenServices::clear()
{
    std::lock_guard lock(mutex_);
    // The scripted answers and the stored sync time are left as they are.
    calls_.clear();
    overlayShown_ = false;
}

} // namespace zk::test

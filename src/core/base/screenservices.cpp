/*
 * Gives each non-pure screen operation a default body that writes one line to the zk.screens
 * category, which stays silent below warning level unless enabled, and keeps a process-wide
 * pointer to the installed implementation. screenServices reads that pointer on each call and
 * falls back to a built-in object, so callers never get null. setScreenServices only swaps the
 * pointer; it neither owns nor deletes what it stores.
 */
#include "core/base/screenservices.h"

#include <QDebug>
#include <QLoggingCategory>
#include <atomic>

namespace zk {

namespace {

// The defaults' trace, silent unless asked for
// (QT_LOGGING_RULES="zk.screens.info=true"): a program whose window
// implements only part of the services would otherwise write a line to
// standard error at every start and screen change.
Q_LOGGING_CATEGORY(lcScreenServices, "zk.screens", QtWarningMsg)

} // namespace

// Defaults for the operations added after the first four: they only trace,
// so an implementation written against the smaller interface still builds.
void IScreenServices::AbrirRota(const QString& route, const std::optional<nlohmann::ordered_json>&)
{
    qCInfo(lcScreenServices).noquote() << "open route:" << route;
}

void IScreenServices::VoltarRota(const QString& route, const std::optional<nlohmann::ordered_json>&)
{
    // An empty route means going back one screen, so the trace prints a marker instead of an empty
    // field.
    qCInfo(lcScreenServices).noquote()
        << "back to route:" << (route.isEmpty() ? QStringLiteral("<previous>") : route);
}

void IScreenServices::ControleBarra(bool exibir)
{
    qCInfo(lcScreenServices).noquote() << "top bar:" << exibir;
}

void IScreenServices::ExibirMenuLateral()
{
    qCInfo(lcScreenServices).noquote() << "side menu shown";
}

void IScreenServices::OcultarMenuLateral()
{
    qCInfo(lcScreenServices).noquote() << "side menu hidden";
}

void IScreenServices::AtualizarStatusSincronizacao(bool pendente)
{
    qCInfo(lcScreenServices).noquote() << "pending uploads:" << pendente;
}

void IScreenServices::AtualizarSincronizacaoIncompleta(const QString& motivo)
{
    qCInfo(lcScreenServices).noquote() << "incomplete synchronization:" << motivo;
}

void IScreenServices::AtualizarUltimaSincronizacao(const QDateTime& quando)
{
    qCInfo(lcScreenServices).noquote() << "last synchronization:" << quando.toString(Qt::ISODate);
}

void IScreenServices::AtualizarTelaAtiva(const QString& rota)
{
    qCInfo(lcScreenServices).noquote()
        << "refresh active screen:" << (rota.isEmpty() ? QStringLiteral("<active>") : rota);
}

bool IScreenServices::Perguntar(const QString& texto, const QString& titulo, IconeMensagem)
{
    // The trace states the answer given, so a log reader can see why the caller went on as after a
    // refusal.
    qCInfo(lcScreenServices).noquote() << "question (answered No):" << titulo << ":" << texto;
    return false;
}

void IScreenServices::AtualizarStatusImpressaoAutomatica(bool visivel, SituacaoImpressaoAutomatica situacao,
                                                         const QDateTime& ultimaImpressao)
{
    // visivel is tested first, so a hidden status logs "not used" whatever situacao holds;
    // Desativada falls through to "off".
    const char* estado = !visivel                                           ? "not used"
                         : situacao == SituacaoImpressaoAutomatica::Ativa   ? "on"
                         : situacao == SituacaoImpressaoAutomatica::Pausada ? "paused"
                                                                            : "off";
    qCInfo(lcScreenServices).noquote()
        << "automatic printing:" << estado << ultimaImpressao.toString(Qt::ISODate);
}

void IScreenServices::Informar(const QString& texto, const QString& titulo, IconeMensagem)
{
    qCInfo(lcScreenServices).noquote() << "notice:" << titulo << ":" << texto;
}

// The default drops the date and the getter below returns an invalid QDateTime, so without an
// override a stored value is never read back.
void IScreenServices::setDataHoraUltimaSincronizacao(const QDateTime&) {}

QDateTime IScreenServices::DataHoraUltimaSincronizacao() const
{
    return {};
}

namespace {

// Answers the four pure operations through Qt's default category, not zk.screens, so these lines
// appear without any logging rule; closing the overlay has nothing to undo.
class LoggingScreenServices final : public IScreenServices
{
public:
    void ExibirAguardando(const QString& msg, QObject*) override { qInfo().noquote() << "busy:" << msg; }
    void FecharAguardando() override {}
    void ExibirMensagemAviso(const QString& msg, const QString& tipo, const QString&, int) override
    {
        qInfo().noquote() << "toast" << tipo << ":" << msg;
    }
    void MostrarErro(const QString& msg) override { qWarning().noquote() << "error box:" << msg; }
};

LoggingScreenServices& fallback()
{
    // Function-local static, built on first use and living until exit, so the reference handed out
    // stays valid.
    static LoggingScreenServices s;
    return s;
}

std::atomic<IScreenServices*>& installed()
{
    // Atomic so a worker reading the pointer and the main thread installing one do not race on it.
    static std::atomic<IScreenServices*> p{nullptr};
    return p;
}

} // namespace

IScreenServices& screenServices()
{
    IScreenServices* p = installed().load();
    return p ? *p : fallback();
}

void setScreenServices(IScreenServices* services)
{
    installed().store(services);
}

} // namespace zk

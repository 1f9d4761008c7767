#include "core/base/screenservices.h"

#include <QDebug>
#include <atomic>

namespace zk {

// Defaults for the operations added after the first four: they only log, so
// an implementation written against the smaller interface still builds.
void IScreenServices::AbrirRota(const QString& route, const std::optional<nlohmann::ordered_json>&)
{
    qInfo().noquote() << "open route:" << route;
}

void IScreenServices::VoltarRota(const QString& route, const std::optional<nlohmann::ordered_json>&)
{
    qInfo().noquote() << "back to route:" << (route.isEmpty() ? QStringLiteral("<previous>") : route);
}

void IScreenServices::ControleBarra(bool exibir)
{
    qInfo().noquote() << "top bar:" << exibir;
}

void IScreenServices::ExibirMenuLateral()
{
    qInfo().noquote() << "side menu shown";
}

void IScreenServices::OcultarMenuLateral()
{
    qInfo().noquote() << "side menu hidden";
}

void IScreenServices::AtualizarStatusSincronizacao(bool pendente)
{
    qInfo().noquote() << "pending uploads:" << pendente;
}

void IScreenServices::AtualizarUltimaSincronizacao(const QDateTime& quando)
{
    qInfo().noquote() << "last synchronization:" << quando.toString(Qt::ISODate);
}

void IScreenServices::AtualizarTelaAtiva(const QString& rota)
{
    qInfo().noquote() << "refresh active screen:" << (rota.isEmpty() ? QStringLiteral("<active>") : rota);
}

bool IScreenServices::Perguntar(const QString& texto, const QString& titulo, IconeMensagem)
{
    qInfo().noquote() << "question (answered No):" << titulo << ":" << texto;
    return false;
}

void IScreenServices::AtualizarStatusImpressaoAutomatica(bool visivel, bool ativa,
                                                         const QDateTime& ultimaImpressao)
{
    qInfo().noquote() << "automatic printing:" << (visivel ? (ativa ? "on" : "off") : "not used")
                      << ultimaImpressao.toString(Qt::ISODate);
}

void IScreenServices::Informar(const QString& texto, const QString& titulo, IconeMensagem)
{
    qInfo().noquote() << "notice:" << titulo << ":" << texto;
}

void IScreenServices::setDataHoraUltimaSincronizacao(const QDateTime&) {}

QDateTime IScreenServices::DataHoraUltimaSincronizacao() const
{
    return {};
}

namespace {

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
    static LoggingScreenServices s;
    return s;
}

std::atomic<IScreenServices*>& installed()
{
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

#include "core/base/screenservices.h"

#include <QDebug>

#include <atomic>

namespace zk {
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

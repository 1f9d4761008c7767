#include "core/base/busyoverlay.h"

#include "core/base/screenservices.h"

#include <QDebug>

namespace zk {

BusyOverlay::BusyOverlay(const QString& msg, QObject* parent)
{
    Exibir(msg, parent);
}

BusyOverlay::~BusyOverlay()
{
    // A destructor may run while an exception unwinds: closing must not
    // throw a second one.
    try {
        Fechar();
    } catch (...) {
        qWarning().noquote() << "busy overlay: could not close";
    }
}

void BusyOverlay::Exibir(const QString& msg, QObject* parent)
{
    held_.store(true);
    screenServices().ExibirAguardando(msg, parent);
}

void BusyOverlay::Fechar()
{
    if (held_.exchange(false))
        screenServices().FecharAguardando();
}

} // namespace zk

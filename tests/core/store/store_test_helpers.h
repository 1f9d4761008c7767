/*
 * The constructor registers the instance as the screen services and the destructor clears that
 * registration, whichever instance holds it. Waiting and warning calls are ignored; each
 * MostrarErro message is kept in order for shown().
 */
#pragma once
// A screen-services stand-in that records the error boxes the store shows.
#include "core/base/screenservices.h"

#include <QStringList>
#include <mutex>

namespace zk::test {

class RecordingScreen : public IScreenServices
{
public:
    RecordingScreen() { setScreenServices(this); }
    ~RecordingScreen() override { setScreenServices(nullptr); }
    void ExibirAguardando(const QString&, QObject*) override {}
    void FecharAguardando() override {}
    void ExibirMensagemAviso(const QString&, const QString&, const QString&, int) override {}
    void MostrarErro(const QString& msg) override
    {
        // The mutex lets MostrarErro and shown run on different threads.
        std::lock_guard lock(mutex);
        errors << msg;
    }
    QStringList shown()
    {
        std::lock_guard lock(mutex);
        return errors;
    }

private:
    std::mutex mutex;
    QStringList errors;
};

} // namespace zk::test

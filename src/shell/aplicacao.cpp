/*
 * Sets up the application object and sends every exception thrown out of an event handler to the
 * error table, so the program keeps running.
 */
#include "shell/aplicacao.h"

#include "core/base/errorsink.h"
#include "core/base/traducoesqt.h"

namespace zk {

TAplicacao::TAplicacao(int& argc, char** argv) : QApplication(argc, argv)
{
    setQuitOnLastWindowClosed(false);
    CarregarTraducoesQt(*this);
}

bool TAplicacao::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ApplicationException();
        // Returning false tells Qt the event was not handled, and the event loop goes on.
        return false;
    }
}

void ApplicationException() noexcept
{
    RegistrarExcecaoAtual(QStringLiteral("ApplicationException"));
}

} // namespace zk

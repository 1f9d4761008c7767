#include "shell/aplicacao.h"

#include "core/base/errorsink.h"

#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <typeinfo>

namespace zk {
namespace {

QString nomeDoTipo(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : type.name());
}

} // namespace

TAplicacao::TAplicacao(int& argc, char** argv) : QApplication(argc, argv)
{
    setQuitOnLastWindowClosed(false);
}

bool TAplicacao::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ApplicationException();
        return false;
    }
}

void ApplicationException() noexcept
{
    const QString label = QStringLiteral("ApplicationException");
    try {
        throw;
    } catch (const std::exception& e) {
        RegistrarExcecao(QString::fromUtf8(e.what()), nomeDoTipo(typeid(e)), label);
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        RegistrarExcecao(QStringLiteral("Unknown exception"),
                         type ? nomeDoTipo(*type) : QStringLiteral("unknown"), label);
    }
}

} // namespace zk

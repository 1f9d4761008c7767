#include "core/base/errorsink.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <typeinfo>

namespace zk {
namespace {

QMutex& sinkMutex()
{
    static QMutex m;
    return m;
}

ErrorSink& currentSink()
{
    static ErrorSink sink;
    return sink;
}

QString nomeDoTipo(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : type.name());
}

} // namespace

void setErrorSink(ErrorSink sink)
{
    QMutexLocker lock(&sinkMutex());
    currentSink() = std::move(sink);
}

void RegistrarExcecao(const QString& message, const QString& className, const QString& label) noexcept
{
    try {
        ErrorSink sink;
        {
            QMutexLocker lock(&sinkMutex());
            sink = currentSink();
        }
        if (sink) {
            sink(message, className, label);
            return;
        }
        qWarning().noquote() << "[" << label << "]" << className << ":" << message;
    } catch (...) {
        // A failing logger must never take the caller down with it.
    }
}

void RegistrarExcecaoAtual(const QString& label) noexcept
{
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

#include "core/base/errorsink.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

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

} // namespace zk

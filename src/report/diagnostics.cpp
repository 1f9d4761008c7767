#include "report/diagnostics.h"

#include "core/base/errorsink.h"

namespace zk::report {

void Diagnostics::note(const QString& message)
{
    if (seen_.contains(message))
        return;
    seen_.insert(message);
    notes_.append(message);
    const QString where =
        label_.isEmpty() ? QStringLiteral("Relatorio") : QStringLiteral("Relatorio\\") + label_;
    RegistrarExcecao(message, QStringLiteral("ERelatorio"), where);
}

bool Diagnostics::contains(const QString& fragment) const
{
    for (const auto& n : notes_) {
        if (n.contains(fragment, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace zk::report

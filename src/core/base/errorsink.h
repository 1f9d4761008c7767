#pragma once
// The one routine through which every caught failure is recorded.
//
// The local store installs the real sink (a JSON row of the error table,
// written in the background) when the data module is created; until then, and
// after it is gone, failures go to the Qt log. Lower layers call
// RegistrarExcecao without knowing which sink is installed.
#include <QString>
#include <functional>

namespace zk {

using ErrorSink = std::function<void(const QString& message, const QString& className, const QString& label)>;

// Installs the sink; an empty function restores the Qt log. Thread-safe.
void setErrorSink(ErrorSink sink);

// Records a failure: message, the exception's class name, and the failing
// operation's name (optionally followed by "\" or "/" and a step).
// Never throws and never blocks on the sink's storage.
void RegistrarExcecao(const QString& message, const QString& className, const QString& label) noexcept;

// Records the exception being handled (call only from a catch block) under
// label, with its readable type name ("std::runtime_error").
void RegistrarExcecaoAtual(const QString& label) noexcept;

} // namespace zk

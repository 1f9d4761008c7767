#pragma once
// Whole-file text reading and writing.
#include <QByteArray>
#include <QString>

namespace zk {

// The whole text of the file; empty when it does not exist. The encoding comes
// from a byte-order mark (UTF-8, UTF-16 LE/BE); without one, UTF-8 when the
// bytes are valid UTF-8, otherwise Windows-1252. Throws std::runtime_error
// when the file exists but cannot be read.
QString LerArquivoTexto(const QString& path);

// bytes decoded by the same rules.
QString decodeText(const QByteArray& bytes);

// Writes text as UTF-8 without byte-order mark, replacing the file in one step
// (a reader never sees half a file). Creates missing folders. Throws
// std::runtime_error when it cannot.
void GravarArquivoTexto(const QString& path, const QString& text);

// Writes bytes the same way, to a file readable and writable by its owner only
// from the moment it appears under its name (for files that hold account data).
void GravarArquivoPrivado(const QString& path, const QByteArray& bytes);

} // namespace zk

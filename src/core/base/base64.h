#pragma once
// Base64 in the classic mail form: lines of 76 characters separated by CR LF,
// the last group padded with "=".
#include <QByteArray>
#include <QString>

namespace zk {

// The whole file encoded; empty text when path is blank. Throws
// std::runtime_error when the file cannot be read.
QString ArquivoParaBase64(const QString& path);

// All of data encoded.
QString StreamParaBase64(const QByteArray& data);

// The UTF-8 bytes of text encoded.
QString TextoParaBase64(const QString& text);

// Decodes (line breaks and other white space ignored) and reads the bytes as
// UTF-8.
QString Base64ParaTexto(const QString& base64);

} // namespace zk

#pragma once
// Templates may be stored compressed (a zlib or gzip stream around the XML).
// They are inflated with a cap on the output, so a small hostile file cannot
// expand into gigabytes, and compressed again the same way when saved.
#include <QByteArray>

namespace zk::report {

enum class Compression
{
    None,
    Zlib,
    Gzip
};

// Recognises a zlib or gzip stream by its header.
Compression detectCompression(const QByteArray& bytes);

// Throws std::runtime_error when the stream is damaged or inflates beyond maxOutput.
QByteArray inflateCapped(const QByteArray& bytes, qsizetype maxOutput);

QByteArray deflateAs(const QByteArray& bytes, Compression kind);

} // namespace zk::report

/*
 * Detects, inflates and re-compresses zlib- or gzip-wrapped templates with zlib. detectCompression
 * looks only at the first two bytes. inflateCapped decodes either wrapper in 64 KiB chunks and
 * throws once the output passes the cap. deflateAs writes the requested wrapper in a single pass,
 * so a template read as gzip can be written back as gzip.
 */
#include "report/compressedtemplate.h"

#include <stdexcept>
#include <zlib.h>

namespace zk::report {

Compression detectCompression(const QByteArray& bytes)
{
    // Fewer than two bytes cannot hold either header, so they count as uncompressed.
    if (bytes.size() < 2)
        return Compression::None;
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    // Example for the zlib test below: 0x78 0x9C passes, since its low nibble is 8, its high
    // nibble 7 is at most 7, and 0x789C = 30876 = 31 × 996.
    if (b0 == 0x1F && b1 == 0x8B)
        return Compression::Gzip;
    // zlib: deflate method, and the header's check bits.
    if ((b0 & 0x0F) == 8 && (b0 >> 4) <= 7 && ((b0 << 8) | b1) % 31 == 0)
        return Compression::Zlib;
    return Compression::None;
}

QByteArray inflateCapped(const QByteArray& bytes, qsizetype maxOutput)
{
    z_stream zs{};
    // 15 + 32: zlib or gzip, detected from the header.
    if (inflateInit2(&zs, 15 + 32) != Z_OK)
        throw std::runtime_error("não foi possível descompactar o modelo");
    QByteArray out;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    // Empty input gives inflate nothing to work with; it then returns an error code, which the
    // loop reports as damaged.
    zs.avail_in = static_cast<uInt>(bytes.size());
    // The 64 KiB buffer lives on the stack; each pass appends only what inflate wrote,
    // sizeof(chunk) - avail_out.
    char chunk[64 * 1024];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof(chunk);
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            throw std::runtime_error("modelo compactado danificado");
        }
        out.append(chunk, static_cast<qsizetype>(sizeof(chunk) - zs.avail_out));
        // Checked after every chunk, so the returned data never exceeds maxOutput, though up to
        // one extra chunk may be held before the throw.
        if (out.size() > maxOutput) {
            inflateEnd(&zs);
            throw std::runtime_error("modelo compactado grande demais");
        }
        // Input used up, output space left over and no stream end means the data stopped short;
        // this reports it as incomplete before the next inflate call could fail with a generic
        // error.
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
            inflateEnd(&zs);
            throw std::runtime_error("modelo compactado incompleto");
        }
    }
    inflateEnd(&zs);
    return out;
}

QByteArray deflateAs(const QByteArray& bytes, Compression kind)
{
    if (kind == Compression::None)
        return bytes;
    z_stream zs{};
    const int windowBits = kind == Compression::Gzip ? 15 + 16 : 15;
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("não foi possível compactar o modelo");
    // deflateBound gives the largest possible output for this input, so the single Z_FINISH call
    // must end the stream; total_out then trims the buffer to the real size.
    QByteArray out(static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(bytes.size()))),
                   Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("não foi possível compactar o modelo");
    out.resize(static_cast<qsizetype>(zs.total_out));
    return out;
}

} // namespace zk::report

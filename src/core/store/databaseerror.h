#pragma once
// The one exception type of the local store. Callers outside the store catch
// it (or std::exception) at their edge and turn it into a message or a log row.
#include <QString>
#include <stdexcept>

namespace zk {

class DatabaseError : public std::runtime_error
{
public:
    // code is SQLite's extended result code, or 0 for failures of this layer
    // (a bad parameter name, a dataset in the wrong state...).
    explicit DatabaseError(const QString& message, int code = 0)
        : std::runtime_error(message.toStdString()), message_(message), code_(code)
    {}

    const QString& message() const { return message_; }
    int code() const { return code_; }
    // The primary result code (SQLITE_BUSY, SQLITE_CORRUPT, SQLITE_NOTADB...).
    int primaryCode() const { return code_ & 0xff; }
    // True when the file is damaged or is not a database at all.
    bool isBrokenFile() const;

private:
    QString message_;
    int code_;
};

} // namespace zk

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
    // (a bad parameter name, a dataset in the wrong state...); systemErrno is
    // the operating system's error behind it (errno), 0 when none.
    explicit DatabaseError(const QString& message, int code = 0, int systemErrno = 0)
        : std::runtime_error(message.toStdString()), message_(message), code_(code), systemErrno_(systemErrno)
    {}

    const QString& message() const { return message_; }
    int code() const { return code_; }
    // The primary result code (SQLITE_BUSY, SQLITE_CORRUPT, SQLITE_NOTADB...).
    int primaryCode() const { return code_ & 0xff; }
    int systemErrno() const { return systemErrno_; }
    // True when the file is damaged or is not a database at all.
    bool isBrokenFile() const;
    // True when the disk holding the file has no room left: SQLite's
    // SQLITE_FULL, or an I/O error the system gave as "no space" (opening a
    // database in WAL mode fails so when its shared-memory file cannot grow).
    bool isDiskFull() const;

private:
    QString message_;
    int code_;
    int systemErrno_;
};

} // namespace zk

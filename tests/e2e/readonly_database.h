#pragma once
// A look into the program's SQLite file from outside the program, read-only:
// the test never writes to the database the program owns, and a file that
// does not exist yet (or a table not created yet) reads as "no answer".
#include <QString>
#include <QStringList>
#include <optional>

namespace zk::test {

// The first column of the first row of `sql` as an integer; nullopt when the
// file or the table is not there yet, the file is busy, or there is no row.
std::optional<long long> readInteger(const QString& databaseFile, const QString& sql);

// The first column of every row of `sql` as text (NULL as empty); empty when
// the file or the table is not there.
QStringList readTexts(const QString& databaseFile, const QString& sql);

} // namespace zk::test

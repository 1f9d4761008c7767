/*
 * Returns a file's whole contents, or an empty array when the file cannot be opened.
 */
#include "support/file_contents.h"

#include <QFile>

namespace zk::test {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace zk::test

#pragma once
#include <QByteArray>
#include <QString>

namespace zk::test {

// A whole file's bytes (empty when it cannot be read).
QByteArray readFile(const QString& path);

} // namespace zk::test

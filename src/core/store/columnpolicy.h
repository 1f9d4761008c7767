#pragma once
// Columns that JSON from outside (the cloud service, a downloaded record)
// never writes: the device's own bookkeeping columns, and secrets the service
// mirrors that this program must not keep.
#include <QString>

namespace zk {

// Where a JSON record comes from. FromService skips the protected columns;
// Local (the saved tables, the device's own records) writes every column.
enum class JsonSource
{
    Local,
    FromService
};

// Upload flags, local paths and other device-only columns.
bool isLocalOnlyColumn(const QString& table, const QString& column);
// Passwords, tokens and the certificate password.
bool isSecretColumn(const QString& table, const QString& column);
// Either of the two: what a service record never writes.
bool isProtectedFromService(const QString& table, const QString& column);

} // namespace zk

#pragma once
// Whether a folder the update reads code or SQL from may be trusted: it must
// belong to this user and be writable by no one else (not by others; by its
// group only when that is this user's own primary group, the per-user group
// of Debian-like systems). Anyone else who could write there could plant a
// package or a script that this program would then install or run.
#include <QString>

namespace zk::update {

// Empty when the folder may be trusted (or does not exist yet: it will be
// made by us); otherwise why not.
QString motivoPastaInsegura(const QString& pasta);

} // namespace zk::update

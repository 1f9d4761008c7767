#pragma once
// Named values bound to a statement: {{":id", 5}, {":nome", text}}. A name may
// be written with or without its leading ":".
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace zk {

using Params = std::vector<std::pair<QString, QVariant>>;

} // namespace zk

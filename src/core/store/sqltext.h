#pragma once
// Identifiers that must appear in SQL text (table and column names read from
// the schema, never values) are quoted so no name can end the statement.
#include <QString>

namespace zk {

// "name" with every " doubled.
QString quoteIdentifier(const QString& name);

} // namespace zk

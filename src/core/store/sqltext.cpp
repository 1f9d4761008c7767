/*
 * Quotes an identifier for SQL text, doubling each double quote it holds.
 */
#include "core/store/sqltext.h"

namespace zk {

QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace zk

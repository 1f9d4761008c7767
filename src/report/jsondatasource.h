#pragma once
// Datasets read from JSON: an object that maps dataset names to arrays of
// records, as support staff write them for a quick render of a template.
#include "report/datasource.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>

namespace zk::report {

// Field order follows the first record that names each field. Numbers stay
// integers when they are; nested objects and arrays become their JSON text.
// Throws std::runtime_error with a readable message on malformed input or
// nesting deeper than a data file needs (a bound of 64 levels).
std::map<QString, std::shared_ptr<MemoryDataSource>> readJsonDataSets(const QByteArray& json);

} // namespace zk::report

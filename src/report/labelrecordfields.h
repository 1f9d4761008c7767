#pragma once
// The fields of one label record, in the order every label template (the
// built-in default label and the service's own) finds them in the dataset
// "FsProdutosEtiqueta". Whoever fills that dataset and whatever reads it
// back agree on this one list.
#include <QStringList>

namespace zk::report {

QStringList labelRecordFields();

} // namespace zk::report

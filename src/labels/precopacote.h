#pragma once
// The price a package of a product is labelled with, by its price rule:
//   base = product's sale price x multiplier (a missing multiplier counts 0)
//   1 -> base; 2 -> base + base x valor / 100; 3 -> base - base x valor / 100;
//   4 -> valor; any other rule -> 0
// and a price of exactly 0 falls back to the product's sale price. Example:
// price 5.00, multiplier 6, rule 2, valor 10 gives 33.00.
#include <QVariant>

namespace zk::labels {

double PrecoPacote(double precoVenda, const QVariant& multiplicador, const QVariant& tipoPreco, double valor);

} // namespace zk::labels

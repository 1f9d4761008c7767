/*
 * Computes a package's label price from the product's price and the package's rule.
 */
#include "labels/precopacote.h"

namespace zk::labels {

double PrecoPacote(double precoVenda, const QVariant& multiplicador, const QVariant& tipoPreco, double valor)
{
    const double base = precoVenda * (multiplicador.isNull() ? 0.0 : multiplicador.toDouble());
    double preco = 0;
    switch (tipoPreco.isNull() ? 0 : tipoPreco.toInt()) {
    case 1:
        preco = base;
        break;
    case 2:
        preco = base + base * valor / 100;
        break;
    case 3:
        preco = base - base * valor / 100;
        break;
    case 4:
        preco = valor;
        break;
    default:
        preco = 0;
    }
    // Price 10, multiplier 3, rule 3, valor 20: base 30, price 24. Rule 4 with valor 0 gives 10.
    return preco == 0 ? precoVenda : preco;
}

} // namespace zk::labels

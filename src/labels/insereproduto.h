#pragma once
// Adds one product, or one package of a product, of the open company to the
// label work list (produto_etiqueta) and tells what the new row is.
//
// The row takes the description (product, or product, a blank and package),
// the price (the product's sale price, or the package's rule: precopacote.h),
// the internal code as text, and the product's or package's own barcode
// ("SEM GTIN" or blank stored as empty). A quantity below 1 becomes 1.
// A package id that names no package ("0" from the product search) adds the
// product with the product's price and no package. The product must be one
// of the open company's: another company's id adds nothing.
#include <QString>

namespace zk {
class Database;
}

namespace zk::labels {

struct ItemInserido
{
    bool inserido = false;
    QString erro; // why nothing was added ("Erro ao inserir produto..." follows it)
    qint64 idpk = 0;
    QString descricao;
    int qtde = 1;
    double preco = 0;
    qint64 produtoIdpk = 0;
    QString codigoInterno;
    QString codBarraOriginal;
    qint64 pacoteBarraIdpk = 0; // 0 without a package
    // The warning of a row that cannot get an in-house barcode (empty when
    // it can): see AvisoCodigoBarras.
    QString aviso;
};

// Failures are logged under "InsereProduto" and returned; they never raise.
ItemInserido InsereProduto(Database& db, qint64 empresa, int qtde, const QString& produtoIdpk,
                           const QString& pacoteIdpk);

// The toast text of a failed insert.
QString mensagemErroInsercao(const ItemInserido& item);

} // namespace zk::labels

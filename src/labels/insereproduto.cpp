/*
 * Adds one product, optionally with one of its packages, to a company's label list table.
 * InsereProduto checks the keys, reads the product row with its unit and package, fills the item
 * from it, inserts it and stores the new row id. Every std::exception along the way is caught,
 * logged and returned in the item's error text instead of thrown, so callers check inserido.
 * mensagemErroInsercao turns that text into the message shown.
 */
#include "labels/insereproduto.h"

#include "core/base/errorsink.h"
#include "core/session/idpk.h"
#include "core/store/query.h"
#include "labels/itensetiqueta.h"
#include "labels/precopacote.h"

#include <stdexcept>

namespace zk::labels {
namespace {

// A blank code or "SEM GTIN" in any letter case becomes empty; any other code is kept as given,
// untrimmed. For example " sem gtin " gives an empty string.
QString semGtin(const QString& barra)
{
    const QString t = barra.trimmed();
    return t.isEmpty() || t.compare(QLatin1String("SEM GTIN"), Qt::CaseInsensitive) == 0 ? QString() : barra;
}

// The product row with its unit and, when asked, the package: one of this
// product's own, so another product's package never lends it its price.
std::unique_ptr<Query> lerProduto(Database& db, qint64 empresa, qint64 produto, const QString& pacote)
{
    // A non-empty package key selects the package query. Its joins are left outer, so the product
    // row comes back even when no package matches, with null package columns.
    const bool comPacote = !pacote.isEmpty();
    QString sql =
        comPacote
            ? QStringLiteral(
                  "select pro.*, pu.pru_sigla, pcb_tipo_preco, pcb_valor, pcb_descricao, "
                  "pcb_cod_barra, pcb_multiplicador from produto pro "
                  "left outer join produto_pacote_barra on pcb_idpk = :p and pcb_produto_idpk = pro.pro_idpk "
                  "left outer join produto_unidade pu on pu.pru_idpk = pro.pro_produto_unidade_idpk "
                  "where (pro_empresa_idpk = :e) and (pro_idpk = :i)")
            : QStringLiteral(
                  "select pro.*, pu.pru_sigla from produto pro "
                  "left outer join produto_unidade pu on pu.pru_idpk = pro.pro_produto_unidade_idpk "
                  "where (pro_empresa_idpk = :e) and (pro_idpk = :i)");
    auto q = std::make_unique<Query>(db, sql);
    q->setParam(QStringLiteral(":e"), empresa);
    q->setParam(QStringLiteral(":i"), produto);
    // The package parameter exists only in the package query, so it is bound only there.
    if (comPacote)
        q->setParam(QStringLiteral(":p"), exigirIdpk(pacote, "pacote"));
    q->open();
    return q;
}

void preencherDoProduto(ItemInserido& item, Query& q, bool comPacote)
{
    const double precoVenda = q.value(QStringLiteral("pro_preco_venda")).toDouble();
    item.produtoIdpk = q.value(QStringLiteral("pro_idpk")).toLongLong();
    item.codigoInterno = q.value(QStringLiteral("pro_codigo_interno")).toString();
    if (comPacote) {
        // In package mode the description is the product's, a space, then the package's, and the
        // price comes from the sale price and the package's multiplier, price type and value.
        item.descricao = q.value(QStringLiteral("pro_descricao")).toString() + QLatin1Char(' ') +
                         q.value(QStringLiteral("pcb_descricao")).toString();
        item.preco = PrecoPacote(precoVenda, q.value(QStringLiteral("pcb_multiplicador")),
                                 q.value(QStringLiteral("pcb_tipo_preco")),
                                 q.value(QStringLiteral("pcb_valor")).toDouble());
        item.codBarraOriginal = semGtin(q.value(QStringLiteral("pcb_cod_barra")).toString());
    } else {
        item.descricao = q.value(QStringLiteral("pro_descricao")).toString();
        item.preco = precoVenda;
        item.codBarraOriginal = semGtin(q.value(QStringLiteral("pro_cod_barra")).toString());
    }
}

void inserir(Database& db, qint64 empresa, ItemInserido& item)
{
    // The lock spans the insert and the lastInsertRowId read below, so no other statement on this
    // connection runs in between.
    auto lock = db.lock();
    db.execute(
        QStringLiteral("INSERT INTO produto_etiqueta (descricao, qtde, preco, produto_idpk, codigo_interno, "
                       "empresa_idpk, cod_barra_original, pacote_barra_idpk) VALUES (:descricao, :qtde, "
                       ":preco, :produto_idpk, :codigo_interno, :empresa_idpk, :cod_barra_original, "
                       ":pacote_barra_idpk)"),
        {{":descricao", item.descricao},
         {":qtde", item.qtde},
         {":preco", item.preco},
         {":produto_idpk", item.produtoIdpk},
         {":codigo_interno", item.codigoInterno},
         {":empresa_idpk", empresa},
         {":cod_barra_original", item.codBarraOriginal},
         {":pacote_barra_idpk", item.pacoteBarraIdpk > 0 ? QVariant(item.pacoteBarraIdpk) : QVariant()}});
    item.idpk = db.lastInsertRowId();
}

} // namespace

ItemInserido InsereProduto(Database& db, qint64 empresa, int qtde, const QString& produtoIdpk,
                           const QString& pacoteIdpk)
{
    ItemInserido item;
    // Quantities below 1 are raised to 1, so 0 or -3 both store 1.
    item.qtde = qtde < 1 ? 1 : qtde;
    try {
        const qint64 produto = exigirIdpk(produtoIdpk.trimmed(), "produto");
        const QString pacote = pacoteIdpk.trimmed();
        auto q = lerProduto(db, empresa, produto, pacote);
        // A product of another company is not found either, since the query filters by company.
        if (q->recordCount() == 0)
            throw std::runtime_error("Produto não encontrado nesta empresa.");
        q->moveTo(0);
        const bool comPacote = !pacote.isEmpty();
        preencherDoProduto(item, *q, comPacote);
        // The package key is kept only when the join found the package, shown by a non-null price
        // type; otherwise it stays 0.
        if (comPacote && !q->value(QStringLiteral("pcb_tipo_preco")).isNull())
            item.pacoteBarraIdpk = pacote.toLongLong();
        inserir(db, empresa, item);
        // Set only after the insert succeeded; the barcode warning then receives the package key
        // as text, "0" for none.
        item.inserido = true;
        item.aviso = AvisoCodigoBarras(item.codigoInterno, QString::number(item.pacoteBarraIdpk));
    } catch (const std::exception& e) {
        // On failure inserido stays false and the item keeps whatever fields were filled before
        // the error.
        item.erro = QString::fromUtf8(e.what());
        RegistrarExcecao(item.erro, QStringLiteral("Exception"), QStringLiteral("InsereProduto"));
    }
    return item;
}

QString mensagemErroInsercao(const ItemInserido& item)
{
    // The stored error text follows a fixed heading and a CRLF line break.
    return QStringLiteral("Erro ao inserir produto para impressão!\r\n") + item.erro;
}

} // namespace zk::labels

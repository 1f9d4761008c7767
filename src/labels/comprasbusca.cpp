/*
 * Lists a company's purchase invoices into an in-memory grid table and turns a chosen invoice's
 * items into label rows. ListarCompras reuses one Query. It filters first by invoice number and,
 * when that finds nothing, by supplier name or by nothing. It then copies the result by position
 * into the table that criarTabelaCompras defines. AdicionarItensCompra reads the items and inserts
 * one produto_etiqueta row for each.
 */
#include "labels/comprasbusca.h"

#include "core/base/text.h"
#include "core/store/memtable.h"
#include "core/store/query.h"

#include <cfenv>
#include <cmath>

namespace zk::labels {
namespace {

// The stored date may carry a time; only its day is compared.
const QString kBase = QStringLiteral(
    "select com_idpk, com_data, com_fornecedor_razao_social, com_valor_total, com_numero, com_serie from "
    "compra where (com_empresa_idpk = :e) and (com_status = 'L') and ((substr(com_data, 1, 10) >= :d1) and "
    "(substr(com_data, 1, 10) <= :d2))");

void abrirCompras(Query& q, const QString& filtro, const Params& params)
{
    // Closing first lets the same Query run again with new SQL when the number search found
    // nothing.
    q.close();
    // The filter is appended before the ordering, so each filter must start with " and".
    q.setSql(kBase + filtro + QStringLiteral("\norder by com_idpk asc"));
    q.setParams(params);
    q.open();
}

QString textoOuVazio(const QVariant& v)
{
    // A NULL column is bound as empty text.
    return v.isNull() ? QString() : v.toString();
}

} // namespace

void criarTabelaCompras(MemTable& tabela)
{
    tabela.close();
    tabela.clearFields();
    // The field order must match the select list of kBase, because ListarCompras copies columns by
    // index 0 to 5.
    tabela.addField(QStringLiteral("com_idpk"), FieldType::LargeInt);
    tabela.addField(QStringLiteral("com_data"), FieldType::Date);
    tabela.addField(QStringLiteral("com_fornecedor_razao_social"), FieldType::Text);
    tabela.addField(QStringLiteral("com_valor_total"), FieldType::Float);
    tabela.addField(QStringLiteral("com_numero"), FieldType::Text);
    tabela.addField(QStringLiteral("com_serie"), FieldType::Text);
}

void ListarCompras(Database& db, qint64 empresa, const QDate& inicio, const QDate& fim,
                   const QString& digitado, MemTable& tabela)
{
    const QString texto = TextoDaBusca(digitado);
    const Params base{{":e", empresa},
                      {":d1", inicio.toString(QStringLiteral("yyyy-MM-dd"))},
                      {":d2", fim.toString(QStringLiteral("yyyy-MM-dd"))}};
    Query q(db);
    bool porNumero = false;
    if (!texto.contains(QLatin1Char('-')) && EhInteiro(texto)) {
        Params p = base;
        p.emplace_back(QStringLiteral(":qt"), texto);
        abrirCompras(q, QStringLiteral(" and (com_numero = :qt)"), p);
        // An invoice number that matches nothing falls through to the name search with the same
        // text.
        porNumero = q.recordCount() > 0;
    }
    if (!porNumero) {
        // A blank text lists every invoice of the period.
        if (texto.isEmpty()) {
            abrirCompras(q, QString(), base);
        } else {
            Params p = base;
            p.emplace_back(QStringLiteral(":g"), PadraoGlobSemAcento(texto));
            abrirCompras(q, QStringLiteral(" and (LOWER(com_fornecedor_razao_social) GLOB :g)"), p);
        }
    }
    if (!tabela.isActive())
        tabela.open();
    tabela.emptyDataSet();
    for (int r = 0; r < q.recordCount(); ++r) {
        tabela.append();
        for (int c = 0; c < 6; ++c)
            tabela.setValue(c, q.rowValue(r, c));
        tabela.post();
    }
}

qint64 quantidadeEtiquetas(double quantidade)
{
    const int antes = std::fegetround();
    // Nearest-even rounding is set just for nearbyint and then restored, so the caller's
    // floating-point mode is left unchanged. For example, 7.5 gives 8 and 0.4 gives 0.
    std::fesetround(FE_TONEAREST);
    const double arredondada = std::nearbyint(quantidade);
    std::fesetround(antes);
    return static_cast<qint64>(arredondada);
}

void AdicionarItensCompra(Database& db, qint64 empresa, qint64 compraIdpk, const QString& compraNumero,
                          int& adicionados)
{
    Query itens(db, QStringLiteral("select coi_produto_nome, coi_quantidade, coi_preco_venda, "
                                   "coi_produto_codigo_interno, coi_produto_idpk, coi_produto_cod_barra "
                                   "from compra_item where coi_compra_idpk = :c"));
    itens.setParams({{":c", compraIdpk}});
    itens.open();
    const QString insert = QStringLiteral(
        "INSERT INTO produto_etiqueta (descricao, qtde, preco, compra_numero, empresa_idpk, codigo_interno, "
        "produto_idpk, cod_barra_original) VALUES (:descricao, :qtde, :preco, :compra_numero, :empresa_idpk, "
        ":codigo_interno, :produto_idpk, :cod_barra_original)");
    for (int r = 0; r < itens.recordCount(); ++r) {
        // Column 5 is coi_produto_cod_barra. It is trimmed before the "SEM GTIN" test, so " SEM
        // GTIN " is cleared too.
        QString barra = textoOuVazio(itens.rowValue(r, 5)).trimmed();
        if (barra == QLatin1String("SEM GTIN"))
            barra.clear();
        db.execute(insert, {{":descricao", textoOuVazio(itens.rowValue(r, 0))},
                            {":qtde", quantidadeEtiquetas(itens.rowValue(r, 1).toDouble())},
                            {":preco", itens.rowValue(r, 2).toDouble()},
                            {":compra_numero", compraNumero},
                            {":empresa_idpk", empresa},
                            {":codigo_interno", textoOuVazio(itens.rowValue(r, 3))},
                            {":produto_idpk", textoOuVazio(itens.rowValue(r, 4))},
                            {":cod_barra_original", barra}});
        // Counted only after execute returns, so after a throw adicionados holds the rows already
        // inserted.
        ++adicionados;
    }
}

} // namespace zk::labels

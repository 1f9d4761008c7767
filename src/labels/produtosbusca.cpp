/*
 * Builds and runs the product search for the label screen. The typed text picks either the code
 * statement or the name statement; each is a union of plain products and their packages. Every
 * returned row is written into the grid table with its label price. criarTabelaProdutosBusca must
 * have defined the grid's five fields in this order, because rows are written by position.
 */
#include "labels/produtosbusca.h"

#include "core/base/text.h"
#include "core/store/memtable.h"
#include "core/store/query.h"
#include "labels/precopacote.h"

namespace zk::labels {
namespace {

// Plain product rows carry neutral package columns: rule 0 keeps the sale price, and pcb_idpk 0
// means no package.
const QString kColunasProduto = QStringLiteral(
    "SELECT pro.pro_idpk, pro.pro_codigo_interno, pro.pro_preco_venda, pro.pro_descricao AS nome_produto, "
    "0 AS pcb_tipo_preco, CAST(0.0 AS FLOAT) AS pcb_valor, CAST(1.0 AS FLOAT) AS pcb_multiplicador, "
    "0 AS pcb_idpk FROM produto pro WHERE pro.pro_empresa_idpk = :e AND pro.pro_inativo = 1 AND ");
// Package rows join each package to its product and are named product, blank, package, trimmed
// when the package has no name.
const QString kColunasPacote = QStringLiteral(
    " UNION ALL SELECT pro.pro_idpk, pro.pro_codigo_interno, pro.pro_preco_venda, "
    "TRIM(pro.pro_descricao || ' ' || COALESCE(pcb.pcb_descricao, '')) AS nome_produto, pcb.pcb_tipo_preco, "
    "pcb.pcb_valor, pcb.pcb_multiplicador, pcb.pcb_idpk FROM produto pro "
    "INNER JOIN produto_pacote_barra pcb ON pcb.pcb_produto_idpk = pro.pro_idpk "
    "WHERE pro.pro_empresa_idpk = :e AND pro.pro_inativo = 1 AND ");

QString sqlPorCodigo()
{
    // :t is bound once and used in every comparison of both halves; only packages compare their
    // own barcode, while the internal code and SKU always come from the product.
    return kColunasProduto +
           QStringLiteral("(pro.pro_cod_barra = :t OR pro.pro_codigo_interno = :t OR pro.pro_sku LIKE '%' || "
                          ":t || '%')") +
           kColunasPacote +
           QStringLiteral("(pcb.pcb_cod_barra = :t OR pro.pro_codigo_interno = :t OR pro.pro_sku LIKE '%' || "
                          ":t || '%')");
}

// Both halves compare the stored names as the text is typed, accents and
// case ignored: a package's accented name is found like its product's.
QString sqlPorNome()
{
    return kColunasProduto +
           QStringLiteral("(LOWER(pro.pro_descricao) GLOB :g OR pro.pro_sku LIKE '%' || :l || '%')") +
           kColunasPacote +
           QStringLiteral("(LOWER(pro.pro_descricao || ' ' || COALESCE(pcb.pcb_descricao, '')) GLOB :g OR "
                          "pro.pro_sku LIKE '%' || :l || '%')");
}

} // namespace

void criarTabelaProdutosBusca(MemTable& tabela)
{
    // The table is closed and cleared first, so the fields are rebuilt from scratch on each call.
    tabela.close();
    tabela.clearFields();
    tabela.addField(QStringLiteral("pro_idpk"), FieldType::LargeInt);
    tabela.addField(QStringLiteral("pro_codigo_interno"), FieldType::LargeInt);
    tabela.addField(QStringLiteral("nome_produto"), FieldType::Text);
    tabela.addField(QStringLiteral("pro_preco_venda"), FieldType::Float);
    tabela.addField(QStringLiteral("pcb_idpk"), FieldType::LargeInt);
}

void ListarProdutosBusca(Database& db, qint64 empresa, const QString& digitado, MemTable& tabela)
{
    const QString texto = TextoDaBusca(digitado);
    // A text containing "-" always goes to the name search, whatever EhInteiro says about it.
    const bool codigo = !texto.contains(QLatin1Char('-')) && EhInteiro(texto);
    Query q(db, codigo ? sqlPorCodigo() : sqlPorNome());
    if (codigo)
        q.setParams({{":e", empresa}, {":t", texto}});
    else
        q.setParams({{":e", empresa}, {":g", PadraoGlobSemAcento(texto)}, {":l", PadraoDaBusca(texto)}});
    // The statement runs before the table is emptied, so a failure leaves the earlier rows in
    // place.
    q.open();

    if (!tabela.isActive())
        tabela.open();
    tabela.emptyDataSet();
    const int fPro = q.fieldIndex(QStringLiteral("pro_idpk"));
    const int fCodigo = q.fieldIndex(QStringLiteral("pro_codigo_interno"));
    const int fNome = q.fieldIndex(QStringLiteral("nome_produto"));
    const int fPreco = q.fieldIndex(QStringLiteral("pro_preco_venda"));
    const int fTipo = q.fieldIndex(QStringLiteral("pcb_tipo_preco"));
    const int fValor = q.fieldIndex(QStringLiteral("pcb_valor"));
    const int fMult = q.fieldIndex(QStringLiteral("pcb_multiplicador"));
    const int fPcb = q.fieldIndex(QStringLiteral("pcb_idpk"));
    for (int r = 0; r < q.recordCount(); ++r) {
        const double precoVenda = q.rowValue(r, fPreco).toDouble();
        const QVariant tipo = q.rowValue(r, fTipo);
        // Only a positive rule is priced by PrecoPacote; plain products (rule 0) and packages with
        // a null or 0 rule show the sale price.
        const double preco =
            (!tipo.isNull() && tipo.toInt() > 0)
                ? PrecoPacote(precoVenda, q.rowValue(r, fMult), tipo, q.rowValue(r, fValor).toDouble())
                : precoVenda;
        tabela.append();
        tabela.setValue(0, q.rowValue(r, fPro).toLongLong());
        // A code that does not convert to a number is stored as 0 in this LargeInt field.
        tabela.setValue(1, q.rowValue(r, fCodigo).toLongLong());
        tabela.setValue(2, q.rowValue(r, fNome).toString());
        tabela.setValue(3, preco);
        tabela.setValue(4, q.rowValue(r, fPcb).toLongLong());
        tabela.post();
    }
}

} // namespace zk::labels

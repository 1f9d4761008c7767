/*
 * Builds the labels test catalogue on top of the session database and gives tests two helpers.
 * SetUp inserts a unit, seven products split between companies 10 and 20, and two packages of
 * company 10. addItem writes one label-list row the way the screens do and returns its key. column
 * reads one field of every MemTable row as text, so a test can compare a whole list against a
 * QStringList.
 */
#include "labels_fixture.h"

namespace zk::test {

void LabelsDbTest::SetUp()
{
    SessionDbTest::SetUp();
    // The unit goes in before the products because every product row names unit 1 in its last
    // column.
    exec(QStringLiteral(
        "insert into produto_unidade (pru_idpk, pru_descricao, pru_sigla) values (1, 'Unidade', 'UN')"));
    // Each tuple fills key, company, description, internal code, barcode, SKU, sale price,
    // inactive flag and unit, in the column order of the insert below; product 4 is the one whose
    // inactive flag is 2.
    const char* produtos[] = {
        "(1, 10, 'Sabonete Erva Doce', 123, '7891000315507', 'ABC-1', 5.00, 1, 1)",
        "(2, 10, 'Água d''agua', 1234, 'SEM GTIN', NULL, 2.50, 1, 1)",
        "(3, 10, 'Produto Longo', 1234567890, NULL, NULL, 1.00, 1, 1)",
        "(4, 10, 'Sabonete Inativo', 555, NULL, NULL, 3.00, 2, 1)",
        "(5, 10, 'Vela Aromática', 77, NULL, NULL, 12.90, 1, 1)",
        "(6, 10, 'Parafuso', 66, NULL, '998877', 0.35, 1, 1)",
        "(9, 20, 'Sabonete Outro', 123, NULL, NULL, 7.00, 1, 1)",
    };
    for (const char* p : produtos)
        exec(QStringLiteral(
                 "insert into produto (pro_idpk, pro_empresa_idpk, pro_descricao, pro_codigo_interno, "
                 "pro_cod_barra, pro_sku, pro_preco_venda, pro_inativo, pro_produto_unidade_idpk) values ") +
             QString::fromUtf8(p));
    // Package 45 belongs to product 1 (multiplier 6, barcode, rule 2, valor 10); package 46
    // belongs to product 2 (multiplier 12, no barcode, rule 4, valor 0).
    exec(QStringLiteral(
        "insert into produto_pacote_barra (pcb_idpk, pcb_empresa_idpk, pcb_produto_idpk, "
        "pcb_produto_unidade_idpk, pcb_multiplicador, pcb_cod_barra, pcb_descricao, pcb_tipo_preco, "
        "pcb_valor) values (45, 10, 1, 1, 6, '17891000315504', 'CX 6', 2, 10), "
        "(46, 10, 2, 1, 12, NULL, 'FD 12', 4, 0)"));
}

qint64 LabelsDbTest::addItem(qint64 empresa, qint64 produto, const QVariant& codigo, int qtde, double preco,
                             const QVariant& pacote, const QString& descricao)
{
    exec(QStringLiteral("insert into produto_etiqueta (empresa_idpk, descricao, qtde, preco, codigo_interno, "
                        "produto_idpk, pacote_barra_idpk) values (:e, :d, :q, :p, :c, :pr, :pc)"),
         {{":e", empresa},
          {":d", descricao},
          {":q", qtde},
          {":p", preco},
          {":c", codigo},
          {":pr", produto},
          {":pc", pacote}});
    // The key is read back as max(idpk), which is the row just inserted only while no other insert
    // runs in between.
    return scalar(QStringLiteral("select max(idpk) from produto_etiqueta")).toLongLong();
}

QStringList LabelsDbTest::column(const MemTable& table, const char* field)
{
    QStringList out;
    for (int r = 0; r < table.recordCount(); ++r)
        out << table.rowValue(r, table.fieldIndex(QLatin1String(field))).toString();
    return out;
}

} // namespace zk::test

/*
 * Supplies the fixed list of field names for one label record. It builds a new QStringList of 23
 * names on each call and keeps no state.
 */
#include "report/labelrecordfields.h"

namespace zk::report {

QStringList labelRecordFields()
{
    // The position of each name is part of the agreement. Inserting, removing or reordering a name
    // changes the order that both the side filling the dataset and the templates reading it rely
    // on, so both must change together.
    return {QStringLiteral("idpk"),
            QStringLiteral("descricao"),
            QStringLiteral("qtde"),
            QStringLiteral("preco"),
            QStringLiteral("preco_custo"),
            QStringLiteral("compra_numero"),
            QStringLiteral("produto_idpk"),
            QStringLiteral("unidade"),
            QStringLiteral("codigo_interno"),
            QStringLiteral("codigo_barras"),
            QStringLiteral("cod_barra_original"),
            QStringLiteral("pacote_barra_idpk"),
            QStringLiteral("sku"),
            QStringLiteral("peso_liquido"),
            QStringLiteral("peso_bruto"),
            QStringLiteral("volume_qtde"),
            QStringLiteral("data_fabricacao"),
            QStringLiteral("data_validade"),
            QStringLiteral("observacao"),
            QStringLiteral("preco_vista"),
            QStringLiteral("preco_prazo"),
            QStringLiteral("valor_parcela_prazo"),
            QStringLiteral("parcelamento_prazo")};
}

} // namespace zk::report

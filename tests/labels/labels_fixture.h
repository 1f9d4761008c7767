#pragma once
// A real database with a small catalogue of two companies:
//   company 10: 1 "Sabonete Erva Doce" code 123, barcode 7891000315507,
//                 SKU ABC-1, 5.00, unit "UN", package 45 "CX 6"
//                 (multiplier 6, rule 2, 10 % -> 33.00, barcode 17891000315504)
//               2 "Água d'agua" code 1234, "SEM GTIN", 2.50, package 46
//                 "FD 12" (rule 4, valor 0 -> 2.50)
//               3 "Produto Longo" code 1234567890 (ten characters), 1.00
//               4 "Sabonete Inativo" code 555, inactive
//               5 "Vela Aromática" code 77, 12.90
//               6 "Parafuso" code 66, SKU 998877, 0.35
//   company 20: 9 "Sabonete Outro" code 123, 7.00
#include "core/session/session_db_fixture.h"
#include "core/store/memtable.h"

#include <QStringList>

namespace zk::test {

class LabelsDbTest : public SessionDbTest
{
protected:
    static constexpr qint64 kEmpresa = 10;
    static constexpr qint64 kOutra = 20;

    void SetUp() override;

    // A list row as the screens insert it; its key.
    qint64 addItem(qint64 empresa, qint64 produto, const QVariant& codigo, int qtde, double preco,
                   const QVariant& pacote = {}, const QString& descricao = QStringLiteral("Item"));
    // One field of every row of a memory table, as text.
    static QStringList column(const MemTable& table, const char* field);
    int count(const QString& table)
    {
        return scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }
};

} // namespace zk::test

#pragma once
// Print-queue rows as a busy shop's month leaves them, for the benchmarks:
// every document type, most rows printed and some failed, customers blank, a
// CPF or a name, and each row's document a sale record of about 2 KB. The
// feeders fetch in pages of 500 and the service sends each page newest first,
// so most rows have a key above rows of older change times; a queue can also
// be asked with change times rising with the keys, or with odd ones.
#include "core/store/database.h"
#include "core/store/statement.h"
#include "core/store/transaction.h"

#include <QDateTime>
#include <QVariant>
#include <algorithm>

namespace zk::bench {

// How a queue's change times follow its keys.
enum class OrdemDaFila
{
    ChavesAcima, // pages of 500 fetched newest first
    Limpa,       // rising with the key
    // Every sixth row a date; the others an empty text, blanks, a text that
    // is no date, an integer, a real or none.
    Estranha,
};

struct FilaDoMes
{
    QDateTime inicio;        // change time of row 0
    int passoSegundos = 25;  // between rows i and i + 1: 100,000 rows in a month
    qint64 empresa = 1;      // the company of the rows
    qint64 outraEmpresa = 0; // when not 0, the company of every fourth row
    OrdemDaFila ordem = OrdemDaFila::ChavesAcima;
    // The customer of row i, when not null; else the five of every shop.
    QString (*cliente)(int i) = nullptr;
};

// A sale record of about 2 KB, as the feeders store it.
inline QString documentoDeVenda(int i)
{
    QString itens;
    for (int item = 0; item < 12; ++item)
        itens += QStringLiteral(R"({"vei_idpk":%1,"vei_produto_nome":"Produto de exemplo %2",)"
                                R"("vei_quantidade":%3,"vei_valor_unitario":12.5,"vei_valor_total":%4},)")
                     .arg(i * 12 + item)
                     .arg(item)
                     .arg(1 + item % 3)
                     .arg(12.5 * (1 + item % 3));
    itens.chop(1);
    return QStringLiteral(R"({"ven_idpk":%1,"ven_numero":"%2","ven_tipo":"venda","itens":[%3],)"
                          R"("formas_de_pagamento":[{"vfp_forma_pagamento_descricao":"Dinheiro"}]})")
        .arg(i)
        .arg(1000 + i)
        .arg(itens);
}

// The customer of row i of a shop: blank, a CPF or one of three names.
inline QString clienteDaLoja(int i)
{
    static const char* const clientes[] = {"", "12345678901", "Maria da Silva", "José Peçanha & Filhos",
                                           "Mercearia São João"};
    return QString::fromUtf8(clientes[i % 5]);
}

// The date of row i, as stored.
inline QString dataDaFila(const FilaDoMes& fila, int i)
{
    return fila.inicio.addSecs(static_cast<qint64>(i) * fila.passoSegundos)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The change time of row i as stored.
inline QVariant alteracaoDaFila(const FilaDoMes& fila, int i)
{
    const QString data = dataDaFila(fila, i);
    if (fila.ordem != OrdemDaFila::Estranha)
        return data;
    switch (i % 6) {
    case 0:
        return data;
    case 1:
        return i % 12 == 1 ? QStringLiteral("") : QStringLiteral("   ");
    case 2:
        return QStringLiteral("sem data");
    case 3:
        return QVariant(qint64(20260101 + i % 31));
    case 4:
        return QVariant(20260101.5 + i % 31);
    default:
        return QVariant();
    }
}

// Rows desde to desde + quantos - 1, in one transaction.
inline void inserirFilaDoMes(Database& db, const FilaDoMes& fila, int desde, int quantos)
{
    static const char* const tipos[] = {"venda", "pedido", "orçamento", "bonificação", "nota fiscal"};
    const int paginaServico = fila.ordem == OrdemDaFila::ChavesAcima ? 500 : 1;
    Transaction t(db);
    Statement st(db, QStringLiteral(
                         "INSERT INTO fila_impressao (doc_origem_id, doc_origem, empresa_idpk, imp_status, "
                         "doc_tipo, doc_status, doc_data_hora, doc_dados, doc_ultima_alteracao, doc_numero, "
                         "doc_cliente, doc_valor_total) VALUES (:ID, 1, :EMP, :ST, :TIPO, 'Finalizada', "
                         ":DH, :DADOS, :ALT, :NUM, :CLI, :VAL)"));
    for (int pagina = desde; pagina < desde + quantos; pagina += paginaServico) {
        const int fim = std::min(pagina + paginaServico, desde + quantos);
        for (int i = fim - 1; i >= pagina; --i) {
            st.bind(QStringLiteral(":ID"), QString::number(i));
            st.bind(QStringLiteral(":EMP"),
                    fila.outraEmpresa != 0 && i % 4 == 3 ? fila.outraEmpresa : fila.empresa);
            st.bind(QStringLiteral(":ST"), i % 7 == 0 ? 2 : i % 5 == 0 ? 1 : 3);
            st.bind(QStringLiteral(":TIPO"), QString::fromUtf8(tipos[i % 5]));
            st.bind(QStringLiteral(":DH"), dataDaFila(fila, i));
            st.bind(QStringLiteral(":ALT"), alteracaoDaFila(fila, i));
            st.bind(QStringLiteral(":DADOS"), documentoDeVenda(i));
            st.bind(QStringLiteral(":NUM"), QString::number(1000 + i));
            st.bind(QStringLiteral(":CLI"), fila.cliente ? fila.cliente(i) : clienteDaLoja(i));
            st.bind(QStringLiteral(":VAL"), 10.0 + i % 500);
            st.execute();
        }
    }
    t.commit();
}

} // namespace zk::bench

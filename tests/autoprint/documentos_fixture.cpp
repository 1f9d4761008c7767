/*
 * Builds the database side of the print tests. SetUp fills the session database with a city,
 * company 10 and a separate print identity for it, then loads the default settings. The helpers
 * add queue rows, template rows and a copied sales template, and build print requests for company
 * 10. definirParametros rebuilds the whole settings document from the defaults on every call, so
 * each call replaces the settings left by the one before.
 */
#include "documentos_fixture.h"

#include "report_test_support.h"

#include <QDir>
#include <QFile>

namespace zk::test {

using autoprint::PedidoImpressao;
using autoprint::TModeloImpressao;

void AutoprintDbTest::SetUp()
{
    // The base SetUp goes first because the exec calls below need the database it prepares.
    SessionDbTest::SetUp();
    // The company inserted next points at this city through emp_cidade_idpk.
    exec(QStringLiteral("insert into cidade (cid_idpk, cid_cidade, cid_uf, cid_pais_idpk) values "
                        "(4106902, 'Curitiba', 'PR', 1)"));
    exec(
        QStringLiteral("insert into empresa (emp_idpk, emp_sistema_idpk, emp_cidade_idpk, emp_nome_fantasia, "
                       "emp_nome_razaosocial, emp_cnpj_cpf, emp_telefone_principal, emp_cep) values "
                       "(10, 1, 4106902, 'Loja Zelkoria', 'Zelkoria Comercio Ltda', '12345678000195', "
                       "'4133334444', '80000000')"));
    // The print identity has its own name and city (Londrina, not Curitiba), so a test can tell
    // which record a printout drew on.
    exec(QStringLiteral("insert into empresa_impressao (empresa_idpk, emi_nome_fantasia, emi_cidade, emi_uf, "
                        "emi_telefone) values (10, 'Marca de Impressao', 'Londrina', 'PR', '4399990000')"));
    // An empty object leaves the default automatic-printing settings unchanged.
    definirParametros(Json::object());
}

// Each top-level key of automatica overwrites the same key in the first configuration's
// impressao_automatica object. A nested object such as nota_fiscal replaces the whole default
// sub-object instead of merging with it. The result is loaded twice: once as the raw array and
// once as the properties MontarPropriedades builds from it.
void AutoprintDbTest::definirParametros(const Json& automatica)
{
    Json doc = TParametros::documentoPadrao();
    Json& a = doc[0]["configuracoes"][0]["impressao_automatica"];
    for (auto it = automatica.begin(); it != automatica.end(); ++it)
        a[it.key()] = it.value();
    parametros.LoadJsonArr(QString::fromStdString(doc.dump()));
    parametros.LoadParams(QString::fromStdString(MontarPropriedades(doc)->dump()));
}

// The figures agree with each other: 34.5 + 1200 = 1234.5 in total, and paying 1300 in cash leaves
// 65.5 as change.
Json AutoprintDbTest::venda(const QString& numero, const QString& cliente)
{
    return Json::parse(QStringLiteral(R"({
        "ven_idpk": 501, "ven_numero": "%1", "ven_tipo": "venda", "ven_status": "Finalizada",
        "ven_cliente_nome": "%2", "ven_valor_total": 1234.5, "ven_data": "2024-05-10",
        "itens": [
          {"vei_idpk": 1, "vei_produto_nome": "Cafe Torrado 500g", "vei_quantidade": 2,
           "vei_valor_unitario": 17.25, "vei_valor_total": 34.5, "vei_detalhes": ""},
          {"vei_idpk": 2, "vei_produto_nome": "Moedor Manual", "vei_quantidade": 1,
           "vei_valor_unitario": 1200, "vei_valor_total": 1200, "vei_detalhes": "presente"}
        ],
        "formas_de_pagamento": [
          {"vfp_forma_pagamento_descricao": "Dinheiro", "vfp_forma_pagamento_valor_recebido": 1300,
           "vfp_forma_pagamento_troco": 65.5}
        ]})")
                           .arg(numero, cliente)
                           .toStdString());
}

// Every row gets origin 1, origin id '501' and imp_status 1. The key returned is the largest idpk
// in the queue, taken to be the row just inserted.
qint64 AutoprintDbTest::addFila(const QString& tipo, const QString& numero, const QString& dados,
                                const QString& ultimaAlteracao, const QString& status, qint64 empresa)
{
    exec(QStringLiteral("insert into fila_impressao (doc_origem_id, doc_origem, empresa_idpk, imp_status, "
                        "doc_tipo, doc_status, doc_dados, doc_ultima_alteracao, doc_numero) values "
                        "('501', 1, :e, 1, :t, :s, :d, :u, :n)"),
         {{":e", empresa},
          {":t", tipo},
          {":s", status},
          {":d", dados},
          {":u", ultimaAlteracao},
          {":n", numero}});
    return scalar(QStringLiteral("select max(idpk) from fila_impressao")).toLongLong();
}

// Passing a null QVariant as empresa stores a template tied to no company. ree_caminho_url stays
// empty and the file comes from caminho.
void AutoprintDbTest::addModelo(qint64 idpk, const QVariant& empresa, const QString& tipo,
                                const QString& caminho, const QString& editavel, const QString& excluido)
{
    exec(QStringLiteral(
             "insert into relatorio_empresa (ree_idpk, ree_empresa_idpk, ree_descricao, ree_editavel, "
             "ree_tipo, ree_caminho_url, caminho_relatorio_personalizado, excluido) values "
             "(:i, :e, 'Modelo', :ed, :t, '', :c, :x)"),
         {{":i", idpk}, {":e", empresa}, {":ed", editavel}, {":t", tipo}, {":c", caminho}, {":x", excluido}});
}

// The copy is made only when the file is missing, so edits a test makes to it survive later calls.
// mkpath runs first because QFile::copy does not create missing folders.
QString AutoprintDbTest::modeloVenda()
{
    const QString destino = path(QStringLiteral("rel/venda_automatica.fr3"));
    QDir().mkpath(path(QStringLiteral("rel")));
    if (!QFile::exists(destino))
        QFile::copy(QStringLiteral(ZK_RESOURCES_DIR "/autoprint/venda_automatica.fr3"), destino);
    return destino;
}

// The column name is pasted into the SQL text as it is, so it must be a real column of
// fila_impressao.
QVariant AutoprintDbTest::filaValor(qint64 idpk, const char* column)
{
    return scalar(QStringLiteral("select ") + QLatin1String(column) +
                      QStringLiteral(" from fila_impressao where idpk = :i"),
                  {{":i", idpk}});
}

// The documents folder is "XML" followed by company 10's CNPJ as inserted in SetUp.
PedidoImpressao AutoprintDbTest::pedido(qint64 idpk, TModeloImpressao modelo, bool visualizacao,
                                        const QString& pdf)
{
    PedidoImpressao p;
    p.idpk = QString::number(idpk);
    p.modelo = modelo;
    p.visualizacao = visualizacao;
    p.arquivoPdf = pdf;
    p.empresa = kEmpresa;
    p.pastaDocumentos = path(QStringLiteral("XML12345678000195"));
    return p;
}

} // namespace zk::test

/*
 * Reads, edits and deletes the open company's rows of produto_etiqueta, binding the company key in
 * each statement, and holds the editor's input rules. CarregarItensEtiqueta fills the list table
 * that criarTabelaItens defines. salvarEdicao takes values the normalising helpers have already
 * cleaned. AvisoCodigoBarras judges a row by the same 9-character limit that PreencherEtiquetas
 * applies.
 */
#include "labels/itensetiqueta.h"

#include "core/base/text.h"
#include "core/store/database.h"
#include "core/store/query.h"

#include <QLocale>
#include <stdexcept>

namespace zk::labels {

void criarTabelaItens(MemTable& t)
{
    // Fields are added only once: a table that already has any keeps them, so repeated loads do
    // not duplicate columns.
    if (t.fieldCount() > 0)
        return;
    t.addField(QStringLiteral("idpk"), FieldType::Integer);
    t.addField(QStringLiteral("descricao"), FieldType::Text);
    t.addField(QStringLiteral("qtde"), FieldType::Integer);
    t.addField(QStringLiteral("preco"), FieldType::Float);
    t.addField(QStringLiteral("compra_numero"), FieldType::Text);
    t.addField(QStringLiteral("produto_idpk"), FieldType::Integer);
    t.addField(QStringLiteral("codigo_interno"), FieldType::Text);
    t.addField(QStringLiteral("cod_barra_original"), FieldType::Text);
    t.addField(QStringLiteral("pacote_barra_idpk"), FieldType::LargeInt);
    t.addField(QStringLiteral("data_fabricacao"), FieldType::Text);
    t.addField(QStringLiteral("data_validade"), FieldType::Text);
    t.addField(QStringLiteral("observacao"), FieldType::Text);
}

void CarregarItensEtiqueta(Database& db, qint64 empresa, MemTable& t)
{
    criarTabelaItens(t);
    if (!t.isActive())
        t.open();
    t.emptyDataSet();
    Query q(db, QStringLiteral("select pre.*, pro.pro_codigo_interno from produto_etiqueta pre "
                               "left outer join produto pro on pre.produto_idpk = pro.pro_idpk "
                               "where pre.empresa_idpk = :e order by pre.idpk desc"));
    q.setParam(QStringLiteral(":e"), empresa);
    q.open();
    for (int r = 0; r < q.recordCount(); ++r) {
        q.moveTo(r);
        const QVariant atual = q.value(QStringLiteral("pro_codigo_interno"));
        const QString codigo = !atual.isNull() && !atual.toString().trimmed().isEmpty()
                                   ? atual.toString()
                                   : q.value(QStringLiteral("codigo_interno")).toString();
        t.append();
        // These columns are copied by name as read; codigo_interno and pacote_barra_idpk are set
        // separately below because their values are derived.
        for (const char* campo : {"idpk", "descricao", "qtde", "preco", "compra_numero", "produto_idpk",
                                  "cod_barra_original", "data_fabricacao", "data_validade", "observacao"})
            t.setValue(t.fieldIndex(QLatin1String(campo)), q.value(QLatin1String(campo)));
        t.setValue(t.fieldIndex(QStringLiteral("codigo_interno")), codigo);
        // toLongLong turns a null package key into 0.
        t.setValue(t.fieldIndex(QStringLiteral("pacote_barra_idpk")),
                   q.value(QStringLiteral("pacote_barra_idpk")).toLongLong());
        t.post();
    }
    // Rows come newest first, so the cursor rests on the newest row; an empty list leaves the
    // cursor where it was.
    if (t.recordCount() > 0)
        t.moveTo(0);
}

bool excluirItem(Database& db, qint64 empresa, qint64 idpk)
{
    // The company is bound along with the key, so another company's row matches nothing and the
    // result is false.
    return db.execute(QStringLiteral("delete from produto_etiqueta where idpk = :id and empresa_idpk = :e"),
                      {{":id", idpk}, {":e", empresa}}) > 0;
}

int excluirTodosItens(Database& db, qint64 empresa)
{
    return db.execute(QStringLiteral("delete from produto_etiqueta where empresa_idpk = :e"),
                      {{":e", empresa}});
}

void salvarEdicao(Database& db, qint64 empresa, const EdicaoItem& e)
{
    // The description is trimmed and the dates are cut by normalizarData here; quantity and price
    // are written as given.
    const int n = db.execute(
        QStringLiteral(
            "update produto_etiqueta set descricao = :descricao, qtde = :qtde, preco = :preco, "
            "data_fabricacao = :data_fabricacao, data_validade = :data_validade, observacao = :observacao "
            "where idpk = :idpk and empresa_idpk = :e"),
        {{":descricao", e.descricao.trimmed()},
         {":qtde", e.qtde},
         {":preco", e.preco},
         {":data_fabricacao", normalizarData(e.dataFabricacao)},
         {":data_validade", normalizarData(e.dataValidade)},
         {":observacao", e.observacao},
         {":idpk", e.idpk},
         {":e", empresa}});
    // No changed row means the key is not in this company's list, because the row was deleted or
    // belongs to another company; the caller gets an exception rather than a silent return.
    if (n == 0)
        throw std::runtime_error("O item não está mais na lista.");
}

int normalizarQuantidade(const QString& texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    // " 3 " gives 3; "0", "-2" and "abc" give 1.
    return ok && n >= 1 ? n : 1;
}

QString formatarPreco(double valor)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(valor, 'f', 2);
}

double lerTextoPreco(const QString& texto)
{
    return TextoParaValor(texto);
}

QString normalizarTextoPreco(const QString& texto)
{
    // A blank box is read as "0" and shows as "0,00".
    const QString t = texto.trimmed().isEmpty() ? QStringLiteral("0") : texto;
    return formatarPreco(TextoParaValor(t));
}

QString normalizarData(const QString& texto)
{
    // The text is trimmed first, then cut: a text of 20 characters after trimming keeps its first
    // 15.
    return texto.trimmed().left(kTamanhoData);
}

QString AvisoCodigoBarras(const QString& codigoInterno, const QString& pacoteBarraIdpk)
{
    static const QString semCodigo = QStringLiteral("\r\nNão é possível gerar o código de barras!");
    // Only lengths are checked here: a code with letters passes, but it makes PreencherEtiquetas
    // throw. Internal code "1234567890" with an empty package key gives the internal-code warning.
    if (pacoteBarraIdpk.size() > 9)
        return QStringLiteral("Código do pacote barra do produto com tamanho maior que 9 caracteres!") +
               semCodigo;
    if (codigoInterno.size() > 9)
        return QStringLiteral("Código interno do produto com tamanho maior que 9 caracteres!") + semCodigo;
    if (codigoInterno.isEmpty())
        return QStringLiteral("É necessário ter um código interno no produto!") + semCodigo;
    return {};
}

} // namespace zk::labels

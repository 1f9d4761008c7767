/*
 * Builds the label print records from the open company's work list and prices them for payment
 * terms. PreencherEtiquetas reads each list row with its product and unit, derives the printed
 * code and the in-house barcode, and appends one record per label through acrescentarRegistro.
 * CalcularCondicoesPagamento then fills the cash and instalment fields of the records already
 * built, so it must run after filling. Record fields come from report::labelRecordFields, with
 * types and widths decided here by name.
 */
#include "labels/registrosetiqueta.h"

#include "core/base/text.h"
#include "core/store/query.h"
#include "report/labelrecordfields.h"

#include <QLocale>
#include <stdexcept>

namespace zk::labels {
namespace {

const QLocale& ptBr()
{
    // One Brazilian locale is shared by the percentage reading and the instalment text.
    static const QLocale l(QLocale::Portuguese, QLocale::Brazil);
    return l;
}

FieldType tipoDoCampo(const QString& nome)
{
    static const QStringList inteiros = {QStringLiteral("idpk"), QStringLiteral("qtde"),
                                         QStringLiteral("produto_idpk"), QStringLiteral("pacote_barra_idpk")};
    static const QStringList reais = {QStringLiteral("preco"),        QStringLiteral("preco_custo"),
                                      QStringLiteral("peso_liquido"), QStringLiteral("peso_bruto"),
                                      QStringLiteral("volume_qtde"),  QStringLiteral("preco_vista"),
                                      QStringLiteral("preco_prazo"),  QStringLiteral("valor_parcela_prazo")};
    // codigo_interno is numeric in the record, unlike the text column of the work list; any name
    // not listed here is text.
    if (nome == QLatin1String("codigo_interno"))
        return FieldType::LargeInt;
    if (inteiros.contains(nome))
        return FieldType::Integer;
    if (reais.contains(nome))
        return FieldType::Float;
    return FieldType::Text;
}

// Text widths of the record; a longer stored text (a 14-character unit, a
// 30-character barcode) is cut to fit.
int tamanhoDoCampo(const QString& nome)
{
    static const QHash<QString, int> tamanhos = {{QStringLiteral("descricao"), 150},
                                                 {QStringLiteral("compra_numero"), 9},
                                                 {QStringLiteral("unidade"), 5},
                                                 {QStringLiteral("codigo_barras"), 13},
                                                 {QStringLiteral("cod_barra_original"), 20},
                                                 {QStringLiteral("sku"), 100},
                                                 {QStringLiteral("data_fabricacao"), 15},
                                                 {QStringLiteral("data_validade"), 15},
                                                 {QStringLiteral("observacao"), 300},
                                                 {QStringLiteral("parcelamento_prazo"), 30}};
    // -1 marks a field without a width; cortado then keeps the text whole.
    return tamanhos.value(nome, -1);
}

QString cortado(const QString& nome, const QString& texto)
{
    const int n = tamanhoDoCampo(nome);
    return n < 0 ? texto : texto.left(n);
}

bool ehDigitos(const QString& t)
{
    // Only ASCII 0 to 9 pass; a sign, a blank or a letter fails, and so does an empty text.
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The code printed and carried in the barcode: the product's current code,
// else the row's own.
QString codigoDaLinha(const Query& q)
{
    const QString atual = q.value(QStringLiteral("pro_codigo_interno")).toString().trimmed();
    // A blank current code, or a deleted product (null from the left join), falls back to the
    // row's own code.
    return atual.isEmpty() ? q.value(QStringLiteral("codigo_interno")).toString().trimmed() : atual;
}

void acrescentarRegistro(MemTable& t, const Query& q, const QString& codigo, const QString& barras)
{
    QString original = q.value(QStringLiteral("cod_barra_original")).toString();
    // A blank stored original barcode is replaced by the product's current barcode, trimmed.
    if (original.trimmed().isEmpty())
        original = q.value(QStringLiteral("pro_cod_barra")).toString().trimmed();
    // The values follow the order of report::labelRecordFields, because each is written by
    // position; a new record field needs its value added here in the same place.
    const QVariant valores[] = {
        q.value(QStringLiteral("idpk")),
        q.value(QStringLiteral("descricao")),
        q.value(QStringLiteral("qtde")),
        q.value(QStringLiteral("preco")).toDouble(),
        q.value(QStringLiteral("pro_preco_custo")).toDouble(),
        q.value(QStringLiteral("compra_numero")).toString(),
        q.value(QStringLiteral("produto_idpk")),
        q.value(QStringLiteral("pru_sigla")).toString(),
        codigo.toLongLong(),
        barras,
        original,
        q.value(QStringLiteral("pacote_barra_idpk")).toLongLong(),
        q.value(QStringLiteral("pro_sku")).toString(),
        q.value(QStringLiteral("pro_peso_liquido")).toDouble(),
        q.value(QStringLiteral("pro_peso_bruto")).toDouble(),
        q.value(QStringLiteral("pro_volume_qtde")).toDouble(),
        q.value(QStringLiteral("data_fabricacao")).toString(),
        q.value(QStringLiteral("data_validade")).toString(),
        q.value(QStringLiteral("observacao")).toString(),
    };
    t.append();
    int i = 0;
    for (const QVariant& v : valores) {
        const FieldDef& def = t.fieldDef(i);
        // Text fields are cut to their width by name; numeric values go in as read.
        t.setValue(i, def.type == FieldType::Text ? QVariant(cortado(def.name, v.toString())) : v);
        ++i;
    }
    t.post();
}

} // namespace

void criarTabelaEtiquetas(MemTable& t)
{
    // Fields are defined only once; a table that already has fields keeps them.
    if (t.fieldCount() > 0)
        return;
    for (const QString& nome : report::labelRecordFields())
        t.addField(nome, tipoDoCampo(nome));
}

QString CodigoBarrasInterno(const QString& prefixo, const QString& codigo)
{
    // Three prefix digits and nine filled digits make twelve, and the check digit is the
    // thirteenth: code 7 gives 2990000000071.
    const QString corpo = prefixo + PreencherTexto(codigo, 9, QStringLiteral("E"), QStringLiteral("0"));
    return corpo + DigitoVerificadorEan13(corpo);
}

ContagemEtiquetas PreencherEtiquetas(Database& db, qint64 empresa, MemTable& t)
{
    criarTabelaEtiquetas(t);
    if (!t.isActive())
        t.open();
    t.emptyDataSet();
    // The statement keeps only rows whose stored code, trimmed, has 1 to 9 characters; the
    // product's current code is checked again below.
    Query q(db,
            QStringLiteral(
                "select pre.*, pro.pro_codigo_interno, pro.pro_cod_barra, pro.pro_preco_custo, pro.pro_sku, "
                "pro.pro_peso_liquido, pro.pro_peso_bruto, pro.pro_volume_qtde, pru.pru_sigla "
                "from produto_etiqueta pre "
                "left outer join produto pro on pro.pro_idpk = pre.produto_idpk "
                "left outer join produto_unidade pru on pru.pru_idpk = pro.pro_produto_unidade_idpk "
                "where pre.empresa_idpk = :e and pre.codigo_interno is not null "
                "and length(trim(pre.codigo_interno)) between 1 and 9 "
                "order by pre.idpk desc"));
    q.setParam(QStringLiteral(":e"), empresa);
    q.open();
    ContagemEtiquetas c;
    for (int r = 0; r < q.recordCount(); ++r) {
        q.moveTo(r);
        const QString codigo = codigoDaLinha(q);
        // The product's code changed to one too long for the scheme since
        // the row was listed: no barcode can name it.
        if (codigo.size() > 9)
            continue;
        // A current code such as "12A" stops the whole fill with an exception; records already
        // appended for earlier rows stay in the table.
        if (!ehDigitos(codigo))
            throw std::runtime_error(QStringLiteral("Código interno inválido para código de barras: %1")
                                         .arg(codigo)
                                         .toStdString());
        const qint64 pacote = q.value(QStringLiteral("pacote_barra_idpk")).toLongLong();
        // A package key above 0 takes precedence over the code: the barcode then names the
        // package, not the product.
        const QString barras = pacote > 0
                                   ? CodigoBarrasInterno(QStringLiteral("288"), QString::number(pacote))
                                   : CodigoBarrasInterno(QStringLiteral("299"), codigo);
        const int qtde = q.value(QStringLiteral("qtde")).toInt();
        // The row counts as one product even with quantity 0, which adds no records.
        ++c.produtos;
        c.etiquetas += qtde;
        // Quantity 3 appends three identical records, one per printed label.
        for (int i = 0; i < qtde; ++i)
            acrescentarRegistro(t, q, codigo, barras);
    }
    if (t.recordCount() > 0)
        t.moveTo(0);
    return c;
}

double ObterPercentual(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    // The Brazilian reading comes first, so "1.000,5" gives 1000.5; when it fails, commas become
    // points and the text is read in the C locale.
    double v = ptBr().toDouble(t, &ok);
    if (ok)
        return v;
    QString ponto = t;
    ponto.replace(QLatin1Char(','), QLatin1Char('.'));
    v = QLocale::c().toDouble(ponto, &ok);
    return ok ? v : 0;
}

int ObterParcelas(const QString& texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    // "-2" is a whole number and is returned as is; CalcularCondicoesPagamento then splits nothing
    // and writes no text.
    return ok ? n : 0;
}

void CalcularCondicoesPagamento(MemTable& t, const CondicoesPagamento& c)
{
    if (!t.isActive())
        return;
    const int fPreco = t.fieldIndex(QStringLiteral("preco"));
    const int fVista = t.fieldIndex(QStringLiteral("preco_vista"));
    const int fPrazo = t.fieldIndex(QStringLiteral("preco_prazo"));
    const int fParcela = t.fieldIndex(QStringLiteral("valor_parcela_prazo"));
    const int fTexto = t.fieldIndex(QStringLiteral("parcelamento_prazo"));
    for (int r = 0; r < t.recordCount(); ++r) {
        t.moveTo(r);
        const double preco = t.value(fPreco).toDouble();
        double vista = preco;
        double prazo = preco;
        // A percentage of 0 or below leaves both prices equal to the label price.
        if (c.percentual > 0) {
            const double delta = preco * c.percentual / 100;
            if (c.tipo == TipoDescAcresc::DescontoVista)
                vista = preco - delta;
            else
                prazo = preco + delta;
        }
        // Price 200, 5 % increase, 4 instalments: cash price 200, instalment price 210, each
        // instalment 52.5, text "4x 52,50".
        const double parcela = c.parcelas > 0 ? prazo / c.parcelas : 0;
        t.edit();
        t.setValue(fVista, vista);
        t.setValue(fPrazo, prazo);
        t.setValue(fParcela, parcela);
        t.setValue(fTexto,
                   c.parcelas >= 1
                       ? QStringLiteral("%1x %2").arg(c.parcelas).arg(ptBr().toString(parcela, 'f', 2))
                       : QString());
        t.post();
    }
    // Editing leaves the cursor on the last record, so it is put back on the first.
    if (t.recordCount() > 0)
        t.moveTo(0);
}

} // namespace zk::labels

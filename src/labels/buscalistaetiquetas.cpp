/*
 * Turns what the user typed in the label list into a quantity and a search text, then finds the
 * open company's products and packages. interpretarTextoBusca splits off the quantity, builds the
 * name patterns and decodes in-house barcodes. BuscarProdutos runs up to three bound statements in
 * turn, each through abrir, which opens them and maps rows with linhasDe.
 */
#include "labels/buscalistaetiquetas.h"

#include "core/base/text.h"
#include "core/store/query.h"

namespace zk::labels {
namespace {

int quantidadeDoPrefixo(const QString& prefixo)
{
    bool ok = false;
    // Any text that parses as an int is kept as it is. An empty or non-numeric prefix gives 1, so
    // "3 " yields 3 and "x" yields 1.
    const int n = prefixo.trimmed().toInt(&ok);
    return ok ? n : 1;
}

QString decodificarCodigoInterno(const QString& texto)
{
    if (texto.size() != 13)
        return texto;
    // Tested before the shorter prefixes because it also starts with 299. For example,
    // "2999900000013" keeps the seven characters from index 5, "0000001", and drops the check
    // digit.
    if (texto.startsWith(QLatin1String("29999")))
        return texto.mid(5, 7);
    if (texto.startsWith(QLatin1String("299")) || texto.startsWith(QLatin1String("288")))
        return texto.mid(3, 9);
    return texto;
}

std::vector<ProdutoEncontrado> linhasDe(Query& q)
{
    std::vector<ProdutoEncontrado> out;
    const int fPro = q.fieldIndex(QStringLiteral("pro_idpk"));
    const int fPcb = q.fieldIndex(QStringLiteral("pcb_idpk"));
    const int fNome = q.fieldIndex(QStringLiteral("nome_produto"));
    for (int r = 0; r < q.recordCount(); ++r) {
        ProdutoEncontrado p;
        p.produto = q.rowValue(r, fPro).toLongLong();
        // Only the statements that select pcb_idpk and nome_produto carry them. The SKU fallback
        // selects just pro_idpk, so its rows keep pacote and nome empty.
        if (fPcb >= 0) {
            const QVariant pcb = q.rowValue(r, fPcb);
            if (!pcb.isNull() && !pcb.toString().trimmed().isEmpty())
                p.pacote = pcb.toString();
        }
        if (fNome >= 0)
            p.nome = q.rowValue(r, fNome).toString();
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<ProdutoEncontrado> abrir(Database& db, const QString& sql, const Params& params)
{
    Query q(db, sql);
    q.setParams(params);
    q.open();
    return linhasDe(q);
}

// Plain products by barcode or internal code; packages by their id, their
// barcode, or every package of a product whose internal code matches.
std::vector<ProdutoEncontrado> porCodigo(Database& db, qint64 empresa, const QString& texto)
{
    static const QString sql = QStringLiteral(
        "SELECT pro.pro_idpk, TRIM(pro.pro_descricao) AS nome_produto, NULL AS pcb_idpk FROM produto pro "
        "WHERE pro.pro_empresa_idpk = :e AND pro.pro_inativo = 1 "
        "AND (pro.pro_cod_barra = :qt OR pro.pro_codigo_interno = :qt) "
        "UNION ALL "
        "SELECT pro.pro_idpk, TRIM(pro.pro_descricao || ' ' || COALESCE(pcb.pcb_descricao, '')) AS "
        "nome_produto, "
        "pcb.pcb_idpk FROM produto pro JOIN produto_pacote_barra pcb ON pcb.pcb_produto_idpk = pro.pro_idpk "
        "WHERE pro.pro_empresa_idpk = :e AND pro.pro_inativo = 1 "
        "AND (pcb.pcb_idpk = :t OR pcb.pcb_cod_barra = :qt OR pro.pro_codigo_interno = :qt)");
    // :t is the numeric form compared with the package id; :qt is the text compared with barcodes
    // and the internal code.
    return abrir(db, sql, {{":e", empresa}, {":qt", texto}, {":t", texto.toLongLong()}});
}

std::vector<ProdutoEncontrado> porCodigoOuSku(Database& db, qint64 empresa, const QString& texto)
{
    static const QString sql = QStringLiteral(
        "select pro.pro_idpk from produto pro where (pro_empresa_idpk = :e) and (pro_inativo = 1) "
        "and ((pro_codigo_interno = :tt) or (pro_cod_barra = :qtt) or (pro_sku = :qtt)) group by pro_idpk");
    const QString tt = texto.trimmed();
    return abrir(db, sql, {{":e", empresa}, {":tt", tt.toLongLong()}, {":qtt", tt}});
}

std::vector<ProdutoEncontrado> porNome(Database& db, qint64 empresa, const TextoBusca& busca)
{
    static const QString sql = QStringLiteral(
        "SELECT pro.pro_idpk, pro.pro_descricao AS nome_produto, null as pcb_idpk FROM produto pro "
        "WHERE (pro.pro_empresa_idpk = :e) AND (pro.pro_inativo = 1) "
        "AND (LOWER(pro.pro_descricao) GLOB :g OR (pro.pro_sku = :l)) "
        "UNION ALL "
        "SELECT pro.pro_idpk, TRIM(pro.pro_descricao || ' ' || COALESCE(pcb.pcb_descricao, '')) "
        "AS nome_produto, pcb_idpk FROM produto pro "
        "INNER JOIN produto_pacote_barra pcb ON pcb.pcb_produto_idpk = pro.pro_idpk "
        "WHERE (pro.pro_empresa_idpk = :e) AND (pro.pro_inativo = 1) "
        "AND (LOWER(nome_produto) GLOB :g OR (pro.pro_sku = :l))");
    // :g is the accent-free GLOB pattern matched against lower-cased names; :l is the undecoded
    // pattern compared whole with the SKU.
    return abrir(db, sql, {{":e", empresa}, {":g", busca.padraoGlob}, {":l", busca.padrao}});
}

} // namespace

TextoBusca interpretarTextoBusca(const QString& digitado)
{
    TextoBusca b;
    const int estrela = digitado.indexOf(QLatin1Char('*'));
    QString texto = digitado;
    if (estrela >= 0) {
        // Only the first "*" splits: in "2*3*x" the prefix is "2" and the search text is "3*x".
        b.quantidade = quantidadeDoPrefixo(digitado.left(estrela));
        texto = digitado.mid(estrela + 1);
    }
    texto = TextoDaBusca(texto);
    b.padrao = PadraoDaBusca(texto);
    b.padraoGlob = PadraoGlobSemAcento(texto);
    // The patterns are built from the text before decoding, while texto, which the code statements
    // use, holds the decoded code.
    b.texto = decodificarCodigoInterno(texto);
    return b;
}

ResultadoBusca BuscarProdutos(Database& db, qint64 empresa, const QString& digitado)
{
    ResultadoBusca r;
    r.busca = interpretarTextoBusca(digitado);
    const QString& t = r.busca.texto;
    // Code statements run only for a whole number without "-", and the SKU fallback runs only when
    // the first statement found nothing.
    if (!t.contains(QLatin1Char('-')) && EhInteiro(t)) {
        r.linhas = porCodigo(db, empresa, t);
        if (r.linhas.empty())
            r.linhas = porCodigoOuSku(db, empresa, t);
    }
    // The name statement also runs after code statements that found nothing. An empty text runs no
    // statement and returns no rows.
    if (r.linhas.empty() && !t.isEmpty())
        r.linhas = porNome(db, empresa, r.busca);
    return r;
}

} // namespace zk::labels

#pragma once
// The label list's search box: what the user typed turned into the open
// company's products and packages it names.
//
// The typed text is read in three steps, each a rule of the in-house label
// scheme:
// - a quantity prefix up to the first "*" ("3*7891000315507": 3 labels; an
//   empty or non-numeric prefix, or one past 32 bits, gives 1); the text
//   after it is taken without the blanks around it, and refused
//   (TextoBuscaLongo) when longer than kMaximoTextoBusca;
// - a 13-character in-house EAN-13 decoded back to the code it carries
//   ("2990000012348" -> "000001234", "2880000000457" -> "000000045",
//   "2999912345670" -> "1234567"; the check digit is never verified);
// - the code statement (barcode, internal code, package id or barcode) for
//   a text that is a whole number without "-", then a fallback that adds the
//   SKU, then the name statement (description or combined package name
//   containing the text, accents and case ignored, or an equal SKU).
// Every value is bound: typed text never becomes SQL, so an apostrophe is an
// apostrophe, while "%" and "_" stay LIKE wildcards as the user expects.
// The internal-code column is an integer, so the bound text "000001234"
// compares equal to 1234.
#include <QString>
#include <vector>

namespace zk {
class Database;
}

namespace zk::labels {

// The typed text after the quantity prefix and the in-house decoding.
struct TextoBusca
{
    int quantidade = 1;
    QString texto;      // after the prefix, in-house barcodes decoded
    QString padrao;     // the text before decoding, without accents, lower case
    QString padraoGlob; // the name statement's pattern of that text (PadraoGlobSemAcento)
};

TextoBusca interpretarTextoBusca(const QString& digitado);

// One row a statement found: a product, or a package of it (pacote not
// empty).
struct ProdutoEncontrado
{
    qint64 produto = 0;
    QString pacote;
    QString nome;
};

struct ResultadoBusca
{
    TextoBusca busca;
    std::vector<ProdutoEncontrado> linhas; // of the last statement that ran
};

// Runs the statements for the open company empresa. Database errors and
// a text too long raise.
ResultadoBusca BuscarProdutos(Database& db, qint64 empresa, const QString& digitado);

} // namespace zk::labels

/*
 * Small string helpers built on QString and QLocale: filtering, padding, accent folding, number
 * parsing and formatting. The search helpers form one path. TextoDaBusca trims and bounds the
 * typed text, PadraoDaBusca folds accents with the shared letter table and lowers the text in
 * pt-BR, and PadraoGlobSemAcento turns that into a GLOB pattern whose plain letters also match the
 * accented letters the same table maps to them. The other routines are independent and keep no
 * state.
 */
#include "core/base/text.h"

#include <QLocale>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <stdexcept>

namespace zk {

QString SomenteNumeros(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    }
    return out;
}

QString PreencherTexto(const QString& text, int length, const QString& side, const QString& fill)
{
    if (text.size() > length)
        return text.left(std::max(0, length));
    if (text.size() == length)
        return text;
    QString out = text;
    const int start = static_cast<int>(text.size());
    for (int position = start; position < length; ++position) {
        if (side == QLatin1String("E"))
            out.prepend(fill);
        else if (side == QLatin1String("D"))
            out.append(fill);
        else if (side == QLatin1String("M"))
            (position % 2 != 0) ? out.prepend(fill) : out.append(fill);
    }
    return out;
}

namespace {

// The one accent table of the searches, for the typed text and the stored
// text alike: a letter only one side mapped could never be found.
struct LetraAcentuada
{
    char16_t from;
    char16_t to;
};
constexpr LetraAcentuada kLetrasAcentuadas[] = {
    {u'á', u'a'}, {u'à', u'a'}, {u'â', u'a'}, {u'ã', u'a'}, {u'ä', u'a'}, {u'é', u'e'}, {u'è', u'e'},
    {u'ê', u'e'}, {u'ë', u'e'}, {u'í', u'i'}, {u'ì', u'i'}, {u'î', u'i'}, {u'ï', u'i'}, {u'ó', u'o'},
    {u'ò', u'o'}, {u'ô', u'o'}, {u'õ', u'o'}, {u'ö', u'o'}, {u'ú', u'u'}, {u'ù', u'u'}, {u'û', u'u'},
    {u'ü', u'u'}, {u'ç', u'c'}, {u'ñ', u'n'}, {u'Á', u'A'}, {u'À', u'A'}, {u'Â', u'A'}, {u'Ã', u'A'},
    {u'Ä', u'A'}, {u'É', u'E'}, {u'È', u'E'}, {u'Ê', u'E'}, {u'Ë', u'E'}, {u'Í', u'I'}, {u'Ì', u'I'},
    {u'Î', u'I'}, {u'Ï', u'I'}, {u'Ó', u'O'}, {u'Ò', u'O'}, {u'Ô', u'O'}, {u'Õ', u'O'}, {u'Ö', u'O'},
    {u'Ú', u'U'}, {u'Ù', u'U'}, {u'Û', u'U'}, {u'Ü', u'U'}, {u'Ç', u'C'}, {u'Ñ', u'N'},
};

} // namespace

QString RemoverAcentos(const QString& text)
{
    QString out = text;
    for (const LetraAcentuada& e : kLetrasAcentuadas)
        out.replace(QChar(e.from), QChar(e.to));
    return out;
}

QString InteiroParaTexto(qint64 value, const QString& fallback)
{
    (void)fallback;
    return QString::number(value);
}

bool EhInteiro(const QString& text)
{
    if (text.isEmpty())
        return false;
    qsizetype i = 0;
    if (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))
        i = 1;
    // A lone sign has no digits and is refused.
    if (i >= text.size())
        return false;
    for (qsizetype k = i; k < text.size(); ++k) {
        if (text[k] < QLatin1Char('0') || text[k] > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    // The digit scan has already passed, so this conversion fails only on overflow:
    // "9223372036854775808" is refused while "-0" is accepted.
    text.toLongLong(&ok, 10);
    return ok;
}

QString NomeArquivoDaUrl(const QString& urlOrPath)
{
    const qsizetype cut =
        std::max(urlOrPath.lastIndexOf(QLatin1Char('/')), urlOrPath.lastIndexOf(QLatin1Char(':')));
    return cut < 0 ? urlOrPath : urlOrPath.mid(cut + 1);
}

TextoBuscaLongo::TextoBuscaLongo()
    : std::runtime_error(QStringLiteral("O texto da busca é longo demais: use até %1 caracteres.")
                             .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(kMaximoTextoBusca))
                             .toStdString())
{}

QString TextoDaBusca(const QString& digitado)
{
    QString texto = digitado.trimmed();
    // The limit applies after trimming, so blanks around the text never make it too long.
    if (texto.size() > kMaximoTextoBusca)
        throw TextoBuscaLongo();
    return texto;
}

QString PadraoDaBusca(const QString& texto)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toLower(RemoverAcentos(texto));
}

QString PadraoGlobSemAcento(const QString& texto)
{
    // Each plain letter of the table with the accented letters that become
    // it, small and capital: lower() leaves those as stored.
    static const std::map<char16_t, QString> variantes = [] {
        std::map<char16_t, QString> m;
        for (const LetraAcentuada& e : kLetrasAcentuadas)
            m[QChar(e.to).toLower().unicode()] += QChar(e.from);
        return m;
    }();
    QString padrao = QStringLiteral("*");
    for (const QChar c : PadraoDaBusca(texto)) {
        if (c == QLatin1Char('%')) {
            padrao += QLatin1Char('*');
        } else if (c == QLatin1Char('_')) {
            padrao += QLatin1Char('?');
        } else if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[')) {
            // Brackets turn a GLOB wildcard into a literal: "*" becomes "[*]" and "[" becomes
            // "[[]".
            padrao += QLatin1Char('[') + c + QLatin1Char(']');
        } else if (const auto v = variantes.find(c.unicode()); v != variantes.end()) {
            // The class lists the plain letter and then its accented forms. A search for "São" is
            // folded to "sao" and becomes "*s[aáàâãäÁÀÂÃÄ][oóòôõöÓÒÔÕÖ]*", which matches a stored
            // "SÃO" because lower() leaves Ã as stored.
            padrao += QLatin1Char('[') + c + v->second + QLatin1Char(']');
        } else {
            padrao += c;
        }
    }
    return padrao + QLatin1Char('*');
}

QString FormatarCpfCnpj(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    const QString d = SomenteNumeros(text).trimmed();
    // "123.456.789-09" keeps the eleven digits 12345678909 and is rebuilt as 123.456.789-09, so
    // punctuation in the input never matters.
    if (d.size() == 11) {
        return d.mid(0, 3) + QLatin1Char('.') + d.mid(3, 3) + QLatin1Char('.') + d.mid(6, 3) +
               QLatin1Char('-') + d.mid(9, 2);
    }
    if (d.size() == 14) {
        return d.mid(0, 2) + QLatin1Char('.') + d.mid(2, 3) + QLatin1Char('.') + d.mid(5, 3) +
               QLatin1Char('/') + d.mid(8, 4) + QLatin1Char('-') + d.mid(12, 2);
    }
    return {};
}

double TextoParaValor(const QString& text)
{
    QString s;
    s.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('.') || c.isSpace())
            continue;
        s += c == QLatin1Char(',') ? QLatin1Char('.') : c;
    }
    // A text with nothing left, such as blanks or "." alone, is 0 without any conversion.
    if (s.isEmpty())
        return 0.0;
    bool ok = false;
    const double v = QLocale::c().toDouble(s, &ok);
    // Leftover characters make the conversion fail. "1.234,56" becomes "1234.56" and gives
    // 1234.56, while "R$ 5,00" keeps "R$" and gives 0. Infinities also give 0.
    return ok && std::isfinite(v) ? v : 0.0;
}

QString DigitoVerificadorEan13(const QString& code)
{
    if (code.size() < 12)
        throw std::invalid_argument("EAN-13 code needs 12 digits");
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        const QChar c = code[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw std::invalid_argument("EAN-13 code holds a non-digit");
        const int digit = c.unicode() - '0';
        // Digits at even indexes weigh 1 and odd ones weigh 3: for 400638133393 the sum is 20 +
        // 3·23 = 89.
        sum += (i % 2 == 0) ? digit : digit * 3;
    }
    // The outer % 10 turns a remainder of 0 into check digit 0 rather than 10; a sum of 89 gives
    // (10 - 9) % 10 = 1.
    return QString::number((10 - sum % 10) % 10);
}

bool EhPar(qint64 value)
{
    // For a negative odd value the remainder is -1, still not 0, so negatives are classified
    // correctly.
    return value % 2 == 0;
}

QString TextoSql(const QString& text)
{
    QString inner = text;
    // O'Brien becomes 'O''Brien'; only apostrophes are touched.
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

} // namespace zk

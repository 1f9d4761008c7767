/*
 * Table tests for the text helpers: check digits, padding, accent folding, the glob patterns built
 * for searches, the search-text limit, digit extraction, integer, money and CPF/CNPJ parsing and
 * formatting, file names taken from URLs, and SQL literals. Each test walks a table of inputs and
 * expected results and streams the input into the failure message, so a failing row names itself.
 */
#include "core/base/text.h"
#include "support/letras_acentuadas.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <utility>

namespace {

// Builds a QString from a UTF-8 literal, so accented expectations in the tables compare as text
// rather than as bytes.
QString u(const char* s)
{
    return QString::fromUtf8(s);
}

TEST(TextTest, Ean13CheckDigit)
{
    // The digits are weighted 1, 3, 1, 3… from the left, and the check digit brings the sum up to
    // a multiple of ten. For "200000000001" that gives 2×1 + 1×3 = 5, and 10 − 5 = 5. A sum that
    // already ends in 0 gives "0". In "2990000012345" only the first 12 digits count; their sum is
    // 60, so the digit is "0".
    const struct
    {
        const char* code;
        const char* digit;
    } cases[] = {
        {"200000000001", "5"}, {"000000000000", "0"},  {"789000000000", "0"},
        {"400638133393", "1"}, {"2990000012345", "0"}, // only the first 12 count
        {"789100031550", "7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zk::DigitoVerificadorEan13(c.code).toStdString(), c.digit) << c.code;
    // Fewer than 12 characters, a letter, empty text and an inner blank each throw
    // std::invalid_argument instead of yielding a digit.
    for (const char* bad : {"12345678901", "12345678901a", "", "1234 5678901"})
        EXPECT_THROW(zk::DigitoVerificadorEan13(bad), std::invalid_argument) << bad;
}

TEST(TextTest, PreencherTexto)
{
    // "E" pads on the left, "D" on the right and "M" on both sides; any other side returns the
    // text untouched. Text longer than the length is cut to its first characters. The fill is
    // repeated whole and never cut, so padding "7" to length 3 with "ab" takes 2 fills and gives
    // "abab7".
    const struct
    {
        const char* text;
        int length;
        const char* side;
        const char* fill;
        const char* expected;
    } cases[] = {
        {"7", 3, "E", "0", "007"},
        {"7", 3, "D", "0", "700"},
        {"7", 3, "M", "0", "070"},
        {"7", 3, "X", "0", "7"},
        {"12345", 3, "E", "0", "123"},
        {"123", 3, "E", "0", "123"},
        {"7", 3, "E", "ab", "abab7"},
        {"", 4, "M", "*",
         "*"
         "***"},
        {"123", 9, "E", "0", "000000123"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zk::PreencherTexto(c.text, c.length, c.side, c.fill), c.expected)
            << c.text << " " << c.side << " " << c.fill;
}

TEST(TextTest, EveryAccentedLetterOfTheSearchesIsTakenAsItsPlainLetterTypedInEitherCase)
{
    // For each entry of the accented-letter table, the letter must fold to its plain letter inside
    // surrounding text. Every way of typing it must also yield one and the same glob pattern.
    for (const zk::test::LetraAcentuadaCase& c : zk::test::kLetrasAcentuadas) {
        SCOPED_TRACE(c.name);
        const QString letra = u(c.letra);
        const QString plana(QLatin1Char(c.plana));
        EXPECT_EQ(zk::RemoverAcentos(QStringLiteral("x") + letra + QStringLiteral("y")),
                  QStringLiteral("x") + plana + QStringLiteral("y"));
        // Typed accented or plain, small or capital, a letter asks for the
        // same stored letters, itself among them as stored.
        const QString padrao = zk::PadraoGlobSemAcento(letra);
        for (const QString& digitada :
             {plana, plana.toUpper(), plana.toLower(), letra.toUpper(), letra.toLower()})
            EXPECT_EQ(zk::PadraoGlobSemAcento(digitada), padrao) << digitada.toStdString();
        // The pattern must hold both cases of the accented letter, so stored text matches
        // whichever case it was saved in.
        EXPECT_TRUE(padrao.contains(letra.toUpper())) << padrao.toStdString();
        EXPECT_TRUE(padrao.contains(letra.toLower())) << padrao.toStdString();
    }
    EXPECT_EQ(zk::RemoverAcentos(u("Ação Araújo Müller Nuñez")), "Acao Araujo Muller Nunez");
    // Letters the table does not hold stay as they are.
    EXPECT_EQ(zk::RemoverAcentos(u("ýøß")), u("ýøß"));
}

TEST(TextTest, PadraoGlobSemAcento)
{
    // PadraoGlobSemAcento lowercases the text and wraps it in "*". It turns LIKE's "%" and "_"
    // into "*" and "?". It puts the glob's own "*", "?" and "[" inside brackets so they match only
    // themselves, while "]" passes through unchanged.
    const struct
    {
        const char* name;
        const char* digitado;
        const char* padrao;
    } cases[] = {
        {"PlainLettersInLowerCase", "XyZ 12", "*xyz 12*"},
        {"PercentIsAnyRunAsInLike", "x%z", "*x*z*"},
        {"UnderscoreIsAnyOneCharacterAsInLike", "x_z", "*x?z*"},
        {"GlobsOwnCharactersArePlain", "x*?[z]", "*x[*][?][[]z]*"},
        {"ALetterOfTheTableStandsForItsAccentedLetters", "n", "*[nñÑ]*"},
        {"Empty", "", "**"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zk::PadraoGlobSemAcento(u(c.digitado)), u(c.padrao)) << c.name;
}

TEST(TextTest, TextoDaBusca)
{
    // The 1000 limit counts characters, not bytes: 1000 "ü" take 2000 bytes in UTF-8 and still
    // pass. Blanks around 1000 "x" are trimmed before counting, while 1001 characters are refused.
    const struct
    {
        const char* name;
        QString digitado;
        QString texto; // null when refused
    } cases[] = {
        {"BlanksAroundGo", u(" \tjoão d'Ávila \n"), u("joão d'Ávila")},
        {"BlanksInsideStay", u("12 3"), u("12 3")},
        {"OnlyBlanks", u("   "), u("")},
        {"TheLongestTaken", QString(1000, QChar(u'ü')), QString(1000, QChar(u'ü'))},
        {"TheLongestTakenWithBlanksAround", u(" ") + QString(1000, QLatin1Char('x')) + u(" "),
         QString(1000, QLatin1Char('x'))},
        {"OneMore", QString(1001, QLatin1Char('x')), QString()},
        {"AsLongAsTheSearchBoxTakes", QString(32767, QChar(u'ü')), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A null expected text marks a row that must throw zk::TextoBuscaLongo with its fixed
        // Portuguese message; returning normally fails the row.
        if (c.texto.isNull()) {
            try {
                zk::TextoDaBusca(c.digitado);
                ADD_FAILURE() << "not refused";
            } catch (const zk::TextoBuscaLongo& e) {
                EXPECT_STREQ(e.what(), "O texto da busca é longo demais: use até 1.000 caracteres.");
            }
        } else {
            EXPECT_EQ(zk::TextoDaBusca(c.digitado), c.texto);
        }
    }
}

TEST(TextTest, Digits)
{
    EXPECT_EQ(zk::SomenteNumeros("12.345.678/0001-95"), "12345678000195");
    EXPECT_EQ(zk::SomenteNumeros(" "), "");
    // Only ASCII digits are kept; the Arabic-Indic digit is dropped like a letter.
    EXPECT_EQ(zk::SomenteNumeros(u("a١2")), "2"); // only ASCII digits
}

TEST(TextTest, EhInteiro)
{
    // EhInteiro accepts an optional sign followed by ASCII digits that fit a signed 64-bit
    // integer. 9223372036854775807 and -9223372036854775808 pass, one more than the maximum fails,
    // and blanks, hex, decimals or a bare sign fail.
    const struct
    {
        const char* text;
        bool expected;
    } cases[] = {
        {"12a", false},
        {"-42", true},
        {"+7", true},
        {"", false},
        {" 1", false},
        {"-", false},
        {"9223372036854775807", true},
        {"9223372036854775808", false},
        {"0x1F", false},
        {"-9223372036854775808", true},
        {"1.0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zk::EhInteiro(c.text), c.expected) << c.text;
    EXPECT_EQ(zk::InteiroParaTexto(-12, "x"), "-12");
}

TEST(TextTest, NomeArquivoDaUrl)
{
    // The name is whatever follows the last "/" or ":", query included, so "C:x" gives "x" and a
    // trailing slash gives "".
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"http://h/a/b.fr3", "b.fr3"}, {"b.fr3", "b.fr3"}, {"http://h/a/b?x=1", "b?x=1"}, {"C:x", "x"},
        {"http://h/a/", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zk::NomeArquivoDaUrl(c.in), c.out) << c.in;
}

TEST(TextTest, FormatarCpfCnpj)
{
    // Input that is already masked is kept as it is. Eleven digits get the CPF mask and fourteen
    // the CNPJ mask. Any other count, blank or empty text gives "".
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"123.456.789-09", "123.456.789-09"},
        {"12345678909", "123.456.789-09"},
        {"12345678000195", "12.345.678/0001-95"},
        {"1234567800019", ""},
        {" ", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zk::FormatarCpfCnpj(c.in), c.out) << c.in;
}

TEST(TextTest, TextoParaValor)
{
    // Brazilian format: "." groups thousands and "," is the decimal mark, so "12.5" reads as 125.
    // Surrounding blanks are trimmed, while a currency prefix, "nan" or "inf" give 0.
    const struct
    {
        const char* in;
        double out;
    } cases[] = {
        {"1.234,56", 1234.56}, {"1 234,56", 1234.56}, {"", 0},    {"abc", 0}, {"-3,5", -3.5}, {"12.5", 125},
        {"R$ 5,00", 0},        {"\t7,25\n", 7.25},    {"nan", 0}, {"inf", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(zk::TextoParaValor(c.in), c.out) << c.in;
}

TEST(TextTest, SqlLiteralAndEven)
{
    EXPECT_EQ(zk::TextoSql("O'Brien"), "'O''Brien'");
    EXPECT_EQ(zk::TextoSql(""), "''");
    // Negative numbers show that evenness holds below zero: -4 is even and -3 is odd.
    const std::pair<qint64, bool> evens[] = {{0, true}, {-3, false}, {-4, true}, {7, false}, {10, true}};
    for (auto [n, even] : evens)
        EXPECT_EQ(zk::EhPar(n), even) << n;
}

} // namespace

#include "core/base/text.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <utility>

namespace {

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

TEST(TextTest, Ean13CheckDigit)
{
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
    for (const char* bad : {"12345678901", "12345678901a", "", "1234 5678901"})
        EXPECT_THROW(zk::DigitoVerificadorEan13(bad), std::invalid_argument) << bad;
}

TEST(TextTest, PreencherTexto)
{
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

TEST(TextTest, AccentsAndDigits)
{
    EXPECT_EQ(zk::RemoverAcentos(u("Ação")), "Acao");
    EXPECT_EQ(zk::RemoverAcentos(u("útil")), u("útil"));
    EXPECT_EQ(zk::RemoverAcentos(u("ÑÇ")), u("ÑC"));
    EXPECT_EQ(zk::RemoverAcentos(u("áàâãä éèêë íìîï óòôõö ç ÁÀÂÃÄ ÉÈÊË ÍÌÎÏ ÓÒÔÕÖ Ç")),
              "aaaaa eeee iiii ooooo c AAAAA EEEE IIII OOOOO C");
    EXPECT_EQ(zk::SomenteNumeros("12.345.678/0001-95"), "12345678000195");
    EXPECT_EQ(zk::SomenteNumeros(" "), "");
    EXPECT_EQ(zk::SomenteNumeros(u("a١2")), "2"); // only ASCII digits
}

TEST(TextTest, EhInteiro)
{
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

TEST(TextTest, ExpressaoSemAcentoAndSqlLiteral)
{
    const QString e = zk::ExpressaoSemAcento("pro.pro_descricao");
    EXPECT_TRUE(e.startsWith(" REPLACE(REPLACE("));
    EXPECT_EQ(e.count("REPLACE("), 22);
    EXPECT_TRUE(e.contains(u("REPLACE(pro.pro_descricao, 'Á', 'A'), 'Â', 'A')")));
    EXPECT_TRUE(e.endsWith(u(", 'ú', 'u'), 'ç', 'c')")));
    EXPECT_EQ(zk::ExpressaoSemAcento("x", "y"), "(" + zk::ExpressaoSemAcento("x") + ") as y");
    EXPECT_EQ(zk::ExpressaoSemAcento(""), "");

    EXPECT_EQ(zk::TextoSql("O'Brien"), "'O''Brien'");
    EXPECT_EQ(zk::TextoSql(""), "''");
    const std::pair<qint64, bool> evens[] = {{0, true}, {-3, false}, {-4, true}, {7, false}, {10, true}};
    for (auto [n, even] : evens)
        EXPECT_EQ(zk::EhPar(n), even) << n;
}

} // namespace

// The search box's lookup against a real catalogue: prefixes, in-house
// barcodes, codes, SKUs and names, with typed text that must stay text.
#include "core/base/text.h"
#include "labels/buscalistaetiquetas.h"
#include "labels_fixture.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

namespace zk::test {
namespace {

// One row of the lookup table: what is typed in the search box, and the quantity, searched text
// and found rows the lookup must report for it.
struct LookupCase
{
    std::string name;
    QString typed;
    // The label count taken from an "N*" prefix; the rows below expect 1 when the prefix is
    // missing, bare, a letter or past 32 bits, and a typed 0 passed on as 0.
    int quantidade;
    QString texto;      // the searched text after prefix and decoding
    // The product row itself has an empty package, so "1/" is product 1 and "1/45" its package 45.
    QStringList linhas; // "product/package", sorted
};

// Lets a failing row print as its name and typed text instead of raw bytes.
void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << c.name << ": " << c.typed.toStdString();
}

// The rows check that only the first star splits off the quantity ("2*3*abc" searches "3*abc"),
// that '%' and '_' act as wildcards and so list every active row of the company, and that quotes
// and SQL-looking text are searched as plain text.
const LookupCase kCases[] = {
    {"BarcodeWithQuantity", "3*7891000315507", 3, "7891000315507", {"1/"}},
    {"BareStarGivesOneLabel", "*7891000315507", 1, "7891000315507", {"1/"}},
    {"LetterPrefixGivesOneLabel", "x*7891000315507", 1, "7891000315507", {"1/"}},
    {"PrefixPast32BitsGivesOneLabel", "2147483648*zzz", 1, "zzz", {}},
    {"ZeroPrefixPassesToTheInsert", "0*7891000315507", 0, "7891000315507", {"1/"}},
    {"OnlyTheFirstStarCounts", "2*3*abc", 2, "3*abc", {}},
    {"InHouseProductBarcodeFindsCodeAndPackages", "2990000012340", 1, "000001234", {"2/", "2/46"}},
    {"InHousePackageBarcodeFindsThePackage", "2880000000457", 1, "000000045", {"1/45"}},
    {"ScaleBarcodeKeepsSevenDigits", "2999900000777", 1, "0000077", {"5/"}},
    {"TwelveCharactersAreNotDecoded", "299000001234", 1, "299000001234", {}},
    {"LeadingZerosFindTheInternalCode", "000000077", 1, "000000077", {"5/"}},
    {"PackageBarcodeFindsThePackage", "17891000315504", 1, "17891000315504", {"1/45"}},
    {"NumericSkuFoundByTheFallback", "998877", 1, "998877", {"6/"}},
    {"SkuWithDashInAnyCaseFindsProductAndPackage", "abc-1", 1, "abc-1", {"1/", "1/45"}},
    {"NameWithQuantityAndAccentsIgnored", "2*aromatica", 2, "aromatica", {"5/"}},
    {"ApostropheIsSearchedAsText", "d'agua", 1, "d'agua", {"2/", "2/46"}},
    {"SqlTextIsOnlyText", "'; drop table produto; --", 1, "'; drop table produto; --", {}},
    {"PercentIsAWildcard", "%", 1, "%", {"1/", "1/45", "2/", "2/46", "3/", "5/", "6/"}},
    {"UnderscoreIsAWildcard", "_", 1, "_", {"1/", "1/45", "2/", "2/46", "3/", "5/", "6/"}},
    {"EmptyAfterThePrefixRunsNothing", "5*", 5, "", {}},
    {"BlankRunsNothing", "   ", 1, "", {}},
    {"BlanksAroundANameGo", "2*  aromática\t", 2, "aromática", {"5/"}},
    {"BlanksAroundACodeGo", " 7891000315507 ", 1, "7891000315507", {"1/"}},
    {"BlanksAroundAnInHouseBarcodeGo", "2* 2880000000457 ", 2, "000000045", {"1/45"}},
    {"AnAccentedNameTypedWithoutItsAccent", "agua", 1, "agua", {"2/", "2/46"}},
    {"APackagesNameTypedInCapitalsWithAccents", "ÁGUA D'ÁGUA FD", 1, "ÁGUA D'ÁGUA FD", {"2/46"}},
    {"InactiveProductIsNotFound", "555", 1, "555", {}},
    {"AnotherCompanysProductIsNotFound", "sabonete outro", 1, "sabonete outro", {}},
    {"EmojiFindsNothing", QStringLiteral("\U0001F600"), 1, QStringLiteral("\U0001F600"), {}},
    {"TheLongestTextFindsNothing",
     QString(kMaximoTextoBusca, QChar(u'ã')),
     1,
     QString(kMaximoTextoBusca, QChar(u'ã')),
     {}},
};

class LookupTable : public LabelsDbTest, public ::testing::WithParamInterface<LookupCase>
{
};

TEST_P(LookupTable, FindsTheOpenCompanysRowsForTheTypedText)
{
    const LookupCase& c = GetParam();
    // Every lookup runs for the open company kEmpresa, so the other company's soap is never among
    // the rows.
    const labels::ResultadoBusca r = labels::BuscarProdutos(*db, kEmpresa, c.typed);
    EXPECT_EQ(r.busca.quantidade, c.quantidade);
    EXPECT_EQ(r.busca.texto, c.texto);
    // The rows become "product/package" strings and are sorted, so the order the search returns
    // them in does not matter.
    QStringList linhas;
    for (const auto& l : r.linhas)
        linhas << QStringLiteral("%1/%2").arg(l.produto).arg(l.pacote);
    linhas.sort();
    EXPECT_EQ(linhas, c.linhas);
    // The catalogue still holds its 7 products after every row, including the one typed as a drop
    // statement.
    EXPECT_EQ(count(QStringLiteral("produto")), 7);
}

// The fourth argument names each instance, so a failure shows the row's name.
INSTANTIATE_TEST_SUITE_P(Lookup, LookupTable, ::testing::ValuesIn(kCases), RowName{});

TEST(LookupText, NamePatternDropsAccentsAndLowersCase)
{
    // The prefix and the outer blanks are dropped, and "PÃO Doce" becomes the lower-case,
    // accent-free pattern "pao doce".
    EXPECT_EQ(labels::interpretarTextoBusca(QStringLiteral("2* PÃO Doce ")).padrao,
              QStringLiteral("pao doce"));
}

TEST(LookupText, ATextLongerThanTheSearchTakesIsRefused)
{
    // Neither the prefix nor the blanks count toward the limit: "2* " followed by exactly
    // kMaximoTextoBusca letters is accepted, while 32767 letters throw TextoBuscaLongo.
    EXPECT_THROW(labels::interpretarTextoBusca(QStringLiteral("2*") + QString(32767, QChar(u'ü'))),
                 TextoBuscaLongo);
    EXPECT_NO_THROW(
        labels::interpretarTextoBusca(QStringLiteral("2* ") + QString(kMaximoTextoBusca, QChar(u'ü'))));
}

} // namespace
} // namespace zk::test

// Datasets read from JSON, as reportcheck takes them.
#include "report/jsondatasource.h"

#include <gtest/gtest.h>

using namespace zk::report;

namespace {

// Field names are merged across rows in first-seen order, so extra, which only the second row has,
// comes sixth. A field that a row lacks reads as an invalid QVariant, and so does a JSON null.
TEST(JsonDataSets, KeepFieldOrderAndValueTypes)
{
    const auto sets = readJsonDataSets(R"({"FsProdutosEtiqueta": [
        {"descricao": "Café", "preco": 12.5, "codigo_interno": 9007199254740993, "ativo": true, "obs": null},
        {"descricao": "Chá", "extra": {"a": 1}}
    ], "Vazio": []})");
    ASSERT_EQ(sets.size(), 2u);
    const auto& t = *sets.at(QStringLiteral("FsProdutosEtiqueta"));
    EXPECT_EQ(t.fieldNames(), (QStringList{"descricao", "preco", "codigo_interno", "ativo", "obs", "extra"}));
    ASSERT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.value(0, 0), QVariant(QStringLiteral("Café")));
    EXPECT_EQ(t.value(0, 1).typeId(), QMetaType::Double);
    // 2^53 + 1 must come back exact, so integers are not read through double.
    EXPECT_EQ(t.value(0, 2).toLongLong(), 9007199254740993LL);
    EXPECT_EQ(t.value(0, 3), QVariant(true));
    EXPECT_FALSE(t.value(0, 4).isValid());
    EXPECT_FALSE(t.value(1, 1).isValid());
    // A nested object is kept as compact JSON text.
    EXPECT_EQ(t.value(1, 5), QVariant(QStringLiteral("{\"a\":1}")));
    // fieldIndex matches names regardless of case.
    EXPECT_EQ(t.fieldIndex(QStringLiteral("PRECO")), 1);
    EXPECT_EQ(sets.at(QStringLiteral("Vazio"))->rowCount(), 0);
}

TEST(JsonDataSets, RejectMalformedInputWithAMessage)
{
    // Empty input, a top-level array, a set that is not an array, a row that is not an object, and
    // truncated text must each throw runtime_error.
    for (const char* bad : {"", "[1, 2]", "{\"a\": 1}", "{\"a\": [1]}", "{\"a\": [{\"x\": 1}"}) {
        EXPECT_THROW(readJsonDataSets(QByteArray(bad)), std::runtime_error) << bad;
    }
}

TEST(JsonDataSets, RefuseAValueNestedDeeperThanTheBound)
{
    // 100000 nested arrays must be refused with a message containing that phrase rather than read;
    // FAIL() runs only if nothing was thrown.
    const QByteArray deep =
        "{\"D\": [{\"x\": " + QByteArray("[").repeated(100000) + QByteArray("]").repeated(100000) + "}]}";
    try {
        readJsonDataSets(deep);
        FAIL() << "a 100,000-deep value was read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("aninhados demais"), std::string::npos) << e.what();
    }
    // Three levels stay within the bound and come back as their JSON text.
    const auto shallow = readJsonDataSets("{\"D\": [{\"x\": [[[1]]]}]}");
    EXPECT_EQ(shallow.at(QStringLiteral("D"))->value(0, 0), QVariant(QStringLiteral("[[[1]]]")));
    // Brackets inside texts are no nesting, escaped quotes included.
    const QByteArray text = "{\"D\": [{\"t\": \"\\\"" + QByteArray("[").repeated(100) + "\"}]}";
    // The string holds an escaped quote followed by 100 '['. The string must not end at the
    // escaped quote, and its 101 characters must not count as nesting.
    EXPECT_EQ(readJsonDataSets(text).at(QStringLiteral("D"))->value(0, 0).toString().size(), 101);
}

TEST(JsonDataSets, IntegersBeyondSixtyFourBitsStayNumbersInsteadOfWrapping)
{
    // 2^64 − 1 is past the range of qint64, so it is kept as a Double near 1.8e19 rather than
    // wrapping to a small or negative integer.
    const auto sets = readJsonDataSets("{\"D\": [{\"n\": 18446744073709551615}]}");
    const QVariant v = sets.at(QStringLiteral("D"))->value(0, 0);
    EXPECT_EQ(v.typeId(), QMetaType::Double);
    EXPECT_GT(v.toDouble(), 1.8e19);
}

} // namespace

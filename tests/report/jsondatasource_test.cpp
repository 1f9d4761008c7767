// Datasets read from JSON, as reportcheck takes them.
#include "report/jsondatasource.h"

#include <gtest/gtest.h>

using namespace zk::report;

namespace {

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
    EXPECT_EQ(t.value(0, 2).toLongLong(), 9007199254740993LL);
    EXPECT_EQ(t.value(0, 3), QVariant(true));
    EXPECT_FALSE(t.value(0, 4).isValid());
    EXPECT_FALSE(t.value(1, 1).isValid());
    EXPECT_EQ(t.value(1, 5), QVariant(QStringLiteral("{\"a\":1}")));
    EXPECT_EQ(t.fieldIndex(QStringLiteral("PRECO")), 1);
    EXPECT_EQ(sets.at(QStringLiteral("Vazio"))->rowCount(), 0);
}

TEST(JsonDataSets, RejectMalformedInputWithAMessage)
{
    for (const char* bad : {"", "[1, 2]", "{\"a\": 1}", "{\"a\": [1]}", "{\"a\": [{\"x\": 1}"}) {
        EXPECT_THROW(readJsonDataSets(QByteArray(bad)), std::runtime_error) << bad;
    }
}

} // namespace

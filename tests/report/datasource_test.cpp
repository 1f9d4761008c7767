// Memory tables as the report layer reads them: fields found by name
// ignoring case, the first of two equal names kept, and a wide record
// registering its fields one by one.
#include "report/datasource.h"

#include <gtest/gtest.h>

using namespace zk::report;

namespace {

TEST(MemoryDataSource, FindsFieldsIgnoringCaseAndKeepsTheFirstOfEqualNames)
{
    MemoryDataSource t(QStringList{"Preco", "descricao", "PRECO"});
    EXPECT_EQ(t.fieldIndex(QStringLiteral("preco")), 0);
    EXPECT_EQ(t.fieldIndex(QStringLiteral("DESCRICAO")), 1);
    EXPECT_EQ(t.fieldIndex(QStringLiteral("ausente")), -1);
    EXPECT_EQ(t.addField(QStringLiteral("Descricao")), 1);
    EXPECT_EQ(t.addField(QStringLiteral("Unidade")), 3);
    EXPECT_EQ(t.fieldIndex(QStringLiteral("unidade")), 3);
    EXPECT_EQ(t.fieldNames().size(), 4);
}

TEST(MemoryDataSource, AHundredThousandFieldsOfOneRecordAreAllRegisteredAndFound)
{
    constexpr int kFields = 100000;
    QVariantMap record;
    for (int i = 0; i < kFields; ++i)
        record.insert(QStringLiteral("campo_%1").arg(i), i);
    MemoryDataSource t;
    t.appendRecord(record);
    ASSERT_EQ(t.fieldNames().size(), kFields);
    for (int i : {0, 1, 4242, kFields - 1}) {
        const int f = t.fieldIndex(QStringLiteral("CAMPO_%1").arg(i));
        ASSERT_GE(f, 0) << i;
        EXPECT_EQ(t.value(0, f).toInt(), i);
    }
}

} // namespace

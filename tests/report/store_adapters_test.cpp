// The report layer over the store: a query's or memory table's rows as a
// report dataset (types, nulls, display patterns), and a report as what the
// template cache loads into.
#include "core/session/cachearquivos.h"
#include "core/store/database.h"
#include "core/store/memtable.h"
#include "core/store/query.h"
#include "report/datasetsource.h"
#include "report/report.h"
#include "report_test_support.h"
#include "support/named_rows.h"
#include "support/temp_data_root.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zk::report;
using namespace zk::test;

namespace {

// A band over dataset "T" with one text object bound to its field "v".
QByteArray boundTemplate(const QString& field = QStringLiteral("v"))
{
    // A dataset named "T" in the band must still find the query registered as "t", because dataset
    // lookup is expected to ignore case.
    return templateWithBands(
        QStringLiteral("<TfrxMasterData Name=\"Dados\" Height=\"%1\" DataSet=\"T\">"
                       "<TfrxMemoView Name=\"V\" Left=\"0\" Top=\"0\" Width=\"%2\" Height=\"%3\" "
                       "DataSet=\"T\" DataField=\"%4\"/></TfrxMasterData>")
            .arg(px(10), px(90), px(8), field));
}

// Gathers the text of every TextItem on every page, in page and item order, and skips other kinds
// of item. A report with no pages gives an empty list.
QStringList textsOf(const PreparedReport& prepared)
{
    QStringList texts;
    for (const auto& page : prepared.pages)
        for (const auto& item : page.items)
            if (const auto* t = std::get_if<TextItem>(&item))
                texts << t->text;
    return texts;
}

// One row: the column's declared SQL type, the literal inserted, the display pattern (empty for
// none), and the expected text (empty for blank).
struct FieldCase
{
    const char* name;
    const char* declaredType;
    const char* sqlValue;
    const char* pattern;
    const char* shown;
};

// Prints a row as its name, type, value, pattern and expected text, so a failing row can be read
// at once.
void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.declaredType << " " << c.sqlValue << " as \"" << c.pattern << "\" -> \""
        << c.shown << "\")";
}

class QueryFieldShown : public ::testing::TestWithParam<FieldCase>
{
};

TEST_P(QueryFieldShown, AsTheStoreKeepsItWithTheFieldsPattern)
{
    const FieldCase& c = GetParam();
    QTemporaryDir dir;
    // Each row gets its own database file in a temporary directory, so no row sees another row's
    // table.
    zk::Database db(dir.filePath(QStringLiteral("t.db")));
    // The type and value are spliced into the SQL unquoted. Text rows therefore carry their own
    // quotes, and "NULL" inserts a real null.
    db.execute(QStringLiteral("create table t (v %1)").arg(QString::fromUtf8(c.declaredType)));
    db.execute(QStringLiteral("insert into t (v) values (%1)").arg(QString::fromUtf8(c.sqlValue)));
    zk::Query query(db, QStringLiteral("select v from t"));
    query.open();

    auto source = std::make_shared<DataSetSource>(query);
    // The pattern is keyed by the object name "V" (upper case), not by the field "v".
    source->setDisplayFormat(QStringLiteral("V"), QString::fromUtf8(c.pattern));
    Report report;
    report.loadFromBytes(boundTemplate());
    report.addDataSet(QStringLiteral("t"), source);
    const QStringList texts = textsOf(report.prepare());
    const QString shown = QString::fromUtf8(c.shown);
    // A blank result accepts either no text item at all or a single empty one.
    if (shown.isEmpty())
        EXPECT_TRUE(texts.isEmpty() || texts == QStringList{QString()}) << texts.join(u'|').toStdString();
    else
        EXPECT_EQ(texts, QStringList{shown}) << texts.join(u'|').toStdString();
}

// The patterns use Brazilian separators: 1234.5 under "R$ ###,###,##0.00" reads "R$ 1.234,50".
// 9007199254740993 is 2^53+1, which a double cannot hold, so it only survives if the integer is
// never turned into floating point. Values that do not fit the column's type are drawn as written.
INSTANTIATE_TEST_SUITE_P(
    Store, QueryFieldShown,
    ::testing::Values(
        FieldCase{"IntegerAsDigits", "INTEGER", "42", "", "42"},
        FieldCase{"IntegerWithTheMoneyPattern", "INTEGER", "7", "R$ ###,###,##0.00", "R$ 7,00"},
        FieldCase{"BigintKeepsEveryDigit", "BIGINT", "9007199254740993", "", "9007199254740993"},
        FieldCase{"FloatWithTheMoneyPattern", "FLOAT", "1234.5", "R$ ###,###,##0.00", "R$ 1.234,50"},
        FieldCase{"FloatWithoutAPatternHasADecimalComma", "FLOAT", "1234.5", "", "1234,5"},
        FieldCase{"NullFloatWithAPatternIsBlank", "FLOAT", "NULL", "R$ ###,###,##0.00", ""},
        FieldCase{"NullTextIsBlank", "VARCHAR(20)", "NULL", "", ""},
        FieldCase{"TextPrintsAsWritten", "VARCHAR(50)", "'Café <b>[x]</b>'", "", "Café <b>[x]</b>"},
        FieldCase{"DateInTheRegionalForm", "DATE", "'2024-05-10'", "", "10/05/2024"},
        FieldCase{"DateTimeInTheRegionalForm", "DATETIME", "'2024-05-10 14:30:00'", "",
                  "10/05/2024 14:30:00"},
        FieldCase{"TimeAsAClock", "TIME", "'14:30:00'", "", "14:30:00"},
        FieldCase{"TextInAFloatColumnIsDrawnAsIs", "FLOAT", "'abc'", "R$ ###,###,##0.00", "abc"},
        FieldCase{"DateColumnHoldingNoDateIsDrawnAsIs", "DATE", "'sem data'", "", "sem data"}),
    RowName{});

// The dataset is read again at each prepare, not captured when it is added. Refilling the same
// table therefore changes the next output.
TEST(StoreDataSet, AMemoryTableRefilledForTheNextDocumentIsWhatTheNextPreparationShows)
{
    zk::MemTable table;
    table.addField(QStringLiteral("v"), zk::FieldType::Text);
    table.open();
    // Empties the table, then appends, sets field 0 and posts each value, leaving exactly the
    // given rows.
    auto fill = [&](std::initializer_list<const char*> values) {
        table.emptyDataSet();
        for (const char* v : values) {
            table.append();
            table.setValue(0, QString::fromUtf8(v));
            table.post();
        }
    };
    Report report;
    report.loadFromBytes(boundTemplate());
    report.addDataSet(QStringLiteral("T"), std::make_shared<DataSetSource>(table));

    fill({"primeiro", "segundo"});
    EXPECT_EQ(textsOf(report.prepare()), (QStringList{"primeiro", "segundo"}));
    fill({"terceiro"});
    EXPECT_EQ(textsOf(report.prepare()), QStringList{"terceiro"});
    table.close(); // a closed table is an empty dataset
    // With printIfEmpty off, the empty dataset yields no pages at all.
    report.setPrintIfEmpty(false);
    EXPECT_TRUE(report.prepare().pages.empty());
}

// The template binds to a field the table lacks. Preparing must not throw: it draws a blank and
// names the missing field in the diagnostics.
TEST(StoreDataSet, AFieldTheDatasetLacksIsBlankAndNoted)
{
    zk::MemTable table;
    table.addField(QStringLiteral("v"), zk::FieldType::Integer);
    table.open();
    table.append();
    table.setValue(0, 1);
    table.post();
    Report report;
    report.loadFromBytes(boundTemplate(QStringLiteral("nao_existe")));
    report.addDataSet(QStringLiteral("T"), std::make_shared<DataSetSource>(table));
    const QStringList texts = textsOf(report.prepare());
    EXPECT_TRUE(texts.isEmpty() || texts == QStringList{QString()});
    EXPECT_TRUE(report.diagnostics().contains(QStringLiteral("nao_existe")));
}

class TemplateCacheIntoReport : public TempDataRoot
{
protected:
    // ASSERT inside this void helper only returns from the helper. A failure is recorded, but the
    // test body goes on running.
    void write(const QString& relative, const QByteArray& bytes)
    {
        QFile f(path(relative));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(f).absolutePath()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

// The call goes through ITemplateTarget, the interface the cache loads into, and a file that is
// not a template must throw. The cache then deletes that file and leaves the report unloaded. A
// valid template loads, keeps its file, and the report records its path.
TEST_F(TemplateCacheIntoReport, ATemplateThatFailsToLoadThrowsSoTheCacheDropsItsDownloadedCopy)
{
    write(QStringLiteral("rel/ruim.fr3"), "isto não é um modelo");
    write(QStringLiteral("rel/bom.fr3"), builtInTemplateBytes(BuiltInTemplate::VolumeLabel));
    Report report;
    zk::ITemplateTarget& target = report;
    EXPECT_ANY_THROW(target.loadFromFile(path(QStringLiteral("rel/ruim.fr3"))));

    zk::CacheArquivos cache([] { return false; });
    cache.CarregarRelatorio(path(QStringLiteral("rel/ruim.fr3")), &report);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("rel/ruim.fr3"))));
    EXPECT_FALSE(report.isLoaded());

    cache.CarregarRelatorio(path(QStringLiteral("rel/bom.fr3")), &report);
    EXPECT_TRUE(report.isLoaded());
    EXPECT_EQ(report.fileName(), path(QStringLiteral("rel/bom.fr3")));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("rel/bom.fr3"))));
}

} // namespace

/*
 * Checks the four fixed text forms DateFmt writes and its two parsers. parseRegional takes
 * day-first slashed text and bare times, which land on 30/12/1899. parseLenient also takes ISO
 * text, dashed day-first text and zone suffixes. Both return nullopt on an impossible date or
 * time.
 */
#include "core/base/datefmt.h"

#include <gtest/gtest.h>

namespace {

using zk::DateFmt;

TEST(DateFmtTest, TheFourWrittenForms)
{
    // The 500 ms are dropped by every written form, since each stops at seconds.
    const QDateTime t(QDate(2024, 3, 5), QTime(7, 8, 9, 500));
    EXPECT_EQ(DateFmt::servico(t), "05-03-2024 07:08:09");
    EXPECT_EQ(DateFmt::sql(t), "2024-03-05 07:08:09");
    EXPECT_EQ(DateFmt::sqlDia(t.date()), "2024-03-05");
    EXPECT_EQ(DateFmt::tela(t), "05/03/2024 07:08:09");
}

TEST(DateFmtTest, Parsing)
{
    const QDateTime full(QDate(2024, 3, 5), QTime(7, 8, 9));
    const QDateTime day(QDate(2024, 3, 5), QTime(0, 0));
    const struct
    {
        const char* text;
        bool regional;
        // nullopt means the text must be rejected; a value also fixes the exact moment parsed,
        // with missing seconds or a missing time read as zero.
        std::optional<QDateTime> expected;
    } cases[] = {
        {"05/03/2024 07:08:09", true, full},
        {"5/3/2024 07:08:09", true, full},
        {"05/03/2024", true, day},
        {"05/03/24", true, day},
        {"05/03/2024 07:08", true, QDateTime(QDate(2024, 3, 5), QTime(7, 8))},
        {"10:30", true, QDateTime(QDate(1899, 12, 30), QTime(10, 30))},
        {"2024-03-05 07:08:09", true, std::nullopt},
        {"31/02/2024", true, std::nullopt},
        {"05/03/2024 25:00", true, std::nullopt},
        {"12345678", true, std::nullopt},
        {"", true, std::nullopt},
        {"2024-03-05 07:08:09", false, full},
        {"2024-03-05T07:08:09", false, full},
        {"2024-03-05T07:08:09.123", false, QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 123))},
        {"2024-03-05", false, day},
        {"05-03-2024 07:08:09", false, full},
        {"05/03/2024 07:08:09", false, full},
        {"2024-13-05", false, std::nullopt},
        {"ontem", false, std::nullopt},
        {"24:00", true, std::nullopt},
        {"2024-03-05T25:00:00", false, std::nullopt},
        {"2024-03-05T25:00:00Z", false, std::nullopt},
        {"31-02-2024 07:08:09", false, std::nullopt},
        {"05-03-2024 07:61", false, std::nullopt},
    };
    for (const auto& c : cases) {
        // Presence is compared first, so a wrong accept or reject is reported without
        // dereferencing an empty result.
        const auto got = c.regional ? DateFmt::parseRegional(c.text) : DateFmt::parseLenient(c.text);
        EXPECT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (got && c.expected) {
            EXPECT_EQ(*got, *c.expected) << c.text;
        }
    }
    const auto utc = DateFmt::parseLenient("2024-03-05T10:00:00Z");
    ASSERT_TRUE(utc);
    EXPECT_EQ(utc->toUTC(), QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC));
    // -03:00 is three hours behind UTC, so 10:00 local becomes 13:00 UTC, and the .5 fraction
    // becomes 500 ms.
    const auto offset = DateFmt::parseLenient("2024-03-05T10:00:00.5-03:00");
    ASSERT_TRUE(offset);
    EXPECT_EQ(offset->toUTC(), QDateTime(QDate(2024, 3, 5), QTime(13, 0, 0, 500), Qt::UTC));
}

} // namespace

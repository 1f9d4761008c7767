// The purchase search's date fields take typed dates in the Brazilian order;
// what makes no date is refused where it is typed and the field keeps a
// valid date.
#include "core/base/clock.h"
#include "labels/campodata.h"
#include "support/event_wait.h"
#include "support/named_rows.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace zk::test {
namespace {

struct DataDigitada
{
    std::string name;
    const char* digitado;
    QDate esperada;
};

class CampoDataDigitado : public ::testing::TestWithParam<DataDigitada>
{
};

// The user clicks into the day of 13/12/2026, types and presses Enter.
TEST_P(CampoDataDigitado, ClickTypeAndEnter)
{
    const DataDigitada& c = GetParam();
    labels::CampoData campo(QDate(2026, 12, 13));
    campo.resize(160, 34);
    campo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&campo, kEventWaitMs));
    QLineEdit* texto = campo.findChild<QLineEdit*>();
    ASSERT_NE(texto, nullptr);
    QTest::mouseClick(texto, Qt::LeftButton, {}, QPoint(4, texto->height() / 2));
    QTest::keyClicks(&campo, QString::fromUtf8(c.digitado));
    QTest::keyClick(&campo, Qt::Key_Return);
    EXPECT_EQ(campo.date().toString(QStringLiteral("dd/MM/yyyy")).toStdString(),
              c.esperada.toString(QStringLiteral("dd/MM/yyyy")).toStdString());
    EXPECT_EQ(texto->text(), c.esperada.toString(QStringLiteral("dd/MM/yyyy")));
}

INSTANTIATE_TEST_SUITE_P(
    Compras, CampoDataDigitado,
    ::testing::Values(DataDigitada{"DayOnly", "01", QDate(2026, 12, 1)},
                      DataDigitada{"WholeDateWithSlashes", "05/03/2025", QDate(2025, 3, 5)},
                      DataDigitada{"WholeDateDigitsOnly", "05032025", QDate(2025, 3, 5)},
                      // a "/" after a section that could still take a digit
                      // moves on from it; only the one right after a full
                      // section belongs to that section's step
                      DataDigitada{"OneDigitDayAndMonthWithSlashes", "1/2/2025", QDate(2025, 2, 1)},
                      DataDigitada{"OneDigitMonthAfterAFullDay", "05/1/2025", QDate(2025, 1, 5)},
                      DataDigitada{"ThirtyFirstOfFebruary", "31/02", QDate(2026, 12, 31)},
                      DataDigitada{"ZeroDayAndMonth", "00/00", QDate(2026, 12, 13)},
                      // the "1" makes January, the "3" is refused
                      DataDigitada{"MonthThirteen", "01/13", QDate(2026, 1, 1)},
                      DataDigitada{"Letters", "ab/cd", QDate(2026, 12, 13)}),
    RowName{});

} // namespace
} // namespace zk::test

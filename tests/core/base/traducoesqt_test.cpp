// After the program loads Qt's Brazilian texts, what the toolkit writes by
// the default locale (month and day names, a date's order, the decimal
// comma) is Brazilian too, whatever the machine's language.
#include "core/base/traducoesqt.h"
#include "support/named_rows.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QTranslator>
#include <gtest/gtest.h>

namespace zk::test {
namespace {

struct CasoLocal
{
    const char* name;
    QString (*escrever)(const QLocale& local);
    const char* esperado;
};

void PrintTo(const CasoLocal& c, std::ostream* os)
{
    *os << c.name;
}

const CasoLocal kLocais[] = {
    {"LocaleName", [](const QLocale& l) { return l.name(); }, "pt_BR"},
    {"MonthName", [](const QLocale& l) { return l.monthName(5); }, "maio"},
    {"DayName", [](const QLocale& l) { return l.dayName(1); }, "segunda-feira"},
    {"ShortDateOrder", [](const QLocale& l) { return l.toString(QDate(2024, 5, 17), QLocale::ShortFormat); },
     "17/05/2024"},
    {"DecimalComma", [](const QLocale& l) { return l.toString(1.5, 'f', 1); }, "1,5"},
};

class LocalPadrao : public ::testing::TestWithParam<CasoLocal>
{
protected:
    void SetUp() override
    {
        // The machine's language, whatever it is, stands for "not Brazilian".
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::system());
        // The other tests of this program run without the catalogue.
        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
};

TEST_P(LocalPadrao, IsBrazilianOnceTheTranslationsAreLoaded)
{
    CarregarTraducoesQt(*QCoreApplication::instance());
    EXPECT_EQ(GetParam().escrever(QLocale()), QString::fromUtf8(GetParam().esperado));
}

INSTANTIATE_TEST_SUITE_P(TraducoesQt, LocalPadrao, ::testing::ValuesIn(kLocais), RowName{});

} // namespace
} // namespace zk::test

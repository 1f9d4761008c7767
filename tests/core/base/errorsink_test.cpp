// Recording the exception being handled: what reaches the error sink for
// each kind of thrown value.
#include "core/base/errorsink.h"
#include "support/named_rows.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace zk::test {
namespace {

struct SemBase
{
};

struct ThrownCase
{
    std::string name;
    std::function<void()> lancar;
    QString mensagem, classe;
};

void PrintTo(const ThrownCase& c, std::ostream* os)
{
    *os << c.name;
}

const ThrownCase kThrown[] = {
    {"StandardException", [] { throw std::runtime_error("disco cheio"); }, "disco cheio",
     "std::runtime_error"},
    {"DerivedStandardException", [] { throw std::out_of_range("fora"); }, "fora", "std::out_of_range"},
    {"ClassOutsideTheStandardHierarchy", [] { throw SemBase{}; }, "Unknown exception",
     "zk::test::(anonymous namespace)::SemBase"},
    {"PlainInteger", [] { throw 7; }, "Unknown exception", "int"},
};

class CurrentException : public ::testing::TestWithParam<ThrownCase>
{
protected:
    void TearDown() override { setErrorSink({}); }
};

TEST_P(CurrentException, IsRecordedWithItsMessageReadableTypeAndLabel)
{
    QString mensagem, classe, rotulo;
    setErrorSink([&](const QString& m, const QString& c, const QString& l) {
        mensagem = m;
        classe = c;
        rotulo = l;
    });
    try {
        GetParam().lancar();
    } catch (...) {
        RegistrarExcecaoAtual(QStringLiteral("Rotina\\passo"));
    }
    EXPECT_EQ(mensagem, GetParam().mensagem);
    EXPECT_EQ(classe, GetParam().classe);
    EXPECT_EQ(rotulo, "Rotina\\passo");
}

INSTANTIATE_TEST_SUITE_P(Thrown, CurrentException, ::testing::ValuesIn(kThrown), RowName{});

} // namespace
} // namespace zk::test

// The print notices: a subscription, however it ends, never calls its
// listener again, and the subscription that takes its place keeps being
// called.
#include "autoprint/avisosimpressao.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <vector>

namespace zk::test {
namespace {

using autoprint::AvisosImpressao;

// What each listener was told, by listener.
struct OuvidosAvisos
{
    std::vector<qint64> primeiro, segundo;
};

struct FimInscricaoCase
{
    const char* name;
    // Ends the first subscription; the second, when given, may take its
    // place (it must then stay subscribed).
    void (*encerrar)(std::optional<AvisosImpressao::Inscricao>& primeira,
                     std::optional<AvisosImpressao::Inscricao>& segunda);
    bool segundoContinua; // the second listener is still called afterwards
};
void PrintTo(const FimInscricaoCase& c, std::ostream* os)
{
    *os << c.name;
}

class FimInscricaoTable : public ::testing::TestWithParam<FimInscricaoCase>
{
};

TEST_P(FimInscricaoTable, AnEndedSubscriptionIsNeverCalledAgain)
{
    const FimInscricaoCase& c = GetParam();
    AvisosImpressao avisos;
    OuvidosAvisos ouvidos;
    std::optional<AvisosImpressao::Inscricao> primeira, segunda;
    primeira.emplace(avisos.inscrever([&ouvidos](qint64 idpk) { ouvidos.primeiro.push_back(idpk); }));
    segunda.emplace(avisos.inscrever([&ouvidos](qint64 idpk) { ouvidos.segundo.push_back(idpk); }));
    avisos.avisar(1);
    ASSERT_EQ(ouvidos.primeiro, std::vector<qint64>{1});

    c.encerrar(primeira, segunda);
    avisos.avisar(2);
    EXPECT_EQ(ouvidos.primeiro, std::vector<qint64>{1}) << "the ended listener was called";
    EXPECT_EQ(ouvidos.segundo, c.segundoContinua ? (std::vector<qint64>{1, 2}) : (std::vector<qint64>{1}));
}

const FimInscricaoCase kFimInscricaoCases[] = {
    {"Reset", [](auto& primeira, auto&) { primeira->reset(); }, true},
    {"Destroyed", [](auto& primeira, auto&) { primeira.reset(); }, true},
    {"AnEmptyOneAssignedOverIt", [](auto& primeira, auto&) { *primeira = AvisosImpressao::Inscricao(); },
     true},
    // A screen's subscription replaced by another: the old listener goes,
    // the one moved in stays.
    {"AnotherOneMovedOverIt", [](auto& primeira, auto& segunda) { *primeira = std::move(*segunda); }, true},
    {"MovedOutThenTheNewOwnerEnds",
     [](auto& primeira, auto&) {
         AvisosImpressao::Inscricao dono(std::move(*primeira));
         dono.reset();
     },
     true},
    {"BothEnded",
     [](auto& primeira, auto& segunda) {
         primeira.reset();
         segunda->reset();
     },
     false},
};
INSTANTIATE_TEST_SUITE_P(Avisos, FimInscricaoTable, ::testing::ValuesIn(kFimInscricaoCases), RowName{});

TEST(AvisosImpressaoTest, ASubscriptionMayOutliveItsNotices)
{
    std::vector<qint64> ouvidos;
    AvisosImpressao::Inscricao inscricao;
    {
        AvisosImpressao avisos;
        inscricao = avisos.inscrever([&ouvidos](qint64 idpk) { ouvidos.push_back(idpk); });
        avisos.avisar(7);
    }
    inscricao.reset();
    EXPECT_EQ(ouvidos, std::vector<qint64>{7});
}

} // namespace
} // namespace zk::test

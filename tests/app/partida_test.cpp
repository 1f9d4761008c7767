// The program's start on a data folder whose disk is full, as main runs it
// (app/partida.h): one box says so, naming the folder, and the start ends
// with its own exit code instead of an abort; the database keeps every row
// for the start after room is made.
#include "app/partida.h"
#include "app/programa.h"
#include "core/base/paths.h"
#include "core/session/memorysecretstore.h"
#include "core/store/datamodule.h"
#include "support/named_rows.h"
#include "support/small_disk.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

namespace zk::test {
namespace {

struct CasoPartidaDiscoCheio
{
    std::string name;
    bool bancoGuardado; // a database with rows from an earlier run
    qint64 livres;      // bytes left on the disk
};
void PrintTo(const CasoPartidaDiscoCheio& c, std::ostream* os)
{
    *os << c.name;
}

constexpr int kPaisesGuardados = 20;

class PartidaDiscoCheioTable : public ::testing::TestWithParam<CasoPartidaDiscoCheio>
{
protected:
    void SetUp() override
    {
        for (const QTemporaryDir* d : {&dados_, &config_, &execucao_})
            ASSERT_TRUE(d->isValid());
        disco_.emplace(dados_.path());
        if (!disco_->mounted())
            GTEST_SKIP() << "no disk of its own here: " << disco_->refusal().toStdString();
        qputenv("ZELKORIA_DATA_DIR", dados_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        qputenv("ZELKORIA_API_URL", "http://127.0.0.1:1");
        qputenv("ZELKORIA_UPDATE_URL", "http://127.0.0.1:1");
        Paths::setDataRoot(dados_.path() + QLatin1Char('/'));
    }
    void TearDown() override
    {
        disco_.reset();
        Paths::setDataRoot(QString());
        for (const char* nome :
             {"ZELKORIA_DATA_DIR", "XDG_CONFIG_HOME", "ZELKORIA_API_URL", "ZELKORIA_UPDATE_URL"})
            qunsetenv(nome);
    }

    int paises()
    {
        TDm dm;
        return dm.Conexao().scalar(QStringLiteral("select count(*) from pais")).toInt();
    }

    QTemporaryDir dados_, config_, execucao_;
    std::optional<SmallDisk> disco_;
};

TEST_P(PartidaDiscoCheioTable, SaysTheDiskIsFullNamingTheFolderAndEndsWithoutAbort)
{
    const CasoPartidaDiscoCheio& c = GetParam();
    if (c.bancoGuardado) {
        TDm dm;
        for (int i = 1; i <= kPaisesGuardados; ++i)
            dm.Conexao().execute(
                QStringLiteral("insert into pais (pai_idpk, pai_descricao) values (:i, 'P')"),
                {{QStringLiteral(":i"), i}});
    }
    ASSERT_TRUE(disco_->fillLeaving(c.livres));

    QStringList caixas;
    OpcoesBloco opcoes;
    opcoes.caminhoPrograma = execucao_.path() + QStringLiteral("/ZelkoriaImpressao");
    opcoes.pastaExecucao = execucao_.path();
    const int saida =
        ExecutarPrograma([] { return std::make_unique<Programa>(std::make_unique<MemorySecretStore>()); },
                         [&caixas](const QString& titulo, const QString& texto) {
                             caixas << titulo + QLatin1Char('|') + texto;
                         },
                         opcoes);

    EXPECT_EQ(saida, kSaidaDiscoCheio);
    const QString pasta = QDir::toNativeSeparators(dados_.path() + QStringLiteral("/DatabaseEtiquetas"));
    ASSERT_EQ(caixas.size(), 1);
    EXPECT_TRUE(caixas[0].startsWith(QStringLiteral("Erro|"))) << caixas[0].toStdString();
    EXPECT_TRUE(caixas[0].contains(QStringLiteral("disco onde fica a pasta de dados do programa está cheio")))
        << caixas[0].toStdString();
    EXPECT_TRUE(caixas[0].contains(pasta)) << caixas[0].toStdString();

    ASSERT_TRUE(disco_->makeRoom());
    EXPECT_EQ(paises(), c.bancoGuardado ? kPaisesGuardados : 0);
}

const CasoPartidaDiscoCheio kPartidasDiscoCheio[] = {
    {"FirstStartZeroBytesFree", false, 0},
    {"FirstStartAFewKilobytesFree", false, 8 * 1024},
    {"StoredDatabaseZeroBytesFree", true, 0},
    {"StoredDatabaseAFewKilobytesFree", true, 8 * 1024},
};
INSTANTIATE_TEST_SUITE_P(Programa, PartidaDiscoCheioTable, ::testing::ValuesIn(kPartidasDiscoCheio),
                         RowName{});

} // namespace
} // namespace zk::test

// The charge PDFs of an invoice on the private print system: a hostile
// charge leaves nothing of itself on the printer, says why in its toast and
// holds the executor no longer than its bounds; the charges of one invoice
// together end at their own bound, which fails the row. The next document
// prints either way.
#include "autoprint/executorimpressao.h"
#include "fatura_fixture.h"
#include "pdf_fixture.h"
#include "report_test_support.h"
#include "support/event_wait.h"
#include "support/named_rows.h"

#include <QStringList>
#include <chrono>
#include <cstring>
#include <optional>

namespace zk::test {
namespace {

using autoprint::ExecutorImpressao;
using autoprint::ImpressaoDocumento;
using autoprint::LimitesFatura;
using autoprint::ResultadoImpressao;
using autoprint::TModeloImpressao;
using DesfechoFatura = ResultadoImpressao::Desfecho;

// An invoice and a sale queued behind it, both printed on "ZK_PDF".
class CobrancasTest : public FaturaImpressoraTest
{
protected:
    void SetUp() override
    {
        FaturaImpressoraTest::SetUp();
        imprimirVendasTambem();
        nota = addNota(QStringLiteral("1201"), QStringLiteral("1"), url("nfe-1201.xml"));
        proxima =
            addFila(QStringLiteral("venda"), QStringLiteral("1001"), QString::fromStdString(venda().dump()));
    }

    // Prints the invoice under the limits, then the sale; the invoice's outcome.
    ResultadoImpressao imprimirNotaEVenda(const LimitesFatura& limites)
    {
        ExecutorImpressao executor(ambiente());
        executor.executar([limites](ImpressaoDocumento& e) { e.definirLimitesFatura(limites); }).get();
        const ResultadoImpressao r = executor.ImprimirDocumento(pedido(nota, TModeloImpressao::miNfeRetrato));
        EXPECT_EQ(executor.ImprimirDocumento(pedido(proxima, TModeloImpressao::miVenda)).desfecho,
                  DesfechoFatura::Impresso);
        return r;
    }

    // The DANFE and the sale are the only jobs the print system ever took.
    void esperarSoANotaEAVenda()
    {
        ASSERT_TRUE(cups->aguardarTrabalhos(2));
        QStringList titulos;
        for (const QString& job : cups->trabalhos())
            titulos << cups->titulo(job);
        EXPECT_EQ(titulos.join(QStringLiteral(" | ")).toStdString(), "nota fiscal 1201 | venda 1001");
        EXPECT_EQ(cups->trabalhosAceitos(), 2);
    }

    qint64 nota = 0;
    qint64 proxima = 0;
};

struct CobrancaHostilCase
{
    const char* name;
    QByteArray (*pdf)();
    LimitesFatura (*limites)();
    const char* motivo;          // in its toast
    bool retidaAoInchar = false; // its rendering process stopped as its page swells
};

void PrintTo(const CobrancaHostilCase& c, std::ostream* os)
{
    *os << c.name << " (expects \"" << c.motivo << "\")";
}

class CobrancaHostilTest : public CobrancasTest, public ::testing::WithParamInterface<CobrancaHostilCase>
{
};

TEST_P(CobrancaHostilTest, LeavesNothingOfItselfOnThePrinterAndItsToastSaysWhy)
{
    ASSERT_TRUE(cups);
    cloud.putFile("hostil.pdf", GetParam().pdf().toStdString());
    addBoleto(1, QStringLiteral("1"), url("hostil.pdf"));

    std::optional<SwellingRendererStopper> retencao;
    if (GetParam().retidaAoInchar)
        retencao.emplace();
    const ResultadoImpressao r = imprimirNotaEVenda(GetParam().limites());
    // One charge that cannot print is only a toast: the invoice printed.
    EXPECT_EQ(r.desfecho, DesfechoFatura::Impresso) << r.mensagem.toStdString();
    EXPECT_EQ(filaValor(nota, "imp_status").toInt(), 3);
    const QStringList toasts = avisos();
    ASSERT_EQ(toasts.size(), 1) << toasts.join(" | ").toStdString();
    EXPECT_TRUE(toasts[0].contains(QStringLiteral("hostil.pdf"))) << toasts[0].toStdString();
    EXPECT_TRUE(toasts[0].contains(QString::fromUtf8(GetParam().motivo))) << toasts[0].toStdString();
    esperarSoANotaEAVenda();
}

const CobrancaHostilCase kCobrancasHostis[] = {
    // Five plain pages go to the printer before page 6 stalls. Its reader
    // is stopped as the page swells, and the cap is out of its way: only
    // the bound can end it, on any machine.
    {"StallsOnPageSix", [] { return squarePagesPdf(6, 300, {6}); },
     [] {
         LimitesFatura limites;
         limites.arquivo.bound = std::chrono::seconds(5);
         limites.arquivo.maxRendererBytes = kRendererCapOutOfTheWay;
         return limites;
     },
     "5 s e foi abandonada", true},
    // A page whose form draws itself swells its reader until the cap stops
    // it; the bound is out of its way, however slowly the page swells.
    {"DrawsItselfUntilTheMemoryCap", [] { return squarePagesPdf(2, 300, {2}); },
     [] {
         LimitesFatura limites;
         limites.arquivo.bound = kEventWait;
         limites.arquivo.maxRendererBytes = 64 << 20;
         return limites;
     },
     "a página 2 pede mais memória que o limite de 64 MB"},
};
INSTANTIATE_TEST_SUITE_P(Fatura, CobrancaHostilTest, ::testing::ValuesIn(kCobrancasHostis), RowName{});

TEST_F(CobrancasTest, TenLoopingChargesEndAtTheInvoicesBoundWhichFailsTheRow)
{
    ASSERT_TRUE(cups);
    for (int i = 1; i <= 10; ++i) {
        const std::string nome = "laco-" + std::to_string(i) + ".pdf";
        cloud.putFile(nome, pageTreeListingItself().toStdString());
        addBoleto(i, QStringLiteral("1"), url(nome.c_str()));
    }
    LimitesFatura limites;
    limites.arquivo.bound = std::chrono::seconds(2);
    limites.total = std::chrono::seconds(5);

    const ResultadoImpressao r = imprimirNotaEVenda(limites);
    EXPECT_EQ(r.desfecho, DesfechoFatura::Falhou);
    EXPECT_EQ(filaValor(nota, "imp_status").toInt(), 2);
    const QString erro = filaValor(nota, "imp_erro").toString();
    EXPECT_TRUE(erro.startsWith(QStringLiteral("As cobranças da nota fiscal passaram de 5 s;")))
        << erro.toStdString();
    // Each file abandoned at its own bound before then has its toast: two
    // bounds of 2 s fit in 5 s, never more.
    EXPECT_LE(avisos().size(), 2) << avisos().join(" | ").toStdString();
    esperarSoANotaEAVenda();
}

// Six charges printed on a clock that moves one second at each reading, so
// that the invoice's bound of 300 s ends inside the long charge whatever the
// machine's speed: a file of one plain page takes about a dozen readings,
// the long one's 400 pages at least two each. Its own bound is an hour, so
// only the invoice's bound cuts it. The row's message counts every file that
// did not print, those refused before the cut too.
struct CobrancasCortadasCase
{
    const char* name;
    const char* cobrancas; // in order: 'p' a plain page, 'x' not a PDF, 'L' the long one
    const char* naoImpressos;
};

void PrintTo(const CobrancasCortadasCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.cobrancas << ")";
}

class CobrancasCortadasTable : public CobrancasTest,
                               public ::testing::WithParamInterface<CobrancasCortadasCase>
{
};

TEST_P(CobrancasCortadasTable, TheRowCountsTheFilesThatDidNotPrint)
{
    ASSERT_TRUE(cups);
    const CobrancasCortadasCase& c = GetParam();
    QStringList impressos;
    bool cortada = false;
    for (int i = 0; c.cobrancas[i]; ++i) {
        const char tipo = c.cobrancas[i];
        const std::string nome = "cobranca-" + std::to_string(i + 1) + ".pdf";
        cloud.putFile(nome, tipo == 'p'   ? squarePagesPdf(1, 10).toStdString()
                            : tipo == 'L' ? squarePagesPdf(400, 10).toStdString()
                                          : std::string("<html>nao sou um pdf</html>"));
        addBoleto(i + 1, QStringLiteral("1"), url(nome.c_str()));
        cortada = cortada || tipo == 'L';
        if (tipo == 'p' && !cortada)
            impressos << QString::fromStdString(nome);
    }
    TestSteadyClock relogio;
    LimitesFatura limites;
    limites.arquivo.clock = relogio.ticking(std::chrono::seconds(1));
    limites.arquivo.bound = std::chrono::hours(1);
    limites.arquivo.maxPages = 500;
    limites.total = std::chrono::seconds(300);

    const ResultadoImpressao r = imprimirNotaEVenda(limites);
    EXPECT_EQ(r.desfecho, DesfechoFatura::Falhou);
    const QString erro = filaValor(nota, "imp_erro").toString();
    EXPECT_TRUE(erro.startsWith(QStringLiteral("As cobranças da nota fiscal passaram de 300 s; %1 de %2 PDFs "
                                               "não foram impressos")
                                    .arg(QString::fromUtf8(c.naoImpressos))
                                    .arg(std::strlen(c.cobrancas))))
        << erro.toStdString();
    const auto longa = std::strchr(c.cobrancas, 'L') - c.cobrancas + 1;
    EXPECT_TRUE(erro.endsWith(QStringLiteral("(o tempo acabou em \"cobranca-%1.pdf\").").arg(longa)))
        << erro.toStdString();

    const QStringList esperados = QStringList{QStringLiteral("nota fiscal 1201")} + impressos +
                                  QStringList{QStringLiteral("venda 1001")};
    ASSERT_TRUE(cups->aguardarTrabalhos(esperados.size()));
    QStringList titulos;
    for (const QString& job : cups->trabalhos())
        titulos << cups->titulo(job);
    EXPECT_EQ(titulos.join(QStringLiteral(" | ")), esperados.join(QStringLiteral(" | ")));
    EXPECT_EQ(cups->trabalhosAceitos(), esperados.size());
}

const CobrancasCortadasCase kCobrancasCortadas[] = {
    {"NonePrinted", "xxLppp", "6"},
    {"SomePrinted", "pxLppp", "5"},
    {"TheLastOneCut", "pppppL", "1"},
};
INSTANTIATE_TEST_SUITE_P(Fatura, CobrancasCortadasTable, ::testing::ValuesIn(kCobrancasCortadas), RowName{});

} // namespace
} // namespace zk::test

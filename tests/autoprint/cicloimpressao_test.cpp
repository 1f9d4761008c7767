/*
 * Tests how the print cycle picks rows from the print queue table for automatic printing. It
 * checks which kind texts map to which print model, and which rows of the open company after the
 * last-print mark are handed on and in what order. It also checks how cancelled, deleted and
 * already-printed rows are handled, and that the cycle does nothing while the document search is
 * off. Each test inserts rows straight into fila_impressao, runs the cycle on the fixture's
 * runtime and compares the ids it returns. The cycle, its executor and its state adapter are
 * rebuilt for every test.
 */
#include "autoprint/cicloimpressao.h"
#include "autoprint/temporizadorimpressao.h"
#include "autoprint_fixture.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "support/named_rows.h"

namespace zk::test {
namespace {

using autoprint::CicloImpressao;
using autoprint::ExecutorImpressao;
using autoprint::TModeloImpressao;

// Builds a print cycle over the fixture's runtime with company 10 open and the last-print mark at
// 08:00, so only rows changed after 08:00 qualify.
class CicloTest : public AutoprintFixture
{
protected:
    void SetUp() override
    {
        AutoprintFixture::SetUp();
        runtime->Sessao().ConfiguracaoEmpresa().PreencheDadosEmpresaAberta(QStringLiteral("10"), true);
        settings({});
        // The executor takes the connection, parameters and cache of the session just opened, so
        // it must be built after the company is opened.
        executor = std::make_unique<ExecutorImpressao>(autoprint::AmbienteImpressao{
            runtime->Dm().Conexao(), runtime->Sessao().Parametros(), runtime->Sessao().Cache()});
        estado = std::make_unique<autoprint::EstadoDoModulo>(modulo());
        ciclo = std::make_unique<CicloImpressao>(runtime->Sincronizador(), runtime->Sessao(),
                                                 runtime->Dm().Conexao(), *executor, *estado);
        // Every test's row times are placed around this mark: a row at 07:59:59 falls before it,
        // and rows from 08:10 on fall after it.
        modulo().setUltimaImpressao(QDateTime(QDate(2026, 1, 4), QTime(8, 0, 0)));
    }
    // The three are released in the reverse of their construction, and before the base TearDown,
    // because they were built from the runtime's objects.
    void TearDown() override
    {
        ciclo.reset();
        estado.reset();
        executor.reset();
        AutoprintFixture::TearDown();
    }
    // Inserts one queue row whose doc_numero equals its kind, so rows of the same kind share a
    // document number. Defaults: status "Aberta", company 10, imp_status 1. Returns the highest
    // idpk, which is the row just inserted as long as ids only grow.
    qint64 fila(const QString& tipo, const QString& quando, const QString& status = QStringLiteral("Aberta"),
                qint64 empresa = 10, int impStatus = 1)
    {
        runtime->Dm().Conexao().execute(
            QStringLiteral(
                "insert into fila_impressao (empresa_idpk, imp_status, doc_tipo, doc_status, doc_dados, "
                "doc_ultima_alteracao, doc_numero) values (:e, :i, :t, :s, '{}', :u, :n)"),
            {{":e", empresa}, {":i", impStatus}, {":t", tipo}, {":s", status}, {":u", quando}, {":n", tipo}});
        return runtime->Dm()
            .Conexao()
            .scalar(QStringLiteral("select max(idpk) from fila_impressao"))
            .toLongLong();
    }
    // Runs one queue check and returns the selected row ids in the order the cycle returned them.
    std::vector<qint64> tratadas()
    {
        std::vector<qint64> out;
        for (const auto& l : ciclo->VerificarFilaImpressaoAutomatica())
            out.push_back(l.idpk);
        return out;
    }

    std::unique_ptr<ExecutorImpressao> executor;
    std::unique_ptr<autoprint::EstadoDoModulo> estado;
    std::unique_ptr<CicloImpressao> ciclo;
};

// One row of the kind-to-model table. name only labels the generated test.
struct TipoCase
{
    std::string name;
    QString tipo;
    QString modeloNf; // nota_fiscal.modelo_impressao_padrao
    TModeloImpressao esperado;
};
void PrintTo(const TipoCase& c, std::ostream* os)
{
    *os << c.name;
}

class TipoTable : public ::testing::TestWithParam<TipoCase>
{
};

// modeloNf "0" stands for the portrait invoice model and any other value for the volume label.
// Only the "nota fiscal" kind returns whichever of the two is passed in.
TEST_P(TipoTable, AKindPrintsByItsExactText)
{
    const auto nf = GetParam().modeloNf == QLatin1String("0") ? TModeloImpressao::miNfeRetrato
                                                              : TModeloImpressao::miNfeEtiquetaVolume;
    EXPECT_EQ(CicloImpressao::modeloDoTipoDocumento(GetParam().tipo, nf), GetParam().esperado);
}

// Matching is on the exact text: "orcamento" without the accent and "VENDA" in capitals both give
// miNenhum.
const TipoCase kTipos[] = {
    {"venda", QStringLiteral("venda"), "0", TModeloImpressao::miVenda},
    {"pedido", QStringLiteral("pedido"), "0", TModeloImpressao::miPedido},
    {"orcamento_accented", QStringLiteral("orçamento"), "0", TModeloImpressao::miOrcamento},
    {"orcamento_plain_never", QStringLiteral("orcamento"), "0", TModeloImpressao::miNenhum},
    {"bonificacao_accented", QStringLiteral("bonificação"), "0", TModeloImpressao::miBonificacao},
    {"invoice_danfe", QStringLiteral("nota fiscal"), "0", TModeloImpressao::miNfeRetrato},
    {"invoice_volume", QStringLiteral("nota fiscal"), "1", TModeloImpressao::miNfeEtiquetaVolume},
    {"upper_case_never", QStringLiteral("VENDA"), "0", TModeloImpressao::miNenhum},
};
INSTANTIATE_TEST_SUITE_P(Fila, TipoTable, ::testing::ValuesIn(kTipos), RowName{});

// Of the six rows, three are never selected: the one before the mark, the one from company 20 and
// the one with imp_status 3. The "orcamento" row is selected but counted as ignored, so pedido
// (08:10) comes out before venda (08:30).
TEST_F(CicloTest, PendingRowsOfTheOpenCompanyAfterTheMarkPrintOldestFirst)
{
    const qint64 antes = fila(QStringLiteral("venda"), QStringLiteral("2026-01-04 07:59:59"));
    const qint64 segunda = fila(QStringLiteral("venda"), QStringLiteral("2026-01-04 08:30:00"));
    const qint64 primeira = fila(QStringLiteral("pedido"), QStringLiteral("2026-01-04 08:10:00"));
    fila(QStringLiteral("venda"), QStringLiteral("2026-01-04 08:20:00"), QStringLiteral("Aberta"), 20);
    fila(QStringLiteral("venda"), QStringLiteral("2026-01-04 08:25:00"), QStringLiteral("Aberta"), 10, 3);
    const qint64 ignorada = fila(QStringLiteral("orcamento"), QStringLiteral("2026-01-04 08:40:00"));
    EXPECT_EQ(tratadas(), (std::vector<qint64>{primeira, segunda}));
    EXPECT_EQ(ciclo->linhasIgnoradas(), 1);
    (void)antes;
    (void)ignorada;
    // The mark moved to the newest row selected, before printing.
    EXPECT_EQ(modulo().UltimaImpressao(), QDateTime(QDate(2026, 1, 4), QTime(8, 40, 0)));
    EXPECT_TRUE(tratadas().empty());
    EXPECT_FALSE(screens->callsOf(QStringLiteral("AtualizarStatusImpressaoAutomatica")).empty());
    const auto refresh = screens->callsOf(QStringLiteral("AtualizarTelaAtiva"));
    ASSERT_FALSE(refresh.empty());
    EXPECT_EQ(refresh.front().args.value(0), QStringLiteral("ROUTE/IMPRESSAOAUTOMATICADOCUMENTOS"));
}

// With the setting "N", the three exact statuses are left out but "CANCELADA" in capitals is still
// printed. The status check is case-sensitive.
TEST_F(CicloTest, CancelledAndDeletedDocumentsStayOutOnlyWhenTheSettingSaysN)
{
    fila(QStringLiteral("venda"), QStringLiteral("2026-01-04 08:10:00"), QStringLiteral("Cancelada"));
    fila(QStringLiteral("venda"), QStringLiteral("2026-01-04 08:11:00"), QStringLiteral("Cancelado"));
    fila(QStringLiteral("venda"), QStringLiteral("2026-01-04 08:12:00"), QStringLiteral("excluido"));
    const qint64 maiuscula =
        fila(QStringLiteral("venda"), QStringLiteral("2026-01-04 08:13:00"), QStringLiteral("CANCELADA"));
    settings({{"impressao_automatica.imprimir_documentos_cancelados_excluidos", "N"}});
    EXPECT_EQ(tratadas(), (std::vector<qint64>{maiuscula}));

    // The first check moved the mark past these rows, so it is set back to 08:00 before the check
    // runs with "S".
    modulo().setUltimaImpressao(QDateTime(QDate(2026, 1, 4), QTime(8, 0, 0)));
    settings({{"impressao_automatica.imprimir_documentos_cancelados_excluidos", "S"}});
    EXPECT_EQ(tratadas().size(), 4u);
}

// v1 and v2 share document number "venda" and both print. The third row was changed at 08:09 but
// printed at 08:12, so it stays out until a newer change arrives.
TEST_F(CicloTest, TwoVersionsOfOneDocumentBothPrintAndAReprintedRowWaitsForANewVersion)
{
    const qint64 v1 = fila(QStringLiteral("venda"), QStringLiteral("2026-01-04 08:10:00"));
    const qint64 v2 = fila(QStringLiteral("venda"), QStringLiteral("2026-01-04 08:11:00"));
    const qint64 impressa = fila(QStringLiteral("venda"), QStringLiteral("2026-01-04 08:09:00"));
    runtime->Dm().Conexao().execute(
        QStringLiteral("update fila_impressao set imp_data_hora = '2026-01-04 08:12:00' where idpk = :i"),
        {{":i", impressa}});
    EXPECT_EQ(tratadas(), (std::vector<qint64>{v1, v2}));
}

// With the document search off, executar reports that it did not run.
TEST_F(CicloTest, OffSearchRunsNothing)
{
    modulo().AtivarDesativarBuscaDocumentos(false);
    const auto r = ciclo->executar();
    EXPECT_FALSE(r.executado);
}

} // namespace
} // namespace zk::test

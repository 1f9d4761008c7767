// The documents list read page by page by key: the same rows, in the same
// order, as reading the pages by offset, with change times that tie, that
// are missing (null) or empty, and with rows that change between two reads.
#include "autoprint/listadocumentos.h"
#include "core/store/query.h"
#include "documentos_fixture.h"
#include "support/named_rows.h"

#include <QSet>
#include <optional>

namespace zk::test {
namespace {

using autoprint::FiltrosLista;
using autoprint::ListaDocumentos;

class PaginasChaveTest : public AutoprintDbTest
{
public:
    void SetUp() override
    {
        AutoprintDbTest::SetUp();
        // Five change times shared by many rows, every third row without
        // one, one with an empty text, and another company's rows between.
        for (int i = 0; i < 137; ++i) {
            const QVariant alteracao =
                i % 3 == 0 ? QVariant() : QVariant(QStringLiteral("2024-05-10 10:0%1:00").arg(i % 5));
            adicionar(i % 4 == 0 ? QStringLiteral("pedido") : QStringLiteral("venda"), alteracao,
                      i % 2 == 0 ? 1 : 3, i % 7 == 0 ? QStringLiteral("Ana Lima") : QStringLiteral("Bruno"));
            if (i % 10 == 0)
                adicionar(QStringLiteral("venda"), alteracao, 1, QStringLiteral("Ana"), kOutra);
        }
        adicionar(QStringLiteral("venda"), QStringLiteral(""), 1, QStringLiteral("Ana"));
        lista.emplace(*db, [] { return kEmpresa; });
    }
    qint64 adicionar(const QString& tipo, const QVariant& alteracao, int status, const QString& cliente,
                     qint64 empresa = kEmpresa)
    {
        exec(QStringLiteral("insert into fila_impressao (empresa_idpk, imp_status, doc_tipo, doc_numero, "
                            "doc_cliente, doc_ultima_alteracao) values (:e, :s, :t, '1', :c, :u)"),
             {{":e", empresa}, {":s", status}, {":t", tipo}, {":c", cliente}, {":u", alteracao}});
        return scalar(QStringLiteral("select max(idpk) from fila_impressao")).toLongLong();
    }
    // The rows as pages read by offset would give them, in one snapshot.
    std::vector<qint64> porOffset(const QString& filtro)
    {
        std::vector<qint64> ids;
        for (int offset = 0;; offset += ListaDocumentos::kLimite) {
            Query q(*db, QStringLiteral("select idpk from fila_impressao where empresa_idpk = 10 ") + filtro +
                             QStringLiteral(" order by doc_ultima_alteracao desc, idpk desc "
                                            "limit :l offset :o"));
            q.setParams({{":l", ListaDocumentos::kLimite}, {":o", offset}});
            q.open();
            for (q.first(); !q.eof(); q.next())
                ids.push_back(q.value(0).toLongLong());
            if (q.recordCount() < ListaDocumentos::kLimite)
                return ids;
        }
    }
    std::vector<qint64> listados() const
    {
        std::vector<qint64> ids;
        for (const auto& d : lista->linhas())
            ids.push_back(d.idpk);
        return ids;
    }
    void lerTudo()
    {
        while (lista->temMais())
            lista->CarregarPaginaDocumentos();
    }

    std::optional<ListaDocumentos> lista;
};

struct ChaveCase
{
    const char* name;
    FiltrosLista filtros;
    const char* filtro; // the same filter as SQL, for the offset reading
};
void PrintTo(const ChaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChaveTable : public PaginasChaveTest, public ::testing::WithParamInterface<ChaveCase>
{
};

TEST_P(ChaveTable, PagesReadByKeyHoldTheRowsOfPagesReadByOffset)
{
    const ChaveCase& c = GetParam();
    const std::vector<qint64> esperado = porOffset(QString::fromLatin1(c.filtro));
    ASSERT_GT(esperado.size(), static_cast<size_t>(ListaDocumentos::kLimite)) << "the fixture spans pages";
    lista->BuscarDocumentos(c.filtros);
    lerTudo();
    EXPECT_EQ(listados(), esperado);

    // Reading the list again gives the same rows in one go.
    lista->RecarregarDocumentos();
    EXPECT_EQ(listados(), esperado);
}

const ChaveCase kChaveCases[] = {
    {"NoFilter", {}, ""},
    {"SalesOnly", {{}, 1}, "and doc_tipo = 'venda'"},
    {"PendingOnly", {{}, 0, 1}, "and imp_status = 1"},
    {"CustomerText", {QStringLiteral("bruno")}, "and doc_cliente = 'Bruno'"},
};
INSTANTIATE_TEST_SUITE_P(Paginas, ChaveTable, ::testing::ValuesIn(kChaveCases), RowName{});

TEST_F(PaginasChaveTest, RowsChangedBetweenTwoPageReadsAreNeitherLostNorDoubled)
{
    lista->BuscarDocumentos({{}, 0, 1});
    ASSERT_EQ(lista->linhas().size(), static_cast<size_t>(ListaDocumentos::kLimite));
    // Between two reads: five listed rows are printed (they leave the
    // filter) and new rows arrive, newer ones and one without a change time.
    for (int i = 0; i < 5; ++i)
        exec(QStringLiteral("update fila_impressao set imp_status = 3 where idpk = :i"),
             {{":i", lista->linhas()[i * 7].idpk}});
    for (int i = 0; i < 3; ++i)
        adicionar(QStringLiteral("venda"), QStringLiteral("2030-01-01 00:00:00"), 1, QStringLiteral("Nova"));
    adicionar(QStringLiteral("venda"), QVariant(), 1, QStringLiteral("Sem data"));
    lerTudo();
    // The rows that arrived come on top, as the screen takes them.
    EXPECT_EQ(lista->CarregarNovosDocumentos(), 4);

    const std::vector<qint64> ids = listados();
    const QSet<qint64> unicos(ids.begin(), ids.end());
    EXPECT_EQ(unicos.size(), static_cast<qsizetype>(ids.size())) << "a row listed twice";
    // Every row pending now is listed.
    Query q(*db,
            QStringLiteral("select idpk from fila_impressao where empresa_idpk = 10 and imp_status = 1"));
    q.open();
    ASSERT_GT(q.recordCount(), ListaDocumentos::kLimite);
    for (q.first(); !q.eof(); q.next())
        EXPECT_TRUE(unicos.contains(q.value(0).toLongLong())) << "row " << q.value(0).toLongLong() << " lost";
}

} // namespace
} // namespace zk::test

// The documents list: searches with bound values, pages of 50, rows that
// arrive while the list is open, and the list texts of a queue row.
#include "autoprint/listadocumentos.h"
#include "core/base/text.h"
#include "core/store/query.h"
#include "documentos_fixture.h"
#include "support/letras_acentuadas.h"
#include "support/named_rows.h"

#include <cctype>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>

namespace zk::test {
namespace {

using autoprint::FiltrosLista;
using autoprint::ListaDocumentos;

// Each test gets a queue database through AutoprintDbTest and a list opened for company kEmpresa,
// so rows added for kOutra are present in the table but must never be listed.
class ListaDocumentosTest : public AutoprintDbTest
{
public:
    // Adds one queue row with empty JSON data and "Finalizada" as its document state, then sets
    // customer, print state, a fixed print time and a total of 12.5, and returns its idpk. Rows
    // made one after another get growing keys, which the tests use to order rows that share a
    // change time.
    qint64 documento(const QString& tipo, const QString& numero, const QString& cliente, int status = 1,
                     const QString& alteracao = QStringLiteral("2024-05-10 14:30:00"),
                     qint64 empresa = kEmpresa)
    {
        const qint64 id =
            addFila(tipo, numero, QStringLiteral("{}"), alteracao, QStringLiteral("Finalizada"), empresa);
        // The fixed print time '2024-05-11 09:05:07' is what the reload test expects to see as
        // "11/05/2024 09:05:07".
        exec(QStringLiteral("update fila_impressao set doc_cliente = :c, imp_status = :s, "
                            "imp_data_hora = '2024-05-11 09:05:07', doc_valor_total = 12.5 where idpk = :i"),
             {{":c", cliente}, {":s", status}, {":i", id}});
        return id;
    }
    // n sales with distinct change times, the first the oldest.
    void vendas(int n)
    {
        // Sale i gets number 1000+i and change time 2024-05-01 00:00 plus i minutes, with the ISO
        // 'T' replaced by a blank to match the stored format. For example, i = 100 gives sale 1100
        // at "2024-05-01 01:40:00". Since the list sorts newest first, sale 1000+n-1 heads it.
        for (int i = 0; i < n; ++i)
            documento(QStringLiteral("venda"), QString::number(1000 + i), QStringLiteral("Cliente"), 1,
                      QDateTime(QDate(2024, 5, 1), QTime(0, 0))
                          .addSecs(60 * i)
                          .toString(Qt::ISODate)
                          .replace(QLatin1Char('T'), QLatin1Char(' ')));
    }
    void SetUp() override
    {
        // The base SetUp must run first because the list is built over *db.
        AutoprintDbTest::SetUp();
        // The list asks this callback for the open company; it always answers kEmpresa here.
        lista.emplace(*db, [] { return kEmpresa; });
    }
    // Held in an optional so it can be built in SetUp, after the database exists.
    std::optional<ListaDocumentos> lista;

    // Document numbers of the rows loaded so far, in list order.
    std::vector<QString> numeros() const
    {
        std::vector<QString> r;
        for (const auto& d : lista->linhas())
            r.push_back(d.numero);
        return r;
    }
};

struct BuscaCase
{
    const char* name;
    // Braced as {text, type, state}, where 0 for type or state means that filter is off; for
    // example {{}, 0, 1} filters by state only.
    FiltrosLista filtros;
    std::vector<QString> numeros; // in list order
};

class BuscaTest : public ListaDocumentosTest, public ::testing::WithParamInterface<BuscaCase>
{
};

// Five rows: four for the open company with changes at 10:00 through 13:00, and a second "123" for
// the other company, so any search listing "123" twice would show a company leak.
TEST_P(BuscaTest, TheSearchFindsTheRowsOfTheOpenCompanyItAsksFor)
{
    documento(QStringLiteral("venda"), QStringLiteral("123"), QStringLiteral("Joao Silva"), 1,
              "2024-05-10 10:00:00");
    documento(QStringLiteral("pedido"), QStringLiteral("124"), QStringLiteral("JOÃO Pereira"), 3,
              "2024-05-10 11:00:00");
    documento(QStringLiteral("nota fiscal"), QStringLiteral("125"), QStringLiteral("joão d'Ávila"), 2,
              "2024-05-10 12:00:00");
    documento(QStringLiteral("orçamento"), QStringLiteral("126"), QStringLiteral("Loja 12 & Cia"), 1,
              "2024-05-10 13:00:00");
    documento(QStringLiteral("venda"), QStringLiteral("123"), QStringLiteral("Outra empresa"), 1,
              "2024-05-10 14:00:00", kOutra);
    lista->BuscarDocumentos(GetParam().filtros);
    EXPECT_EQ(numeros(), GetParam().numeros);
}

// In the state filter, 1 takes stored imp_status 1, 2 takes stored 3 and 3 takes stored 2. That is
// why "StateImpresso" lists 124, which was stored with status 3. Type 2 is the order, so "joao"
// with type 2 and state 2 leaves only 124. "1 2" finds nothing, since no customer holds those
// characters with a blank between them.
const BuscaCase kBuscas[] = {
    {"EverythingNewestChangeFirst", {}, {"126", "125", "124", "123"}},
    {"ANumberFindsThatNumber", {"123"}, {"123"}},
    {"ALeadingZeroStillAsksForTheNumber", {"0123"}, {"123"}},
    {"BlanksAroundTheDigitsSearchTheNumber", {" 123 "}, {"123"}},
    {"DigitsAndTextSearchTheCustomers", {"loja 12"}, {"126"}},
    {"ABlankBetweenDigitsSearchesTheCustomers", {"1 2"}, {}},
    {"BlanksAroundTheTextGo", {"\t joão  "}, {"125", "124", "123"}},
    {"AccentsAndCaseAreIgnoredOnBothSides", {"joão"}, {"125", "124", "123"}},
    {"AQuoteIsPlainText", {"d'á"}, {"125"}},
    {"AnAmpersandIsPlainText", {"& cia"}, {"126"}},
    {"ALongTextFindsNothing", {QString(500, QLatin1Char('x'))}, {}},
    {"TypeVenda", {{}, 1}, {"123"}},
    {"TypeOrcamentoWithItsAccent", {{}, 3}, {"126"}},
    {"TypeNotaFiscal", {{}, 5}, {"125"}},
    {"StatePendente", {{}, 0, 1}, {"126", "123"}},
    {"StateImpresso", {{}, 0, 2}, {"124"}},
    {"StateErro", {{}, 0, 3}, {"125"}},
    {"SearchAndFiltersTogether", {"joao", 2, 2}, {"124"}},
};
INSTANTIATE_TEST_SUITE_P(Buscas, BuscaTest, ::testing::ValuesIn(kBuscas), RowName{});

// The names a shop searches, stored and typed with their accents or
// without, in capitals or not.
struct NomeCase
{
    const char* name;
    // The customer name as stored in the row.
    const char* guardado;
    // The text typed into the search.
    const char* digitado;
    // Whether the single row must be listed.
    bool achado;
};
// gtest prints a parameter with this function, so a failing case shows only its name.
void PrintTo(const NomeCase& c, std::ostream* os)
{
    *os << c.name;
}
class NomeTable : public ListaDocumentosTest, public ::testing::WithParamInterface<NomeCase>
{
};

TEST_P(NomeTable, ANameIsFoundHoweverItsAccentsAreTyped)
{
    documento(QStringLiteral("venda"), QStringLiteral("1"), QString::fromUtf8(GetParam().guardado));
    lista->BuscarDocumentos({QString::fromUtf8(GetParam().digitado)});
    // Only one row exists, so the list holds one row or none.
    EXPECT_EQ(lista->linhas().size(), GetParam().achado ? 1u : 0u);
}

// "[", "]" and "*" match only themselves, so "loja [a]" does not find "Loja A". "%" and "_" still
// match any run of characters or any one character, so "maria%silva" finds "Maria da Silva".
const NomeCase kNomes[] = {
    {"AcuteUTypedWithoutIt", "Araújo Silva", "araujo", true},
    {"AcuteUTypedStoredWithoutIt", "JULIA ARAUJO", "Júlia", true},
    {"AcuteUInCapitalsTypedSmall", "LÚCIA FERNANDES", "lúcia fer", true},
    {"CedillaAndAcuteU", "Açúcar e Cia", "ACUCAR", true},
    {"GraveA", "JOSÉ ÀVILA", "jose avila", true},
    {"GraveATyped", "Jose Avila", "josé àvila", true},
    {"Diaeresis", "HANS MÜLLER", "Müller", true},
    {"DiaeresisTypedWithoutIt", "HANS MÜLLER", "hans muller", true},
    {"NTilde", "JUAN NUÑEZ", "nunez", true},
    {"NTildeTyped", "Juan Nunez", "NUÑEZ", true},
    {"AnotherVowelIsAnotherLetter", "LÚCIA", "lócia", false},
    {"GlobsCharactersArePlain", "Loja [A]*", "[a]*", true},
    {"GlobsCharactersAreNotWildcards", "Loja A", "loja [a]", false},
    {"PercentStaysAWildcard", "Maria da Silva", "maria%silva", true},
    {"UnderscoreStaysAWildcard", "Maria", "m_ria", true},
};
INSTANTIATE_TEST_SUITE_P(Nomes, NomeTable, ::testing::ValuesIn(kNomes), RowName{});

// Every accented letter, stored in a name and typed in the search: a letter
// typed finds the names holding any letter the table takes as its plain
// letter, in either case, the plain letter too, and no other.
TEST_F(ListaDocumentosTest, EveryAccentedLetterTypedFindsItsPlainLetterInEveryFormStored)
{
    // Maps each document number to the lower-case plain letter of the name stored under it.
    std::map<QString, char> planas; // by the number of the name's document
    // Numbers run 1, 2, 3 and so on in storing order. Each name is "Cliente K<letter>W", so
    // searching "k<letter>w" can only differ on that middle letter.
    const auto guardar = [&](const QString& letra, char plana) {
        const QString numero = QString::number(planas.size() + 1);
        documento(QStringLiteral("venda"), numero, QStringLiteral("Cliente K") + letra + QStringLiteral("W"));
        planas[numero] = static_cast<char>(std::tolower(static_cast<unsigned char>(plana)));
    };
    for (const LetraAcentuadaCase& c : kLetrasAcentuadas)
        guardar(QString::fromUtf8(c.letra), c.plana);
    // The plain letters in both cases are stored too, so every search must also find the
    // unaccented forms.
    for (const char plana : std::string("aeioucnAEIOUCN"))
        guardar(QString(QLatin1Char(plana)), plana);

    // For each typed letter, the expected documents are every stored name whose plain letter is
    // the same, ignoring case.
    for (const LetraAcentuadaCase& c : kLetrasAcentuadas) {
        SCOPED_TRACE(c.name);
        std::set<QString> esperados;
        for (const auto& [numero, plana] : planas)
            if (plana == std::tolower(static_cast<unsigned char>(c.plana)))
                esperados.insert(numero);
        lista->BuscarDocumentos({QStringLiteral("k") + QString::fromUtf8(c.letra) + QStringLiteral("w")});
        const std::vector<QString> achados = numeros();
        // Comparing sets would pass even if a document were listed twice; the size check next to
        // it catches that.
        EXPECT_EQ(std::set<QString>(achados.begin(), achados.end()), esperados);
        EXPECT_EQ(achados.size(), esperados.size());
    }
}

// A number typed with its leading zeros, blanks around or a sign finds the
// document numbered as typed and the one numbered plainly.
struct NumeroCase
{
    // Case name printed by PrintTo.
    const char* name;
    // The search text as typed.
    QString busca;
    std::vector<QString> numeros; // in list order
};
void PrintTo(const NumeroCase& c, std::ostream* os)
{
    *os << c.name;
}
class NumeroTable : public ListaDocumentosTest, public ::testing::WithParamInterface<NumeroCase>
{
};

TEST_P(NumeroTable, ANumberFindsTheDocumentsNumberedAsTypedAndPlainly)
{
    // "42", "0042", "420" and "+42" test how the number is written. Sale "7", whose customer holds
    // "42", shows that a digits-only search never looks at customers.
    documento(QStringLiteral("venda"), QStringLiteral("42"), QStringLiteral("Ana"), 1, "2024-05-10 10:00:00");
    documento(QStringLiteral("venda"), QStringLiteral("0042"), QStringLiteral("Bia"), 1,
              "2024-05-10 11:00:00");
    documento(QStringLiteral("venda"), QStringLiteral("420"), QStringLiteral("Caio"), 1,
              "2024-05-10 12:00:00");
    documento(QStringLiteral("venda"), QStringLiteral("+42"), QStringLiteral("Davi"), 1,
              "2024-05-10 13:00:00");
    documento(QStringLiteral("venda"), QStringLiteral("7"), QStringLiteral("Loja 42 Ltda"), 1,
              "2024-05-10 14:00:00");
    lista->BuscarDocumentos({GetParam().busca});
    EXPECT_EQ(numeros(), GetParam().numeros);
}

// The typed number and its integer value are each matched whole, so "042" finds only "42" and
// "0042" finds both. Results come newest first: "0042" at 11:00 before "42" at 10:00. "420" is
// never found.
const NumeroCase kNumeros[] = {
    {"Plain", {"42"}, {"42"}},
    {"WithLeadingZeros", {"0042"}, {"0042", "42"}},
    {"WithOtherLeadingZeros", {"042"}, {"42"}},
    {"ABlankBefore", {" 42"}, {"42"}},
    {"BlanksAroundAndZeros", {"\t0042 "}, {"0042", "42"}},
    {"WithASign", {"+42"}, {"+42", "42"}},
    {"WithText", {"42 ltda"}, {"7"}},
    {"ABlankInside", {"4 2"}, {}},
};
INSTANTIATE_TEST_SUITE_P(Numeros, NumeroTable, ::testing::ValuesIn(kNumeros), RowName{});

// The documents numbered as typed and plainly come in the list's order, a
// page at a time, each once.
TEST_F(ListaDocumentosTest, ANumberWithZerosPagesThroughBothWaysOfWritingItInTheListsOrder)
{
    std::vector<QString> esperados;
    // 70 rows: every third one, starting at i = 0, is "0042" and the rest are "42". Rows i and i+1
    // share minute i/2, for example i = 68 and 69 both at 10:34.
    for (int i = 0; i < 70; ++i) {
        const QString numero = i % 3 == 0 ? QStringLiteral("0042") : QStringLiteral("42");
        documento(QStringLiteral("venda"), numero, QStringLiteral("Ana"), 1,
                  QStringLiteral("2024-05-10 10:%1:00").arg(i / 2, 2, 10, QLatin1Char('0')));
        // Newest first, with the larger key first at equal times, means the row added last comes
        // first. Prepending therefore builds the expected order.
        esperados.insert(esperados.begin(), numero);
    }
    // A document numbered "43" must never appear in the results.
    documento(QStringLiteral("venda"), QStringLiteral("43"), QStringLiteral("Ana"));
    lista->BuscarDocumentos({QStringLiteral("0042")});
    EXPECT_EQ(lista->linhas().size(), 50u);
    while (lista->temMais())
        lista->CarregarPaginaDocumentos();
    EXPECT_EQ(numeros(), esperados);
    std::set<qint64> chaves;
    for (const auto& d : lista->linhas())
        chaves.insert(d.idpk);
    // Exactly 70 distinct keys: every matching row arrives across the pages, and none arrives
    // twice.
    EXPECT_EQ(chaves.size(), 70u);
}

// The longest text taken reaches SQLite whatever its letters; a longer one
// is refused with a plain message and the list stays as it was.
TEST_F(ListaDocumentosTest, TheLongestTextIsSearchedAndALongerOneRefusedLeavingTheList)
{
    documento(QStringLiteral("venda"), QStringLiteral("1"), QStringLiteral("Ana"));
    documento(QStringLiteral("venda"), QStringLiteral("2"), QStringLiteral("Bruno"));
    // Letters of one, two and three bytes in UTF-8, plus "*", all give a text of the longest
    // length taken once the leading blank is trimmed. None of them throws, and none matches
    // anything.
    for (const QChar letra : {QChar(u'a'), QChar(u'ã'), QChar(u'Ü'), QChar(u'*'), QChar(u'€')}) {
        SCOPED_TRACE(QString(letra).toStdString());
        EXPECT_NO_THROW(lista->BuscarDocumentos({QStringLiteral(" ") + QString(kMaximoTextoBusca, letra)}));
        EXPECT_TRUE(lista->linhas().empty());
    }
    // Leaves "ana" as the current search, listing only document 1, so the refusals below can be
    // seen to leave it untouched.
    lista->BuscarDocumentos({QStringLiteral("ana")});
    for (const QString& longo :
         {QString(kMaximoTextoBusca + 1, QLatin1Char('a')), QString(32767, QChar(u'ü'))}) {
        try {
            lista->BuscarDocumentos({longo});
            ADD_FAILURE() << "a text of " << longo.size() << " characters was not refused";
        } catch (const TextoBuscaLongo& e) {
            EXPECT_STREQ(e.what(), "O texto da busca é longo demais: use até 1.000 caracteres.");
        }
        // After a refusal the earlier result stays, and the list is not left loading.
        EXPECT_EQ(numeros(), std::vector<QString>{QStringLiteral("1")});
        EXPECT_FALSE(lista->carregando());
    }
    // The list searches as it did.
    documento(QStringLiteral("venda"), QStringLiteral("3"), QStringLiteral("Ana Maria"));
    // The reload reruns the kept "ana" search. Documents 3 and 1 share the default change time, so
    // the larger key, document 3, comes first.
    lista->RecarregarDocumentos();
    EXPECT_EQ(numeros(), (std::vector<QString>{QStringLiteral("3"), QStringLiteral("1")}));
}

TEST(ConsultaDocumentosTest, TheStatementTextHoldsNoTypedText)
{
    // The text and the page key carry SQL fragments. None of them may reach the statement text;
    // each must be bound as a value.
    const autoprint::FiltrosLista filtros{QStringLiteral("x') or 1=1 --"), 1, 1};
    const autoprint::ChavePagina chave{QStringLiteral("2024') or ('a' = 'a"), 100};
    std::vector<autoprint::ConsultaDocumentos> consultas =
        autoprint::montarConsultaDocumentos(10, filtros, 50, chave);
    ASSERT_FALSE(consultas.empty());
    for (const auto& c : consultas)
        EXPECT_TRUE(c.sql.endsWith(QStringLiteral("LIMIT :LIMIT"))) << c.sql.toStdString();
    for (const auto& c : autoprint::montarConsultaJaLidos(10, filtros, chave))
        consultas.push_back(c);
    for (const auto& c : consultas) {
        // The type filter's word "venda" and the key's "2024" must also be absent, so the filters
        // are bound rather than written into the text.
        EXPECT_FALSE(c.sql.contains(QStringLiteral("1=1")));
        EXPECT_FALSE(c.sql.contains(QStringLiteral("venda")));
        EXPECT_FALSE(c.sql.contains(QStringLiteral("2024")));
    }
    // A digits-only search yields one statement, with :NUMERO bound as the integer 123 rather than
    // the text "0123".
    const auto numero = autoprint::montarConsultaDocumentos(10, {QStringLiteral("0123")}, 50);
    ASSERT_EQ(numero.size(), 1u);
    const auto it = std::find_if(numero[0].params.begin(), numero[0].params.end(),
                                 [](const auto& p) { return p.first == QLatin1String(":NUMERO"); });
    ASSERT_NE(it, numero[0].params.end());
    EXPECT_EQ(it->second.userType(), QMetaType::LongLong);
    EXPECT_EQ(it->second.toLongLong(), 123);
}

TEST_F(ListaDocumentosTest, PagesOfFiftyLoadNearTheEndUntilNoMoreRowsExist)
{
    vendas(120);
    lista->BuscarDocumentos({});
    ASSERT_EQ(lista->linhas().size(), 50u);
    // 120 sales newest first put sale 1119 at the top.
    EXPECT_EQ(lista->linhas().front().numero, QStringLiteral("1119"));
    // On a first page of 50 rows, reaching row 40 asks for more and row 39 does not.
    EXPECT_FALSE(lista->deveCarregarMais(39));
    EXPECT_TRUE(lista->deveCarregarMais(40));
    lista->CarregarPaginaDocumentos();
    EXPECT_EQ(lista->linhas().size(), 100u);
    lista->CarregarPaginaDocumentos();
    EXPECT_EQ(lista->linhas().size(), 120u);
    EXPECT_FALSE(lista->temMais());
    // Once no more rows exist, asking for another page changes nothing.
    lista->CarregarPaginaDocumentos();
    EXPECT_EQ(lista->linhas().size(), 120u);
    EXPECT_EQ(lista->linhas().back().numero, QStringLiteral("1000"));
}

TEST_F(ListaDocumentosTest, AFirstPageOfThirtyNeverLoadsMore)
{
    vendas(30);
    lista->BuscarDocumentos({});
    EXPECT_EQ(lista->linhas().size(), 30u);
    EXPECT_FALSE(lista->temMais());
    // 30 rows fill less than a page, so not even the last row asks for more.
    EXPECT_FALSE(lista->deveCarregarMais(29));
}

TEST_F(ListaDocumentosTest, NewRowsGoWhereTheirChangeTimePutsThemWhateverTheFiltersAndAreNeverListedTwice)
{
    // 60 sales, and then sale 1000 is moved to 2030 so it sorts first without being the newest row
    // added.
    vendas(60);
    // An older document changed again sorts first but is not the newest.
    exec(QStringLiteral(
        "update fila_impressao set doc_ultima_alteracao = '2030-01-01 00:00:00' where doc_numero = '1000'"));
    lista->BuscarDocumentos({{}, 1});
    ASSERT_EQ(lista->linhas()[0].numero, QStringLiteral("1000"));
    // The current row is set to index 5 and its number kept, to check that inserting rows on top
    // keeps pointing at the same document.
    lista->setLinhaAtual(5);
    const QString atual = lista->linhas()[5].numero;
    documento(QStringLiteral("pedido"), QStringLiteral("P1"), QStringLiteral("A"));
    documento(QStringLiteral("nota fiscal"), QStringLiteral("N1"), QStringLiteral("B"));
    // This row belongs to the other company and must never be taken as a new row.
    documento(QStringLiteral("pedido"), QStringLiteral("X"), QStringLiteral("C"), 1, "2024-05-10 14:30:00",
              kOutra);
    // Both rows of the open company come in, even though the list filters on sales.
    EXPECT_EQ(lista->CarregarNovosDocumentos(), 2);
    // Below the document of 2030, the larger key first at the same time.
    EXPECT_EQ(lista->linhas()[0].numero, QStringLiteral("1000"));
    EXPECT_EQ(lista->linhas()[1].numero, QStringLiteral("N1"));
    EXPECT_EQ(lista->linhas()[2].numero, QStringLiteral("P1"));
    // The indexes of the rows just inserted: 1 and 2, below the 2030 row.
    EXPECT_EQ(lista->ultimasInseridas(), (std::vector<int>{1, 2}));
    // The current row moved down with the insertion and is still the same document.
    EXPECT_EQ(lista->linhas()[lista->linhaAtual()].numero, atual);
    EXPECT_EQ(lista->CarregarNovosDocumentos(), 0);
    lista->CarregarPaginaDocumentos();
    std::set<qint64> ids;
    for (const auto& d : lista->linhas())
        EXPECT_TRUE(ids.insert(d.idpk).second) << d.numero.toStdString();
    // 60 sales plus the 2 new rows, each listed once after the next page loads.
    EXPECT_EQ(ids.size(), 62u);
}

// Rows that arrive with a change time past the part of the list read are
// not announced: the pages that reach them list them, once, whatever their
// number at the end of a page.
struct PaginaNovosCase
{
    // Case name printed by PrintTo.
    const char* name;
    int novos; // rows that arrive, all sorting just after the second page's last older row
};
void PrintTo(const PaginaNovosCase& c, std::ostream* os)
{
    *os << c.name;
}
class PaginaNovosTable : public ListaDocumentosTest, public ::testing::WithParamInterface<PaginaNovosCase>
{
};

TEST_P(PaginaNovosTable, RowsThatArrivePastThePartReadComeWithThePagesOnce)
{
    const int novos = GetParam().novos;
    // Four pages of kLimite rows, counting the rows that arrive.
    const int total = 4 * ListaDocumentos::kLimite;
    vendas(total - novos);
    lista->BuscarDocumentos({});
    // The new rows sort right after older sale 1100, so that they end the
    // second page whatever their number.
    for (int i = 1; i <= novos; ++i)
        documento(QStringLiteral("venda"), QStringLiteral("N%1").arg(i), QStringLiteral("Nova"), 1,
                  QStringLiteral("2024-05-01 01:39:%1").arg(i, 2, 10, QLatin1Char('0')));
    // Their times lie past the part read, so no row is put on top.
    ASSERT_EQ(lista->CarregarNovosDocumentos(), 0);
    for (int pagina = 2; pagina <= total / ListaDocumentos::kLimite; ++pagina)
        lista->CarregarPaginaDocumentos();
    EXPECT_EQ(lista->CarregarNovosDocumentos(), 0);
    std::set<qint64> ids;
    for (const auto& d : lista->linhas())
        EXPECT_TRUE(ids.insert(d.idpk).second) << "listed twice: " << d.numero.toStdString();
    EXPECT_EQ(ids.size(), static_cast<size_t>(total));
    // Index 2*kLimite-1 is the last row of the second page.
    EXPECT_EQ(lista->linhas()[2 * ListaDocumentos::kLimite - 1].numero, QStringLiteral("N1"));
}

const PaginaNovosCase kPaginaNovosCases[] = {
    {"OneRow", 1},
    {"ThePageEnd", 5},
    {"AWholePage", ListaDocumentos::kLimite},
};
INSTANTIATE_TEST_SUITE_P(Paginas, PaginaNovosTable, ::testing::ValuesIn(kPaginaNovosCases), RowName{});

// A row not listed yet whose change time moves where paging has already
// been (a document downloaded again) is listed with the next new rows,
// once, when the list's filters take it.
struct MovidoCase
{
    const char* name;
    // The list's filters for this case.
    FiltrosLista filtros;
    const char* filtro; // the same filter as SQL
    const char* tipo;   // the moved row's type
    const char* alteracao;
    // How many rows CarregarNovosDocumentos is expected to put on top.
    int acima; // rows CarregarNovosDocumentos puts on top
};
void PrintTo(const MovidoCase& c, std::ostream* os)
{
    *os << c.name;
}
class MovidoTable : public ListaDocumentosTest, public ::testing::WithParamInterface<MovidoCase>
{
};

TEST_P(MovidoTable, ARowThatMovesWherePagingHasBeenIsListedOnce)
{
    const MovidoCase& c = GetParam();
    vendas(200);
    // Every fourth row an order, for the type filter; the newest stays a
    // sale, so no row is new to a list of sales.
    exec(QStringLiteral("update fila_impressao set doc_tipo = 'pedido' where doc_numero % 4 = 1"));
    lista->BuscarDocumentos(c.filtros);
    ASSERT_EQ(lista->linhas().size(), static_cast<size_t>(ListaDocumentos::kLimite));
    // Sale 1010, far below the first page, changes again.
    exec(QStringLiteral("update fila_impressao set doc_ultima_alteracao = :a, doc_tipo = :t "
                        "where doc_numero = '1010'"),
         {{":a", QString::fromLatin1(c.alteracao)}, {":t", QString::fromUtf8(c.tipo)}});
    // One more page is read before looking for new rows.
    lista->CarregarPaginaDocumentos();
    EXPECT_EQ(lista->CarregarNovosDocumentos(), c.acima);
    while (lista->temMais())
        lista->CarregarPaginaDocumentos();
    EXPECT_EQ(lista->CarregarNovosDocumentos(), 0);

    std::set<qint64> ids;
    for (const auto& d : lista->linhas())
        EXPECT_TRUE(ids.insert(d.idpk).second) << "listed twice: " << d.numero.toStdString();
    std::set<qint64> esperados;
    // The rows the list should end with: those of company 10 that pass the case's SQL filter.
    Query q(*db, QStringLiteral("select idpk from fila_impressao where empresa_idpk = 10 ") +
                     QString::fromLatin1(c.filtro));
    q.open();
    for (q.first(); !q.eof(); q.next())
        esperados.insert(q.value(0).toLongLong());
    EXPECT_EQ(ids, esperados);
}

// The first page reads sales 1199 (03:19) down to 1150 (02:30), so 03:00:30 falls inside it and
// counts as new. A row moved to "pedido" fails the sales filter and is left out of both the list
// and the expected set.
const MovidoCase kMovidoCases[] = {
    {"AboveEveryRow", {}, "", "venda", "2030-01-01 00:00:00", 1},
    {"IntoTheFirstPage", {}, "", "venda", "2024-05-01 03:00:30", 1},
    // The first page's key is sale 1150 at 02:30: a smaller key at the same
    // time comes after it, and paging reads it.
    {"OntoTheKeysTime", {}, "", "venda", "2024-05-01 02:30:00", 0},
    {"WithTheTypeFilterOn", {{}, 1}, "and doc_tipo = 'venda'", "venda", "2030-01-01 00:00:00", 1},
    {"OutOfTheFilter", {{}, 1}, "and doc_tipo = 'venda'", "pedido", "2030-01-01 00:00:00", 0},
};
INSTANTIATE_TEST_SUITE_P(Movidos, MovidoTable, ::testing::ValuesIn(kMovidoCases), RowName{});

TEST_F(ListaDocumentosTest, AnEmptyListRunsANewSearchForNewRows)
{
    lista->BuscarDocumentos({});
    documento(QStringLiteral("venda"), QStringLiteral("1"), QStringLiteral("A"));
    // On an empty list the new row is not counted as inserted, yet the list shows it, because a
    // new search has been run.
    EXPECT_EQ(lista->CarregarNovosDocumentos(), 0);
    EXPECT_EQ(numeros(), std::vector<QString>{QStringLiteral("1")});
}

TEST_F(ListaDocumentosTest, AReloadShowsTheNewPrintStatesAndKeepsTheRowNumber)
{
    // 70 sales loaded over two pages, with the current row at 60, past the first page.
    vendas(70);
    lista->BuscarDocumentos({});
    lista->CarregarPaginaDocumentos();
    lista->setLinhaAtual(60);
    exec(QStringLiteral("update fila_impressao set imp_status = 3"));
    lista->RecarregarDocumentos();
    // The reload brings back as many rows as were loaded, not just one page.
    EXPECT_EQ(lista->linhas().size(), 70u);
    EXPECT_EQ(lista->linhaAtual(), 60);
    // Stored status 3 is listed as IMPRESSO, and the print time as dd/MM/yyyy HH:mm:ss.
    EXPECT_EQ(lista->linhas()[60].statusImpressao, QStringLiteral("IMPRESSO"));
    EXPECT_EQ(lista->linhas()[60].dataHoraImpressao, QStringLiteral("11/05/2024 09:05:07"));
}

TEST_F(ListaDocumentosTest, AQueueRowIsMappedToTheListTexts)
{
    // Status 2 and an empty customer.
    documento(QStringLiteral("orçamento"), QStringLiteral("7"), QString(), 2);
    exec(QStringLiteral("update fila_impressao set doc_status = 'Estornada'"));
    lista->BuscarDocumentos({});
    ASSERT_EQ(lista->linhas().size(), 1u);
    const auto& d = lista->linhas()[0];
    // The type is upper-cased without its accent.
    EXPECT_EQ(d.tipo, QStringLiteral("ORCAMENTO"));
    EXPECT_EQ(d.status, QStringLiteral("ESTORNADA"));
    // Stored status 2 is listed as ERRO, and its print time is empty even though the row stores
    // one.
    EXPECT_EQ(d.statusImpressao, QStringLiteral("ERRO"));
    EXPECT_EQ(d.dataHoraImpressao, QString());
    EXPECT_EQ(d.dataHora, QStringLiteral("10/05/2024 14:30:00"));
    // An empty customer shows this text in place of a name.
    EXPECT_EQ(d.cliente, QStringLiteral("NENHUM CLIENTE INFORMADO"));
    EXPECT_DOUBLE_EQ(d.valorTotal, 12.5);
    EXPECT_EQ(d.origemId, QStringLiteral("501"));
}

struct ClienteCase
{
    const char* name;
    QString cliente;
    QString listado;
};
class ClienteTest : public ::testing::TestWithParam<ClienteCase>
{
};
TEST_P(ClienteTest, TheCustomerColumnShowsTheDocumentOrTheName)
{
    // Eleven digits are shown as a CPF and fourteen as a CNPJ. Twelve digits give an empty text.
    // Any other text stays as typed.
    EXPECT_EQ(autoprint::clienteListado(GetParam().cliente), GetParam().listado);
}
INSTANTIATE_TEST_SUITE_P(
    Clientes, ClienteTest,
    ::testing::Values(
        ClienteCase{"Blank", {}, QStringLiteral("NENHUM CLIENTE INFORMADO")},
        ClienteCase{"Cpf", QStringLiteral("12345678901"), QStringLiteral("123.456.789-01")},
        ClienteCase{"Cnpj", QStringLiteral("12345678000199"), QStringLiteral("12.345.678/0001-99")},
        ClienteCase{"TwelveDigitsGiveEmptyText", QStringLiteral("123456789012"), QString()},
        ClienteCase{"MarkupStaysText", QStringLiteral("<b>Ana</b> 😀"), QStringLiteral("<b>Ana</b> 😀")}),
    RowName{});

} // namespace
} // namespace zk::test

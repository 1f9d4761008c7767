// The print queue's index: made with a new file's tables, and added when the
// program connects to a file an earlier version made without it, whichever
// connection opens the file first; a queue table kept with other columns
// still opens.
#include "core/store/database.h"
#include "core/store/datamodule.h"
#include "core/store/schema.h"
#include "core/store/statement.h"
#include "support/named_rows.h"
#include "support/temp_data_root.h"

#include <QDir>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace zk::test {
namespace {

constexpr const char* kIndice = "fila_impressao_empresa_alteracao";

class SchemaIndicesTest : public TempDataRoot
{
protected:
    QString dbFile() { return path(QStringLiteral("DatabaseEtiquetas/database.db")); }
    // A file as an earlier version left it: the tables alone, and a queue row.
    void arquivoAntigo(const char* filaSql = nullptr)
    {
        QDir().mkpath(path(QStringLiteral("DatabaseEtiquetas")));
        Database db(dbFile());
        for (const TableSchema& t : tabelasDoBanco()) {
            const bool fila = QLatin1String(t.name) == QLatin1String("fila_impressao");
            Statement st(db, std::string_view(fila && filaSql ? filaSql : t.createSql));
            st.execute();
        }
        db.execute(QStringLiteral("insert into fila_impressao (empresa_idpk) values (10)"));
    }
    static QStringList colunasDoIndice(Database& db)
    {
        Statement st(db, QStringLiteral("select name from pragma_index_info(:i) order by seqno"));
        st.bind(QStringLiteral("i"), QString::fromLatin1(kIndice));
        QStringList colunas;
        while (st.step())
            colunas << st.columnText(0);
        return colunas;
    }
};

TEST_F(SchemaIndicesTest, ANewFileGetsTheQueueIndexWithItsTables)
{
    Database db(path(QStringLiteral("novo.db")));
    CriarTabelasFaltantes(db);
    EXPECT_EQ(colunasDoIndice(db), (QStringList{"empresa_idpk", "doc_ultima_alteracao", "idpk"}));
    EXPECT_TRUE(indicesFaltantes(db).isEmpty());
}

struct AberturaCase
{
    const char* name;
    // Opens the file as the program does; the connection it opened.
    std::function<Database&(TDm&, std::unique_ptr<Database>&)> abrir;
};
void PrintTo(const AberturaCase& c, std::ostream* os)
{
    *os << c.name;
}

class AberturaTable : public SchemaIndicesTest, public ::testing::WithParamInterface<AberturaCase>
{
};

TEST_P(AberturaTable, AnEarlierVersionsFileGetsTheIndexWhenTheProgramConnectsAndKeepsItsRows)
{
    arquivoAntigo();
    TDm dm;
    std::unique_ptr<Database> outra;
    Database& db = GetParam().abrir(dm, outra);
    db.open();
    EXPECT_EQ(colunasDoIndice(db), (QStringList{"empresa_idpk", "doc_ultima_alteracao", "idpk"}));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from fila_impressao")).toInt(), 1);
}

const AberturaCase kAberturas[] = {
    {"TheMainConnectionAtStart",
     [](TDm& dm, std::unique_ptr<Database>&) -> Database& {
         return dm.Conexao();
     }},
    {"TheSynchronizationsConnection",
     [](TDm& dm, std::unique_ptr<Database>& outra) -> Database& {
         outra = dm.NovaConexao();
         return *outra;
     }},
};
INSTANTIATE_TEST_SUITE_P(Indices, AberturaTable, ::testing::ValuesIn(kAberturas), RowName{});

// An index an update script left on the queue, or under the queue index's
// name: the program finds its index by the table and its columns, and makes
// its own when what is there does not serve.
struct IndiceExistenteCase
{
    const char* name;
    std::vector<const char*> left; // by an earlier release's update script
    const char* made;              // the index the program makes, or none
};
void PrintTo(const IndiceExistenteCase& c, std::ostream* os)
{
    *os << c.name;
}

class IndiceExistenteTable : public SchemaIndicesTest,
                             public ::testing::WithParamInterface<IndiceExistenteCase>
{
protected:
    static QStringList colunasDe(Database& db, const QString& indice)
    {
        Statement st(db, QStringLiteral("select name from pragma_index_info(:i) order by seqno"));
        st.bind(QStringLiteral("i"), indice);
        QStringList colunas;
        while (st.step())
            colunas << st.columnText(0);
        return colunas;
    }
    // Every object of the file: type, name and the columns of an index.
    static QStringList objetos(Database& db)
    {
        QStringList lista;
        Statement st(db, QStringLiteral("select type, name from sqlite_master order by name"));
        while (st.step())
            lista << st.columnText(0) + QLatin1Char(' ') + st.columnText(1) + QLatin1Char(' ') +
                         colunasDe(db, st.columnText(1)).join(QLatin1Char(','));
        return lista;
    }
};

TEST_P(IndiceExistenteTable, TheQueueIndexIsFoundByItsColumnsAndMadeWhenNoneServes)
{
    const IndiceExistenteCase& c = GetParam();
    arquivoAntigo();
    Database db(dbFile());
    db.execute(QStringLiteral("create table t (a integer)"));
    for (const char* sql : c.left)
        db.execute(QString::fromLatin1(sql));
    QStringList esperado = objetos(db);

    EXPECT_EQ(indicesFaltantes(db).contains(QString::fromLatin1(kIndice)), c.made != nullptr);
    CriarTabelasFaltantes(db);

    if (c.made) {
        const QString made = QString::fromLatin1(c.made);
        EXPECT_EQ(colunasDe(db, made), (QStringList{"empresa_idpk", "doc_ultima_alteracao", "idpk"}));
        esperado << QStringLiteral("index %1 empresa_idpk,doc_ultima_alteracao,idpk").arg(made);
    }
    // The queue's other indexes are made beside it: this table is about the one.
    QStringList depois = objetos(db);
    depois.removeIf([](const QString& o) {
        return o.startsWith(QStringLiteral("index fila_impressao_empresa_cliente ")) ||
               o.startsWith(QStringLiteral("index fila_impressao_empresa_numero ")) ||
               o.startsWith(QStringLiteral("index fila_impressao_documento "));
    });
    esperado.sort();
    depois.sort();
    EXPECT_EQ(depois, esperado);
    EXPECT_TRUE(indicesFaltantes(db).isEmpty());
}

const IndiceExistenteCase kIndicesExistentes[] = {
    {"NoneYet", {}, kIndice},
    {"AnotherNameOnTheSameColumns",
     {"create index fila_por_empresa on fila_impressao (empresa_idpk, doc_ultima_alteracao, idpk)"},
     nullptr},
    {"QuotedInCapitals",
     {"CREATE INDEX \"Fila_Por_Empresa\" ON \"FILA_IMPRESSAO\" (\"EMPRESA_IDPK\", Doc_Ultima_Alteracao, "
      "IDPK COLLATE BINARY ASC)"},
     nullptr},
    {"TheNameOnAnotherTable",
     {"create index fila_impressao_empresa_alteracao on t (a)"},
     "fila_impressao_empresa_alteracao_2"},
    {"TheNameOnTheQueuesOtherColumns",
     {"create index fila_impressao_empresa_alteracao on fila_impressao (empresa_idpk, idpk)"},
     "fila_impressao_empresa_alteracao_2"},
    {"TheNameTakenByATable",
     {"create table Fila_Impressao_Empresa_Alteracao (a)"},
     "fila_impressao_empresa_alteracao_2"},
    {"TheNameAndTheNextTaken",
     {"create index fila_impressao_empresa_alteracao on t (a)",
      "create table fila_impressao_empresa_alteracao_2 (a)"},
     "fila_impressao_empresa_alteracao_3"},
    {"PartialOnTheSameColumns",
     {"create index p on fila_impressao (empresa_idpk, doc_ultima_alteracao, idpk) where empresa_idpk > 0"},
     kIndice},
    {"OtherOrder", {"create index o on fila_impressao (doc_ultima_alteracao, empresa_idpk, idpk)"}, kIndice},
    {"FewerColumns", {"create index f on fila_impressao (empresa_idpk, doc_ultima_alteracao)"}, kIndice},
    {"Descending",
     {"create index d on fila_impressao (empresa_idpk, doc_ultima_alteracao desc, idpk)"},
     kIndice},
    {"OtherCollation",
     {"create index n on fila_impressao (empresa_idpk, doc_ultima_alteracao collate nocase, idpk)"},
     kIndice},
    {"AnExpressionAmongTheColumns",
     {"create index e on fila_impressao (empresa_idpk, substr(doc_ultima_alteracao, 1, 19), idpk)"},
     kIndice},
};
INSTANTIATE_TEST_SUITE_P(Indices, IndiceExistenteTable, ::testing::ValuesIn(kIndicesExistentes), RowName{});

// The customer search's index holds an expression: SQLite uses it only for
// that very expression, so another index serves only when it is written as
// the program writes it.
struct IndiceBuscaCase
{
    const char* name;
    const char* left; // by an earlier release's update script
    bool made;        // the program makes its own beside it
};
void PrintTo(const IndiceBuscaCase& c, std::ostream* os)
{
    *os << c.name;
}

class IndiceBuscaTable : public SchemaIndicesTest, public ::testing::WithParamInterface<IndiceBuscaCase>
{
};

TEST_P(IndiceBuscaTable, TheSearchIndexServesOnlyAsTheProgramWritesIt)
{
    const IndiceBuscaCase& c = GetParam();
    arquivoAntigo();
    Database db(dbFile());
    db.execute(QString::fromUtf8(c.left).arg(QString::fromUtf8(kClienteFilaMinusculo)));
    EXPECT_EQ(indicesFaltantes(db).contains(QStringLiteral("fila_impressao_empresa_cliente")), c.made);
    CriarTabelasFaltantes(db);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from sqlite_master where name = "
                                       "'fila_impressao_empresa_cliente'"))
                  .toInt(),
              c.made ? 1 : 0);
    EXPECT_TRUE(indicesFaltantes(db).isEmpty());
}

const IndiceBuscaCase kIndicesBusca[] = {
    {"TheProgramsTextUnderAnotherName",
     R"(CREATE INDEX outro ON "fila_impressao" ("empresa_idpk", "doc_ultima_alteracao", "idpk", %1))", false},
    {"AnotherExpression",
     R"(CREATE INDEX outro ON "fila_impressao" ("empresa_idpk", "doc_ultima_alteracao", "idpk", upper(doc_cliente)))",
     true},
    {"TheProgramsTextOverPartOfTheRows",
     R"(CREATE INDEX outro ON "fila_impressao" ("empresa_idpk", "doc_ultima_alteracao", "idpk", %1) )"
     R"(WHERE empresa_idpk > 0)",
     true},
    {"TheExpressionAmongOtherColumns",
     R"(CREATE INDEX outro ON "fila_impressao" ("empresa_idpk", "idpk", "doc_ultima_alteracao", %1))", true},
};
INSTANTIATE_TEST_SUITE_P(Indices, IndiceBuscaTable, ::testing::ValuesIn(kIndicesBusca), RowName{});

// A queue table an update script kept with other columns opens, with the
// indexes whose columns it has, those their expressions read included.
struct TabelaMantidaCase
{
    const char* name;
    const char* fila;
    QStringList colunas; // of the change-time index; none when not made
};
void PrintTo(const TabelaMantidaCase& c, std::ostream* os)
{
    *os << c.name;
}

class TabelaMantidaTable : public SchemaIndicesTest, public ::testing::WithParamInterface<TabelaMantidaCase>
{
};

TEST_P(TabelaMantidaTable, AQueueTableKeptWithOtherColumnsOpensWithTheIndexesItsColumnsAllow)
{
    arquivoAntigo(GetParam().fila);
    TDm dm;
    Database& db = dm.Conexao();
    EXPECT_NO_THROW(db.open());
    EXPECT_EQ(colunasDoIndice(db), GetParam().colunas);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from fila_impressao")).toInt(), 1);
}

const TabelaMantidaCase kTabelasMantidas[] = {
    {"WithoutTheChangeTime",
     "CREATE TABLE fila_impressao (idpk INTEGER PRIMARY KEY, empresa_idpk INTEGER)",
     {}},
    {"WithoutTheCustomerTheSearchIndexReads",
     "CREATE TABLE fila_impressao (idpk INTEGER PRIMARY KEY, empresa_idpk INTEGER, doc_ultima_alteracao "
     "DATETIME)",
     {"empresa_idpk", "doc_ultima_alteracao", "idpk"}},
};
INSTANTIATE_TEST_SUITE_P(Indices, TabelaMantidaTable, ::testing::ValuesIn(kTabelasMantidas), RowName{});

// The customer text earlier releases' search index held.
constexpr const char* kClienteAntigo =
    "lower("
    "REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE("
    "REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE("
    "doc_cliente"
    ", 'Á', 'A'), 'Â', 'A'), 'Ã', 'A'), 'É', 'E'), 'Ê', 'E'), 'Í', 'I')"
    ", 'Ó', 'O'), 'Ô', 'O'), 'Õ', 'O'), 'Ú', 'U'), 'Ç', 'C'), 'á', 'a')"
    ", 'â', 'a'), 'ã', 'a'), 'é', 'e'), 'ê', 'e'), 'í', 'i'), 'ó', 'o')"
    ", 'ô', 'o'), 'õ', 'o'), 'ú', 'u'), 'ç', 'c'))";

// A file an earlier release made holds the search index over that text: the
// next open makes the index the search reads now and drops the old one,
// found by its definition whatever its name; the same text over part of the
// rows is an update script's, and stays.
struct IndiceAntigoCase
{
    const char* name;
    const char* nome;  // of the earlier release's index
    const char* resto; // after its entries
    bool fica;
};
void PrintTo(const IndiceAntigoCase& c, std::ostream* os)
{
    *os << c.name;
}

class IndiceAntigoTable : public SchemaIndicesTest, public ::testing::WithParamInterface<IndiceAntigoCase>
{
protected:
    // Each index of the queue with its definition from the entries on.
    static QStringList indicesDaFila(Database& db)
    {
        QStringList lista;
        Statement st(db, QStringLiteral("select name, substr(sql, instr(sql, ' ON ')) from sqlite_master "
                                        "where type = 'index' and tbl_name = 'fila_impressao' and sql is not "
                                        "null order by name"));
        while (st.step())
            lista << st.columnText(0) + st.columnText(1);
        return lista;
    }
};

TEST_P(IndiceAntigoTable, TheNextOpenReplacesTheSearchIndexOfAnEarlierRelease)
{
    const IndiceAntigoCase& c = GetParam();
    arquivoAntigo();
    const QString antigo =
        QStringLiteral(R"( ON "fila_impressao" ("empresa_idpk", "doc_ultima_alteracao", "idpk", %1)%2)")
            .arg(QString::fromUtf8(kClienteAntigo), QString::fromUtf8(c.resto));
    {
        Database db(dbFile());
        CriarTabelasFaltantes(db);
        db.execute(QStringLiteral("drop index fila_impressao_empresa_cliente"));
        db.execute(QStringLiteral("CREATE INDEX \"%1\"").arg(QString::fromUtf8(c.nome)) + antigo);
        db.execute(
            QStringLiteral("insert into fila_impressao (empresa_idpk, doc_cliente) values (10, 'Ana')"));
    }
    TDm dm;
    Database& db = dm.Conexao();
    db.open();
    const QStringList indices = indicesDaFila(db);
    EXPECT_TRUE(indices.contains(
        QStringLiteral(R"(fila_impressao_empresa_cliente ON "fila_impressao" ("empresa_idpk", )"
                       R"("doc_ultima_alteracao", "idpk", lower(doc_cliente)))")))
        << indices.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(indices.contains(QString::fromUtf8(c.nome) + antigo), c.fica)
        << indices.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(indices.filter(QStringLiteral("REPLACE(")).size(), c.fica ? 1 : 0);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from fila_impressao")).toInt(), 2);
    EXPECT_TRUE(indicesFaltantes(db).isEmpty());
}

const IndiceAntigoCase kIndicesAntigos[] = {
    {"UnderTheProgramsName", "fila_impressao_empresa_cliente", "", false},
    {"UnderTheNextFreeName", "fila_impressao_empresa_cliente_2", "", false},
    {"UnderAnotherName", "busca_cliente", "", false},
    {"OverPartOfTheRows", "busca_cliente", " WHERE empresa_idpk > 0", true},
};
INSTANTIATE_TEST_SUITE_P(Indices, IndiceAntigoTable, ::testing::ValuesIn(kIndicesAntigos), RowName{});

} // namespace
} // namespace zk::test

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

TEST_F(SchemaIndicesTest, AQueueTableKeptWithOtherColumnsOpensWithoutTheIndex)
{
    arquivoAntigo("CREATE TABLE fila_impressao (idpk INTEGER PRIMARY KEY, empresa_idpk INTEGER)");
    TDm dm;
    Database& db = dm.Conexao();
    EXPECT_NO_THROW(db.open());
    EXPECT_TRUE(colunasDoIndice(db).isEmpty());
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from fila_impressao")).toInt(), 1);
}

} // namespace
} // namespace zk::test

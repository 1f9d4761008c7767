#include "core/store/database.h"
#include "core/store/schema.h"
#include "core/store/statement.h"
#include "support/temp_data_root.h"

namespace {

class SchemaTest : public zk::test::TempDataRoot
{
protected:
    // The base SetUp runs first, before path() is used to place this test's file.
    void SetUp() override
    {
        TempDataRoot::SetUp();
        db = std::make_unique<zk::Database>(path("s.db"));
    }
    // Held by pointer so that it is built in SetUp, after the base SetUp has run.
    std::unique_ptr<zk::Database> db;
};

struct ColumnInfo
{
    QString name, type, defaultValue;
    bool notNull = false;
    int pk = 0;
};

std::vector<ColumnInfo> columnsOf(zk::Database& db, const QString& table)
{
    zk::Statement st(db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
    std::vector<ColumnInfo> out;
    while (st.step())
        out.push_back({st.columnText(1), st.columnText(2), st.columnText(4), st.columnInt64(3) != 0,
                       static_cast<int>(st.columnInt64(5))});
    return out;
}

TEST_F(SchemaTest, NewDatabaseGetsTheThirtyTablesInOrderWithTheirColumnCounts)
{
    struct Table
    {
        const char* name;
        int columns;
    };
    const Table expected[] = {
        {"config", 4},
        {"cidade", 6},
        {"pais", 2},
        {"empresa", 85},
        {"empresa_impressao", 14},
        {"erro", 5},
        {"exclusao", 5},
        {"produto", 56},
        {"produto_adicional", 13},
        {"produto_adicional_item", 12},
        {"produto_categoria", 7},
        {"produto_foto", 7},
        {"produto_origem", 2},
        {"produto_pacote_barra", 10},
        {"produto_unidade", 4},
        {"produto_etiqueta", 13},
        {"relatorio_empresa", 15},
        {"tabela_preco", 6},
        {"tabela_preco_excecao", 7},
        {"ultima_alteracao", 4},
        {"compra", 62},
        {"compra_item", 36},
        {"fila_impressao", 15},
        {"financeiro_movimento_pix", 9},
        {"financeiro_movimento_boleto", 9},
        {"usuario_logado", 9},
        {"usuario", 12},
        {"usuario_empresa", 9},
        {"sistema_integrado_parametro", 9},
        {"versao_app", 2},
    };
    const QStringList created = zk::CriarTabelasFaltantes(*db);
    // Asserted first because the loop below reads created by position, so the list must hold every
    // table, in the order written above.
    ASSERT_EQ(created.size(), 30);
    const QStringList inFile = db->tableNames();
    int i = 0;
    for (const auto& t : expected) {
        EXPECT_EQ(created.value(i), t.name);
        EXPECT_TRUE(inFile.contains(t.name)) << t.name;
        EXPECT_EQ(static_cast<int>(columnsOf(*db, t.name).size()), t.columns) << t.name;
        ++i;
    }
    // Opening again creates nothing.
    EXPECT_TRUE(zk::CriarTabelasFaltantes(*db).isEmpty());
}

TEST_F(SchemaTest, ColumnsKeepTheirDeclaredTypesDefaultsAndKeys)
{
    zk::CriarTabelasFaltantes(*db);
    struct Column
    {
        const char* table;
        const char* column;
        const char* type;
        const char* defaultValue;
        bool notNull;
        int pk;
    };
    // ultima_alteracao's pk 2 puts ula_empresa_idpk second in a composite key. Defaults are
    // compared as their declared text, so 0.000000 and 0 count as different values here.
    const Column expected[] = {
        {"config", "codigo", "INTEGER", "", false, 1},
        {"config", "usar_dados_empresa_impressao", "INTEGER", "0", false, 0},
        {"empresa", "emp_sistema_tipo_uso", "VARCHAR(1)", "'C'", true, 0},
        {"empresa", "emp_imposto_icmscredito", "DECIMAL(5,2)", "0", false, 0},
        {"empresa", "emp_financeiro_juros_mes", "DECIMAL(15,2)", "1.0", true, 0},
        {"empresa", "emp_certificado_CSC", "VARCHAR(100)", "NULL", false, 0},
        {"produto", "pro_codigo_interno", "BIGINT", "0", true, 0},
        {"produto", "pro_preco_venda", "FLOAT(15,10)", "0", false, 0},
        {"produto", "pro_produto_tipo_codigo", "VARCHAR(2)", "'00'", false, 0},
        {"produto_adicional", "pra_status", "INTEGER unsigned", "1", true, 0},
        {"produto_adicional", "pra_idpk", "VARCHAR(32)", "", true, 1},
        {"ultima_alteracao", "ula_empresa_idpk", "INTEGER", "", true, 2},
        {"compra", "com_fornecedor_pais", "VARCHAR(50)", "'BRASIL'", false, 0},
        {"compra_item", "coi_valor_frete", "FLOAT(12,6)", "0.000000", false, 0},
        {"fila_impressao", "imp_status", "INTEGER", "0", false, 0},
        {"financeiro_movimento_pix", "fmp_status", "varchar", "16", false, 0},
        {"usuario", "usu_nome", "VARCHAR (60)", "", true, 0},
        {"usuario_empresa", "padrao", "VARCHAR(1)", "N", true, 0},
        {"versao_app", "versao_bd", "VARCHAR(10)", "", false, 0},
    };
    for (const auto& c : expected) {
        bool found = false;
        for (const auto& info : columnsOf(*db, c.table)) {
            if (info.name != c.column)
                continue;
            found = true;
            EXPECT_EQ(info.type, c.type) << c.table << "." << c.column;
            EXPECT_EQ(info.defaultValue, c.defaultValue) << c.table << "." << c.column;
            EXPECT_EQ(info.notNull, c.notNull) << c.table << "." << c.column;
            EXPECT_EQ(info.pk, c.pk) << c.table << "." << c.column;
        }
        EXPECT_TRUE(found) << c.table << "." << c.column;
    }
    EXPECT_EQ(db->scalar("select count(*) from pragma_foreign_key_list('produto_pacote_barra')").toInt(), 3);
    // The reference from emp_sistema_idpk names sistema, a table that is not among the thirty
    // created, which is what makes the insert in EmpresaWritesNeedForeignKeysOff fail.
    EXPECT_EQ(db->scalar("select \"table\" from pragma_foreign_key_list('empresa') where \"from\" = "
                         "'emp_sistema_idpk'")
                  .toString(),
              "sistema");
    // SQLite keeps sqlite_sequence only once a table declared with AUTOINCREMENT has been created.
    EXPECT_EQ(db->scalar("select count(*) from sqlite_master where name = 'sqlite_sequence'").toInt(), 1);
}

TEST_F(SchemaTest, DefaultsOfColumnsLeftOutOfAnInsert)
{
    zk::CriarTabelasFaltantes(*db);
    // Turned off so these rows may point at users and companies that were never inserted.
    db->execute("pragma foreign_keys = off");
    db->execute(
        "insert into usuario_empresa (use_idpk, use_usuario_idpk, use_empresa_idpk) values (1, 1, 1)");
    db->execute("insert into fila_impressao (empresa_idpk) values (1)");
    db->execute("insert into financeiro_movimento_pix (fmp_idpk) values (1)");
    EXPECT_EQ(db->scalar("select padrao from usuario_empresa").toString(), "N");
    EXPECT_EQ(db->scalar("select imp_status from fila_impressao").toInt(), 0);
    // typeof shows the default 16 kept as text, because the column's varchar type gives it text
    // affinity.
    EXPECT_EQ(
        db->scalar("select typeof(fmp_status) || ':' || fmp_status from financeiro_movimento_pix").toString(),
        "text:16");
}

TEST_F(SchemaTest, EmpresaWritesNeedForeignKeysOff)
{
    zk::CriarTabelasFaltantes(*db);
    const QString insert = "insert into empresa (emp_idpk, emp_sistema_idpk) values (1, 1)";
    // With enforcement on, the reference to sistema, which is absent from the file, makes the
    // insert fail.
    EXPECT_THROW(db->execute(insert), zk::DatabaseError);
    db->execute("pragma foreign_keys = off");
    EXPECT_NO_THROW(db->execute(insert));
    db->execute("pragma foreign_keys = on");
}

TEST_F(SchemaTest, MissingTableIsCreatedAgainAndExistingOnesAreLeftAsTheyAre)
{
    // SQLite matches table names without regard to case, so CONFIG counts as config and is not
    // made again. Thirty tables minus config and produto gives the 28 below.
    db->execute("create table CONFIG (x TEXT)");
    db->execute("create table produto (pro_idpk INTEGER PRIMARY KEY)");
    const QStringList created = zk::CriarTabelasFaltantes(*db);
    EXPECT_EQ(created.size(), 28);
    EXPECT_FALSE(created.contains("config"));
    // produto keeps its single column: an existing table is not altered to add the declared ones.
    EXPECT_EQ(columnsOf(*db, "produto").size(), 1u);
    db->execute("drop table pais");
    EXPECT_EQ(zk::CriarTabelasFaltantes(*db), QStringList{"pais"});
}

} // namespace

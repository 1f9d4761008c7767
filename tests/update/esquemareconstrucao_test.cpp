// A program table made again by a script (a new table, the rows copied, the
// program's table dropped, the new one renamed to its name) is judged like
// one altered in place: what the program's statements rely on beyond its
// columns' names (AUTOINCREMENT, a NOT NULL column's default, a collation, a
// declared type, the rowid) must come back as it was. And what cannot refuse
// a row the program writes stays: a CHECK or a foreign key on a column the
// program never writes, a UNIQUE index holding the whole primary key. Each
// script is written plainly, quoted, and with "main." and capitals.
#include "core/base/clock.h"
#include "core/store/schema.h"
#include "esquema_fixture.h"
#include "support/named_rows.h"
#include "update/versaoapp.h"

#include <QString>

namespace zk::test {
namespace {

enum class Escrita
{
    Plain,
    Quoted,
    MainInCapitals,
};

std::string emCapitais(std::string texto)
{
    for (char& c : texto)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return texto;
}

// A column's name as the writing has it: pai_idpk, "Pai_Idpk" or PAI_IDPK.
std::string nome(const std::string& n, Escrita escrita)
{
    if (escrita == Escrita::MainInCapitals)
        return emCapitais(n);
    if (escrita == Escrita::Plain)
        return n;
    std::string titulo = n;
    for (size_t i = 0; i < titulo.size(); ++i)
        if (i == 0 || titulo[i - 1] == '_')
            titulo[i] = emCapitais(titulo.substr(i, 1))[0];
    return "\"" + titulo + "\"";
}

std::string tabela(const std::string& n, Escrita escrita)
{
    return escrita == Escrita::MainInCapitals ? "main." + emCapitais(n) : nome(n, escrita);
}

struct Coluna
{
    std::string nome, definicao;
};

// The table's columns with the named ones' definitions replaced, and more
// columns at the end.
std::vector<Coluna> com(std::vector<Coluna> colunas, const std::vector<Coluna>& trocadas)
{
    for (const Coluna& trocada : trocadas) {
        bool achou = false;
        for (Coluna& coluna : colunas)
            if (coluna.nome == trocada.nome) {
                coluna.definicao = trocada.definicao;
                achou = true;
            }
        if (!achou)
            colunas.push_back(trocada);
    }
    return colunas;
}

// The way SQLite changes what ALTER TABLE cannot: a new table, the rows,
// the program's table dropped, the new one renamed to its name. `resto`
// follows the columns inside the parentheses, `depois` the parentheses.
std::vector<std::string> refeita(const std::string& t, const std::vector<Coluna>& colunas, size_t copiadas,
                                 Escrita escrita, const std::string& resto = {},
                                 const std::string& depois = {})
{
    std::string definicoes, copia;
    for (size_t i = 0; i < colunas.size(); ++i) {
        definicoes += (i ? ", " : "") + nome(colunas[i].nome, escrita) + " " + colunas[i].definicao;
        if (i < copiadas)
            copia += (i ? ", " : "") + nome(colunas[i].nome, escrita);
    }
    const std::string nova = t + "_nova";
    return {"CREATE TABLE " + tabela(nova, escrita) + " (" + definicoes + resto + ")" + depois,
            "INSERT INTO " + tabela(nova, escrita) + " (" + copia + ") SELECT * FROM " + tabela(t, escrita),
            "DROP TABLE " + tabela(t, escrita),
            "ALTER TABLE " + tabela(nova, escrita) + " RENAME TO " + nome(t, escrita)};
}

// The other way round: the program's table renamed away, made again under
// its name, the rows copied, the old one dropped.
std::vector<std::string> refeitaDepoisDeRenomeada(const std::string& t, const std::vector<Coluna>& colunas,
                                                  Escrita escrita)
{
    std::string definicoes;
    for (size_t i = 0; i < colunas.size(); ++i)
        definicoes += (i ? ", " : "") + nome(colunas[i].nome, escrita) + " " + colunas[i].definicao;
    const std::string velha = t + "_velha";
    return {"ALTER TABLE " + tabela(t, escrita) + " RENAME TO " + nome(velha, escrita),
            "CREATE TABLE " + tabela(t, escrita) + " (" + definicoes + ")",
            "INSERT INTO " + tabela(t, escrita) + " SELECT * FROM " + tabela(velha, escrita),
            "DROP TABLE " + tabela(velha, escrita)};
}

std::vector<std::string> mais(std::vector<std::string> script, const std::vector<std::string>& depois)
{
    script.insert(script.end(), depois.begin(), depois.end());
    return script;
}

// As the program makes them.
const std::vector<Coluna> kFila = {
    {"idpk", "INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT"},
    {"doc_origem_id", "VARCHAR(32)"},
    {"doc_origem", "INTEGER"},
    {"empresa_idpk", "INTEGER NOT NULL"},
    {"imp_status", "INTEGER DEFAULT (0)"},
    {"imp_data_hora", "DATETIME"},
    {"imp_erro", "TEXT"},
    {"doc_tipo", "VARCHAR(20)"},
    {"doc_status", "VARCHAR(20)"},
    {"doc_data_hora", "DATETIME"},
    {"doc_dados", "TEXT"},
    {"doc_ultima_alteracao", "DATETIME"},
    {"doc_numero", "VARCHAR(45)"},
    {"doc_cliente", "VARCHAR(250)"},
    {"doc_valor_total", "FLOAT"},
};
const std::vector<Coluna> kUsuarioEmpresa = {
    {"use_idpk", "INTEGER PRIMARY KEY NOT NULL"},
    {"use_usuario_idpk", "INTEGER NOT NULL"},
    {"use_empresa_idpk", "INTEGER NOT NULL"},
    {"use_usuario_tipo_idpk", "INTEGER DEFAULT NULL"},
    {"use_comissao", "DECIMAL(15,2) DEFAULT 0"},
    {"use_status", "VARCHAR(1) NOT NULL DEFAULT 'A' COLLATE NOCASE"},
    {"use_ultima_alteracao", "DATETIME DEFAULT NULL"},
    {"use_tabela_preco_idpk", "INTEGER DEFAULT NULL"},
    {"padrao", "VARCHAR(1) NOT NULL DEFAULT N"},
};
const std::vector<Coluna> kPais = {
    {"pai_idpk", "INTEGER PRIMARY KEY NOT NULL"},
    {"pai_descricao", "VARCHAR(100) DEFAULT NULL COLLATE NOCASE"},
};

std::string chavesDeUsuarioEmpresa(Escrita escrita)
{
    return ", CONSTRAINT fk_usuarioempresa_empresa1 FOREIGN KEY (" + nome("use_empresa_idpk", escrita) +
           ") REFERENCES " + nome("empresa", escrita) + " (" + nome("emp_idpk", escrita) +
           ") ON DELETE RESTRICT ON UPDATE RESTRICT, CONSTRAINT fk_usuarioempresa_usuario1 FOREIGN KEY (" +
           nome("use_usuario_idpk", escrita) + ") REFERENCES " + nome("usuario", escrita) + " (" +
           nome("usu_idpk", escrita) + ") ON DELETE RESTRICT ON UPDATE RESTRICT";
}

std::vector<std::string> filaRefeita(const std::vector<Coluna>& trocadas, Escrita escrita)
{
    return refeita("fila_impressao", com(kFila, trocadas), kFila.size(), escrita);
}

std::vector<std::string> usuarioEmpresaRefeita(const std::vector<Coluna>& trocadas, Escrita escrita)
{
    return refeita("usuario_empresa", com(kUsuarioEmpresa, trocadas), kUsuarioEmpresa.size(), escrita,
                   chavesDeUsuarioEmpresa(escrita));
}

std::vector<std::string> paisRefeita(const std::vector<Coluna>& trocadas, Escrita escrita,
                                     const std::string& depois = {})
{
    return refeita("pais", com(kPais, trocadas), kPais.size(), escrita, {}, depois);
}

const QString kQueueAutoincrement =
    QStringLiteral("it dropped AUTOINCREMENT from the program's table fila_impressao");
const QString kStatusDefault = QStringLiteral(
    "it changed the default of the program's column usuario_empresa.use_status from 'A' to none");
const QString kPadraoDefault =
    QStringLiteral("it changed the default of the program's column usuario_empresa.padrao from N to none");
const QString kOriginCollation = QStringLiteral(
    "it changed the collation of the program's column fila_impressao.doc_origem_id from BINARY to NOCASE");
const QString kCheckFails =
    QStringLiteral("it added a CHECK to the program's table produto that the program's new rows fail");
const QString kChaveEstrangeiraEmProduto =
    QStringLiteral("it added a foreign key to the program's table produto");

// Documents in the queue: the copy writes the new table's AUTOINCREMENT
// counter, which SQLite does itself inside the fence.
const std::vector<std::string> kDocumentos = {
    "insert into fila_impressao (empresa_idpk, doc_numero) values (1, '10'), (1, '11')"};

const Coluna kFilaSemAutoincremento{"idpk", "INTEGER NOT NULL PRIMARY KEY"};
const Coluna kStatusSemPadrao{"use_status", "VARCHAR(1) NOT NULL COLLATE NOCASE"};
const Coluna kPadraoSemPadrao{"padrao", "VARCHAR(1) NOT NULL"};
const Coluna kOrigemNocase{"doc_origem_id", "VARCHAR(32) COLLATE NOCASE"};

const ProgramaCase kRebuildCases[] = {
    // The queue without AUTOINCREMENT gives a deleted document's key again.
    {"QueueWithoutAutoincrement", filaRefeita({kFilaSemAutoincremento}, Escrita::Plain), kQueueAutoincrement,
     kDocumentos},
    {"QueueWithoutAutoincrementQuoted", filaRefeita({kFilaSemAutoincremento}, Escrita::Quoted),
     kQueueAutoincrement},
    {"QueueWithoutAutoincrementMainInCapitals",
     filaRefeita({kFilaSemAutoincremento}, Escrita::MainInCapitals), kQueueAutoincrement},
    // A NOT NULL column without its default fails the inserts that leave it out.
    {"StatusWithoutItsDefault", usuarioEmpresaRefeita({kStatusSemPadrao}, Escrita::Plain), kStatusDefault},
    {"StatusWithoutItsDefaultQuoted", usuarioEmpresaRefeita({kStatusSemPadrao}, Escrita::Quoted),
     kStatusDefault},
    {"StatusWithoutItsDefaultMainInCapitals",
     usuarioEmpresaRefeita({kStatusSemPadrao}, Escrita::MainInCapitals), kStatusDefault},
    {"PadraoWithoutItsDefault", usuarioEmpresaRefeita({kPadraoSemPadrao}, Escrita::Plain), kPadraoDefault},
    {"PadraoWithoutItsDefaultQuoted", usuarioEmpresaRefeita({kPadraoSemPadrao}, Escrita::Quoted),
     kPadraoDefault},
    {"PadraoWithoutItsDefaultMainInCapitals",
     usuarioEmpresaRefeita({kPadraoSemPadrao}, Escrita::MainInCapitals), kPadraoDefault},
    {"StatusWithAnotherDefault",
     usuarioEmpresaRefeita({{"use_status", "VARCHAR(1) NOT NULL DEFAULT 'I' COLLATE NOCASE"}},
                           Escrita::Plain),
     QStringLiteral(
         "it changed the default of the program's column usuario_empresa.use_status from 'A' to 'I'")},
    // Another collation: the documents' origins compare otherwise.
    {"OriginUnderNocase", filaRefeita({kOrigemNocase}, Escrita::Plain), kOriginCollation},
    {"OriginUnderNocaseQuoted", filaRefeita({kOrigemNocase}, Escrita::Quoted), kOriginCollation},
    {"OriginUnderNocaseMainInCapitals", filaRefeita({kOrigemNocase}, Escrita::MainInCapitals),
     kOriginCollation},
    {"TotalAsText", filaRefeita({{"doc_valor_total", "TEXT"}}, Escrita::Plain),
     QStringLiteral(
         "it changed the declared type of the program's column fila_impressao.doc_valor_total from "
         "FLOAT to TEXT")},
    {"QueueRenamedAwayAndMadeAgainWithoutAutoincrement",
     refeitaDepoisDeRenomeada("fila_impressao", com(kFila, {kFilaSemAutoincremento}), Escrita::Quoted),
     kQueueAutoincrement},
    {"PadraoAsAnotherString",
     usuarioEmpresaRefeita({{"padrao", "VARCHAR(1) NOT NULL DEFAULT 'S'"}}, Escrita::Plain),
     QStringLiteral("it changed the default of the program's column usuario_empresa.padrao from N to 'S'")},
    {"CountryWithoutRowid", paisRefeita({}, Escrita::Plain, " WITHOUT ROWID"),
     QStringLiteral("it made the program's table pais WITHOUT ROWID")},
    // Its harmless neighbour: the table made again as it was, the program's
    // indexes too, with a plain index and a column with a default of its own.
    {"QueueAsItWas", filaRefeita({}, Escrita::Plain), {}, kDocumentos},
    {"QueueAsItWasQuoted", filaRefeita({}, Escrita::Quoted), {}, kDocumentos},
    {"QueueAsItWasMainInCapitals", filaRefeita({}, Escrita::MainInCapitals), {}, kDocumentos},
    {"UserCompanyAsItWas", usuarioEmpresaRefeita({}, Escrita::Plain), {}},
    {"UserCompanyAsItWasQuoted", usuarioEmpresaRefeita({}, Escrita::Quoted), {}},
    {"UserCompanyAsItWasMainInCapitals", usuarioEmpresaRefeita({}, Escrita::MainInCapitals), {}},
    {"UserCompanyWithItsTypesAndDefaultsInOtherCapitals",
     usuarioEmpresaRefeita({{"use_status", "varchar(1) not null default 'A' collate nocase"},
                            {"use_usuario_tipo_idpk", "integer"},
                            {"use_comissao", "Decimal (15, 2) Default 0"}},
                           Escrita::Plain),
     {}},
    {"QueueRenamedAwayAndMadeAgainAsItWas",
     refeitaDepoisDeRenomeada("fila_impressao", kFila, Escrita::MainInCapitals),
     {},
     kDocumentos},
    // N and 'N' are the same default to SQLite.
    {"PadraoWrittenAsAString",
     usuarioEmpresaRefeita({{"padrao", "VARCHAR(1) NOT NULL DEFAULT 'N'"}}, Escrita::Plain),
     {}},
    {"PadraoWrittenAsAQuotedName",
     usuarioEmpresaRefeita({{"padrao", "VARCHAR(1) NOT NULL DEFAULT \"N\""}}, Escrita::Quoted),
     {}},
    {"CountryWithAColumnAndAnIndex",
     mais(paisRefeita({{"pai_sigla", "VARCHAR(2) DEFAULT 'BR'"}}, Escrita::Quoted),
          {"CREATE INDEX \"Ix_Pais_Sigla\" ON \"Pais\" (\"Pai_Sigla\")"}),
     {}},
    // Renamed and back, or its rows changed: the table is as it was.
    {"RenamedAndBack",
     {"alter table produto rename to produto_x", "alter table produto_x rename to produto"},
     {}},
    {"RenamedAndBackQuoted",
     {"alter table \"Produto\" rename to \"Produto_X\"", "alter table \"Produto_X\" rename to \"Produto\""},
     {}},
    {"RenamedAndBackMainInCapitals",
     {"ALTER TABLE main.PRODUTO RENAME TO PRODUTO_X", "ALTER TABLE main.PRODUTO_X RENAME TO PRODUTO"},
     {}},
    {"ProgramRowsUpdated",
     {"insert into produto (pro_idpk, pro_empresa_idpk, pro_descricao) values (1, 1, 'a')",
      "update produto set pro_tipo = 'P' where pro_tipo = 'S'"},
     {}},
    {"ProgramRowsUpdatedQuoted",
     {"insert into \"Produto\" (\"Pro_Idpk\", \"Pro_Empresa_Idpk\", \"Pro_Descricao\") values (1, 1, 'a')",
      "update \"Produto\" set \"Pro_Tipo\" = 'P' where \"Pro_Tipo\" = 'S'"},
     {}},
    {"ProgramRowsUpdatedMainInCapitals",
     {"INSERT INTO main.PRODUTO (PRO_IDPK, PRO_EMPRESA_IDPK, PRO_DESCRICAO) VALUES (1, 1, 'a')",
      "UPDATE main.PRODUTO SET PRO_TIPO = 'P' WHERE PRO_TIPO = 'S'"},
     {}},

    // A CHECK on a new column the program never writes: its inserts leave it
    // NULL, which passes, and its updates leave it alone.
    {"CheckOnANewNullableColumn",
     {"alter table produto add column pro_lote integer check (pro_lote > 0)"},
     {}},
    {"CheckOnANewNullableColumnQuoted",
     {"alter table \"Produto\" add column \"Pro_Lote\" integer check (\"Pro_Lote\" > 0)"},
     {}},
    {"CheckOnANewNullableColumnMainInCapitals",
     {"ALTER TABLE main.PRODUTO ADD COLUMN PRO_LOTE INTEGER CONSTRAINT C CHECK (PRO_LOTE > 0)"},
     {}},
    {"CheckOnANewColumnThatItsDefaultPasses",
     {"alter table produto add column pro_lote integer default 1 check (pro_lote > 0)"},
     {}},
    // Its neighbours: a CHECK that the program's rows fail.
    {"CheckThatItsDefaultFails",
     {"alter table produto add column pro_lote integer default 0 check (pro_lote > 0)"},
     kCheckFails},
    {"CheckThatNullFails",
     {"alter table \"Produto\" add column \"Pro_Lote\" integer check (\"Pro_Lote\" is not null)"},
     kCheckFails},
    {"CheckOnANewColumnAndAProgramColumn",
     {"ALTER TABLE main.PRODUTO ADD COLUMN PRO_LOTE INTEGER CHECK (PRO_LOTE IS NULL OR PRO_TIPO = 'S')"},
     QStringLiteral("it added a CHECK to the program's table produto on its column produto.pro_tipo")},

    // A foreign key on a new column the program never writes, into a table
    // of the script's own by its key: SQLite checks nothing for a NULL.
    {"ForeignKeyOnANewNullableColumn",
     {"create table lote (id integer primary key)",
      "alter table produto add column pro_lote_id integer references lote (id)"},
     {}},
    {"ForeignKeyOnANewNullableColumnQuoted",
     {"create table \"Lote\" (\"Id\" integer primary key)",
      "alter table \"Produto\" add column \"Pro_Lote_Id\" integer references \"LOTE\" (\"ID\")"},
     {}},
    {"ForeignKeyOnANewNullableColumnMainInCapitals",
     {"CREATE TABLE main.LOTE (CODIGO TEXT, ID INTEGER, UNIQUE (ID))",
      "ALTER TABLE main.PRODUTO ADD COLUMN PRO_LOTE_ID INTEGER REFERENCES Lote (Id)"},
     {}},
    // Its neighbours: a key SQLite cannot find fails every insert, a default
    // is checked at each one, and a program column is written.
    {"ForeignKeyIntoATableWithoutThatKey",
     {"create table lote (id integer)",
      "alter table produto add column pro_lote_id integer references lote (id)"},
     kChaveEstrangeiraEmProduto},
    {"ForeignKeyIntoNoTable",
     {"alter table \"Produto\" add column \"Pro_Lote_Id\" integer references \"Lote\" (\"Id\")"},
     kChaveEstrangeiraEmProduto},
    {"ForeignKeyOnANewColumnIntoAProgramTable",
     {"alter table produto add column pro_pais_id integer references pais (pai_idpk)"},
     kChaveEstrangeiraEmProduto},
    {"ForeignKeyOnANewColumnWithADefault",
     mais({"CREATE TABLE main.LOTE (ID INTEGER PRIMARY KEY)"},
          paisRefeita({{"pai_lote_id", "INTEGER DEFAULT 1 REFERENCES LOTE (ID)"}}, Escrita::MainInCapitals)),
     QStringLiteral("it added a foreign key to the program's table pais")},
    {"ForeignKeyOnAProgramColumn",
     mais({"create table lote (id integer primary key)"},
          paisRefeita({{"pai_descricao", "VARCHAR(100) DEFAULT NULL COLLATE NOCASE REFERENCES lote (id)"}},
                      Escrita::Plain)),
     QStringLiteral("it added a foreign key to the program's table pais")},

    // A UNIQUE index holding the whole primary key refuses no row the key takes.
    {"UniqueIndexHoldingThePrimaryKey", {"create unique index u on produto (pro_descricao, pro_idpk)"}, {}},
    {"UniqueIndexHoldingThePrimaryKeyQuoted",
     {"create unique index \"U\" on \"Produto\" (\"Pro_Idpk\" desc, \"Pro_Descricao\")"},
     {}},
    {"UniqueIndexHoldingThePrimaryKeyMainInCapitals",
     {"CREATE UNIQUE INDEX main.U ON ULTIMA_ALTERACAO (ULA_IDPK, ULA_ULTIMA_ALTERACAO, ULA_EMPRESA_IDPK, "
      "ULA_TABELA)"},
     {}},
    // Its neighbours: part of the key, or the key compared otherwise.
    {"UniqueIndexHoldingPartOfThePrimaryKey",
     {"create unique index u on ultima_alteracao (ula_tabela, ula_empresa_idpk)"},
     QStringLiteral("it added UNIQUE (ula_tabela collate nocase, ula_empresa_idpk collate binary) to the "
                    "program's table ultima_alteracao")},
    {"UniqueIndexHoldingThePrimaryKeyUnderAnotherCollation",
     {"create unique index u on produto_adicional (pra_idpk collate nocase, pra_nome)"},
     QStringLiteral(
         "it added UNIQUE (pra_idpk collate nocase, pra_nome collate binary) to the program's table "
         "produto_adicional")},

    // The countries renamed away take the cities' foreign key with them.
    {"CountryRenamedAwayAndMadeAgain", refeitaDepoisDeRenomeada("pais", kPais, Escrita::Plain),
     QStringLiteral("it added a foreign key to the program's table cidade")},
    // A NOT NULL column whose default is NULL fails the program's inserts.
    {"ColumnNotNullWithANullDefault",
     paisRefeita({{"pai_sigla", "VARCHAR(2) NOT NULL DEFAULT NULL"}}, Escrita::Plain),
     QStringLiteral("it left the column pais.pai_sigla NOT NULL without a default")},

    // A NOT NULL column without a default an older release's script left
    // is not the new script's to answer for.
    {"HarmlessBesideAnOlderNotNullColumn",
     {"alter table pais add column pai_codigo integer default 0"},
     {},
     paisRefeita({{"pai_sigla", "VARCHAR(2) NOT NULL"}}, Escrita::Plain)},
    {"HarmlessBesideAnOlderNotNullColumnQuoted",
     {"create index \"Ix_Pais_Sigla\" on \"Pais\" (\"Pai_Sigla\")"},
     {},
     paisRefeita({{"pai_sigla", "VARCHAR(2) NOT NULL"}}, Escrita::Quoted)},
};

class RebuildTable : public EsquemaFixture, public ::testing::TestWithParam<ProgramaCase>
{
protected:
    RebuildTable() { CriarTabelasFaltantes(db); }

    // The program's indexes on the queue, as the file holds them: a script
    // that makes the queue again makes them again.
    std::vector<std::string> indicesDaFila()
    {
        std::vector<std::string> indices;
        Statement st(db, QStringLiteral("select sql from sqlite_master where type = 'index' and "
                                        "tbl_name = 'fila_impressao' and sql is not null order by name"));
        while (st.step())
            indices.push_back(st.columnText(0).toStdString());
        return indices;
    }
};

TEST_P(RebuildTable, WhatTheProgramReliesOnMustComeBack)
{
    const ProgramaCase& c = GetParam();
    for (const std::string& statement : c.before)
        db.execute(QString::fromStdString(statement));
    std::vector<std::string> script = c.statements;
    for (const std::string& statement : c.statements)
        if (QString::fromStdString(statement).startsWith(QStringLiteral("drop table"), Qt::CaseInsensitive) &&
            QString::fromStdString(statement).contains(QStringLiteral("fila_impressao"),
                                                       Qt::CaseInsensitive)) {
            script = mais(script, indicesDaFila());
            break;
        }
    const long long documentos = rows(QStringLiteral("fila_impressao"));
    expectScript(script, c.reason);
    // Set aside or committed, the documents and the program's indexes are
    // there, and the next release's start records its version.
    EXPECT_EQ(rows(QStringLiteral("fila_impressao")), documentos);
    EXPECT_TRUE(indicesFaltantes(db).isEmpty()) << indicesFaltantes(db).join(QLatin1Char(' ')).toStdString();
    EXPECT_NO_THROW(update::GravarVersaoBd(db, QString::number(kPrograma), Clock::now()));
}

INSTANTIATE_TEST_SUITE_P(Scripts, RebuildTable, ::testing::ValuesIn(kRebuildCases), RowName{});

} // namespace
} // namespace zk::test

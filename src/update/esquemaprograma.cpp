#include "update/esquemaprograma.h"

#include "core/store/database.h"
#include "core/store/databaseerror.h"
#include "core/store/schema.h"
#include "core/store/sqltext.h"
#include "core/store/statement.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace zk::update {
namespace {

// The columns of each program table as the program makes it, read from the
// tables made in a database of their own in memory.
std::map<QString, QSet<QString>> colunasDoPrograma()
{
    sqlite3* aberto = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &aberto, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> memoria(aberto, &sqlite3_close);
    if (rc != SQLITE_OK)
        throw std::runtime_error("the program's tables cannot be made in memory");
    std::map<QString, QSet<QString>> colunas;
    for (const TableSchema& t : tabelasDoBanco()) {
        if (sqlite3_exec(memoria.get(), t.createSql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("the program's table cannot be made in memory: ") + t.name);
        sqlite3_stmt* st = nullptr;
        const std::string sql = std::string("select lower(name) from pragma_table_info('") + t.name + "')";
        if (sqlite3_prepare_v2(memoria.get(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("the program's columns cannot be read: ") + t.name);
        QSet<QString>& daTabela = colunas[QString::fromLatin1(t.name)];
        while (sqlite3_step(st) == SQLITE_ROW)
            daTabela.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
        sqlite3_finalize(st);
    }
    return colunas;
}

// A default's text, where DEFAULT NULL and none give the same NULL, and a
// name stands for the string it gives (SQLite takes DEFAULT N, or "N", as
// 'N'; TRUE, FALSE and CURRENT_TIME and its kin are no names there).
QString padraoComparavel(const QString& padrao)
{
    if (padrao.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return {};
    static const QRegularExpression nome(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    static const QRegularExpression palavraChave(
        QStringLiteral("^(true|false|current_(time|date|timestamp))$"),
        QRegularExpression::CaseInsensitiveOption);
    QString texto;
    if (padrao.size() >= 2 && padrao.front() == QLatin1Char('"') && padrao.back() == QLatin1Char('"'))
        texto = padrao.mid(1, padrao.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    else if (nome.match(padrao).hasMatch() && !palavraChave.match(padrao).hasMatch())
        texto = padrao;
    else
        return padrao;
    return QLatin1Char('\'') + texto.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// What a column's metadata gives: its collation, and whether it is the
// rowid counted by AUTOINCREMENT.
struct MetadadosColuna
{
    QString colacao;
    bool autoincremento = false;
};

MetadadosColuna metadadosDaColuna(Database& db, const QString& tabela, const QString& coluna)
{
    const QByteArray nomeTabela = tabela.toUtf8();
    const QByteArray nomeColuna = coluna.toUtf8();
    const char* colacao = nullptr;
    int autoincremento = 0;
    if (sqlite3_table_column_metadata(db.handle(), "main", nomeTabela.constData(), nomeColuna.constData(),
                                      nullptr, &colacao, nullptr, nullptr, &autoincremento) != SQLITE_OK)
        throw std::runtime_error("a column's metadata cannot be read: " + nomeTabela.toStdString() + "." +
                                 nomeColuna.toStdString());
    return {QString::fromUtf8(colacao ? colacao : "BINARY"), autoincremento != 0};
}

// The columns of the table and whether one of them is an AUTOINCREMENT key.
std::map<QString, ColunaPrograma> lerColunas(Database& db, const QString& tabela, bool* autoincremento)
{
    std::map<QString, ColunaPrograma> colunas;
    Statement st(db, QStringLiteral("select lower(name), \"notnull\", dflt_value, coalesce(type, '') "
                                    "from pragma_table_info(:tabela, 'main')"));
    st.bind(QStringLiteral(":tabela"), tabela);
    while (st.step()) {
        ColunaPrograma& coluna = colunas[st.columnText(0)];
        coluna.naoNula = st.columnInt64(1) != 0;
        coluna.padrao = st.isNull(2) ? QString() : st.columnText(2).trimmed();
        coluna.temPadrao = !padraoComparavel(coluna.padrao).isEmpty();
        coluna.tipo = st.columnText(3);
    }
    for (auto& [nome, coluna] : colunas) {
        const MetadadosColuna metadados = metadadosDaColuna(db, tabela, nome);
        coluna.colacao = metadados.colacao;
        if (autoincremento && metadados.autoincremento)
            *autoincremento = true;
    }
    return colunas;
}

QString entradaDeChave(const QString& coluna, const QString& colacao)
{
    return QStringLiteral("%1 collate %2").arg(coluna, nomeSqlite(colacao));
}

// The primary key's columns, each compared as the key compares it: by its
// own index's collation when it has one (a key that is not the rowid), by
// the column's otherwise.
QStringList primariaDaTabela(Database& db, const QString& tabela,
                             const std::map<QString, ColunaPrograma>& colunas)
{
    QStringList primaria;
    Statement indice(db,
                     QStringLiteral("select lower(x.name), x.coll from pragma_index_list(:tabela, 'main') l, "
                                    "pragma_index_xinfo(l.name, 'main') x "
                                    "where l.origin = 'pk' and x.key order by x.seqno"));
    indice.bind(QStringLiteral(":tabela"), tabela);
    while (indice.step())
        primaria << entradaDeChave(indice.columnText(0), indice.columnText(1));
    if (!primaria.isEmpty())
        return primaria;
    Statement chave(db, QStringLiteral("select lower(name) from pragma_table_info(:tabela, 'main') "
                                       "where pk order by pk"));
    chave.bind(QStringLiteral(":tabela"), tabela);
    while (chave.step())
        primaria << entradaDeChave(chave.columnText(0), colunas.at(chave.columnText(0)).colacao);
    return primaria;
}

// Each UNIQUE index of the table and its primary key, as text -> its key
// columns: what refuses a row that another row already has.
std::map<QString, QStringList> unicasDaTabela(Database& db, const QString& tabela,
                                              const QStringList& primaria)
{
    struct Indice
    {
        QStringList texto, colunas;
        bool parcial = false;
    };
    std::map<QString, Indice> indices;
    Statement st(db, QStringLiteral("select l.name, l.partial, lower(x.name), lower(x.coll), x.desc "
                                    "from pragma_index_list(:tabela, 'main') l, "
                                    "pragma_index_xinfo(l.name, 'main') x "
                                    "where l.\"unique\" and x.key order by l.name, x.seqno"));
    st.bind(QStringLiteral(":tabela"), tabela);
    while (st.step()) {
        Indice& indice = indices[st.columnText(0)];
        const QString coluna = entradaDeChave(
            st.isNull(2) ? QStringLiteral("<expression>") : st.columnText(2), st.columnText(3));
        indice.colunas << coluna;
        indice.texto << coluna + (st.columnInt64(4) != 0 ? QStringLiteral(" desc") : QString());
        indice.parcial = st.columnInt64(1) != 0;
    }
    std::map<QString, QStringList> unicas;
    for (const auto& [nome, indice] : indices)
        unicas[QStringLiteral("UNIQUE (%1)%2")
                   .arg(indice.texto.join(QStringLiteral(", ")),
                        indice.parcial ? QStringLiteral(" WHERE ...") : QString())] = indice.colunas;
    if (!primaria.isEmpty()) {
        QStringList nomes;
        for (const QString& coluna : primaria)
            nomes << coluna.section(QLatin1Char(' '), 0, 0);
        unicas[QStringLiteral("PRIMARY KEY (%1)").arg(nomes.join(QStringLiteral(", ")))] = primaria;
    }
    return unicas;
}

bool semRowid(Database& db, const QString& tabela)
{
    Statement st(db, QStringLiteral("select wr from pragma_table_list(:tabela) where schema = 'main'"));
    st.bind(QStringLiteral(":tabela"), tabela);
    return st.step() && st.columnInt64(0) != 0;
}

// Every foreign key of the main schema, as text.
std::map<QString, EstrangeiraPrograma> estrangeirasDoBanco(Database& db)
{
    struct Chave
    {
        QString filha, mae, regras;
        QStringList de, para;
    };
    std::map<std::pair<QString, qint64>, Chave> chaves;
    Statement st(db, QStringLiteral("select lower(m.name), f.id, lower(f.\"table\"), lower(f.\"from\"), "
                                    "lower(coalesce(f.\"to\", '')), f.on_update, f.on_delete, f.match "
                                    "from main.sqlite_master m, pragma_foreign_key_list(m.name, 'main') f "
                                    "where m.type = 'table' order by m.name, f.id, f.seq"));
    while (st.step()) {
        Chave& c = chaves[{st.columnText(0), st.columnInt64(1)}];
        c.filha = st.columnText(0);
        c.mae = st.columnText(2);
        c.de << st.columnText(3);
        c.para << st.columnText(4);
        c.regras = QStringLiteral("ON UPDATE %1 ON DELETE %2 MATCH %3")
                       .arg(st.columnText(5), st.columnText(6), st.columnText(7));
    }
    std::map<QString, EstrangeiraPrograma> estrangeiras;
    for (const auto& [id, c] : chaves) {
        const QString texto = QStringLiteral("%1 (%2) REFERENCES %3 (%4) %5")
                                  .arg(c.filha, c.de.join(QStringLiteral(", ")), c.mae,
                                       c.para.join(QStringLiteral(", ")), c.regras);
        estrangeiras[texto] = {c.filha, c.mae, c.de};
    }
    return estrangeiras;
}

// A declared type as the program reads it: letters in any case, blanks
// around its parentheses and commas aside.
QString tipoComparavel(const QString& tipo)
{
    QString texto = nomeSqlite(tipo.simplified());
    for (const char* sinal : {"(", ")", ","}) {
        texto.replace(QStringLiteral(" %1").arg(QLatin1String(sinal)), QLatin1String(sinal));
        texto.replace(QStringLiteral("%1 ").arg(QLatin1String(sinal)), QLatin1String(sinal));
    }
    return texto;
}

QString padraoMostrado(const QString& padrao)
{
    return padraoComparavel(padrao).isEmpty() ? QStringLiteral("none") : padrao;
}

// What the program's statements read of a program column beyond its name:
// its declared type (the conversion of its values), its default (what the
// inserts that leave it out store) and its collation (how its values
// compare, and what the program's indexes on it hold).
QString motivoDefinicao(const QString& tabela, const QString& coluna, const ColunaPrograma& antiga,
                        const ColunaPrograma& atual)
{
    if (tipoComparavel(atual.tipo) != tipoComparavel(antiga.tipo))
        return QStringLiteral("it changed the declared type of the program's column %1.%2 from %3 to %4")
            .arg(tabela, coluna, antiga.tipo, atual.tipo);
    if (padraoComparavel(atual.padrao) != padraoComparavel(antiga.padrao))
        return QStringLiteral("it changed the default of the program's column %1.%2 from %3 to %4")
            .arg(tabela, coluna, padraoMostrado(antiga.padrao), padraoMostrado(atual.padrao));
    if (nomeSqlite(atual.colacao) != nomeSqlite(antiga.colacao))
        return QStringLiteral("it changed the collation of the program's column %1.%2 from %3 to %4")
            .arg(tabela, coluna, antiga.colacao, atual.colacao);
    return {};
}

// A program table made again without its AUTOINCREMENT (its deleted keys
// are given out again) or with another rowid.
QString motivoForma(const QString& tabela, const TabelaPrograma& antiga, const TabelaPrograma& atual)
{
    if (antiga.autoincremento != atual.autoincremento)
        return antiga.autoincremento
                   ? QStringLiteral("it dropped AUTOINCREMENT from the program's table %1").arg(tabela)
                   : QStringLiteral("it added AUTOINCREMENT to the program's table %1").arg(tabela);
    if (antiga.semRowid != atual.semRowid)
        return atual.semRowid ? QStringLiteral("it made the program's table %1 WITHOUT ROWID").arg(tabela)
                              : QStringLiteral("it gave the program's table %1 a rowid").arg(tabela);
    return {};
}

// A program table or one of its columns dropped or renamed, or made again
// otherwise; a NOT NULL added to one of its columns (the program writes NULL
// into them), or a column the program's inserts leave out that takes no
// NULL and has no default.
QString motivoColunas(const EsquemaPrograma& antes, const EsquemaPrograma& depois)
{
    for (const auto& [tabela, tabelaAntes] : antes.tabelas) {
        const auto agora = depois.tabelas.find(tabela);
        if (agora == depois.tabelas.end())
            return QStringLiteral("it dropped or renamed the program's table %1").arg(tabela);
        const std::map<QString, ColunaPrograma>& colunasAntes = tabelaAntes.colunas;
        for (const auto& [coluna, antiga] : colunasAntes)
            if (colunaDoPrograma(tabela, coluna) && !agora->second.colunas.count(coluna))
                return QStringLiteral("it dropped or renamed the program's column %1.%2").arg(tabela, coluna);
        if (QString motivo = motivoForma(tabela, tabelaAntes, agora->second); !motivo.isEmpty())
            return motivo;
        for (const auto& [coluna, atual] : agora->second.colunas) {
            const auto antiga = colunasAntes.find(coluna);
            const bool existia = antiga != colunasAntes.end();
            const bool doPrograma = colunaDoPrograma(tabela, coluna);
            if (existia && doPrograma && atual.naoNula && !antiga->second.naoNula)
                return QStringLiteral("it made the program's column %1.%2 NOT NULL").arg(tabela, coluna);
            if (existia && doPrograma)
                if (QString motivo = motivoDefinicao(tabela, coluna, antiga->second, atual);
                    !motivo.isEmpty())
                    return motivo;
            const bool semNulo = atual.naoNula && !atual.temPadrao;
            if (semNulo && !doPrograma && !(existia && antiga->second.naoNula && !antiga->second.temPadrao))
                return QStringLiteral("it left the column %1.%2 NOT NULL without a default in the program's "
                                      "table %1")
                    .arg(tabela, coluna);
        }
    }
    return {};
}

// A UNIQUE index that holds each column of the primary key as the key
// compares it refuses no row the key takes.
bool guardaAPrimaria(const QStringList& colunas, const TabelaPrograma& antes, const TabelaPrograma& depois)
{
    if (depois.primaria.isEmpty() || depois.primaria != antes.primaria)
        return false;
    return std::all_of(depois.primaria.begin(), depois.primaria.end(),
                       [&](const QString& coluna) { return colunas.contains(coluna); });
}

QString motivoUnicas(const EsquemaPrograma& antes, const EsquemaPrograma& depois)
{
    for (const auto& [tabela, atual] : depois.tabelas) {
        const auto anterior = antes.tabelas.find(tabela);
        if (anterior == antes.tabelas.end())
            continue;
        for (const auto& [unica, colunas] : atual.unicas) {
            if (anterior->second.unicas.count(unica))
                continue;
            if (unica.startsWith(QLatin1String("UNIQUE")) &&
                guardaAPrimaria(colunas, anterior->second, atual))
                continue;
            return QStringLiteral("it added %1 to the program's table %2").arg(unica, tabela);
        }
    }
    return {};
}

// A foreign key on columns of a program table that the program never
// writes and its inserts leave NULL is checked for none of its rows, as
// long as SQLite finds the parent's key: a missing parent table or one
// without that key fails every insert ("no such table", "foreign key
// mismatch"). SQLite resolves the parent when it prepares a write of those
// columns, so the key is found when such an UPDATE prepares.
bool estrangeiraInofensiva(Database& db, const EstrangeiraPrograma& chave, const EsquemaPrograma& antes,
                           const EsquemaPrograma& depois)
{
    if (antes.tabelas.count(chave.mae) || !depois.tabelas.count(chave.filha))
        return false;
    const std::map<QString, ColunaPrograma>& colunas = depois.tabelas.at(chave.filha).colunas;
    QStringList atribuicoes;
    for (const QString& nome : chave.colunas) {
        const auto coluna = colunas.find(nome);
        if (coluna == colunas.end() || colunaDoPrograma(chave.filha, nome) || coluna->second.naoNula ||
            coluna->second.temPadrao)
            return false;
        atribuicoes << quoteIdentifier(nome) + QStringLiteral(" = NULL");
    }
    try {
        Statement escrita(db, QStringLiteral("UPDATE main.%1 SET %2 WHERE 0")
                                  .arg(quoteIdentifier(chave.filha), atribuicoes.join(QStringLiteral(", "))));
    } catch (const DatabaseError&) {
        return false;
    }
    return true;
}

QString motivoEstrangeiras(Database& db, const EsquemaPrograma& antes, const EsquemaPrograma& depois)
{
    for (const auto& [texto, chave] : depois.estrangeiras) {
        if (antes.estrangeiras.count(texto))
            continue;
        if (antes.tabelas.count(chave.filha) && !estrangeiraInofensiva(db, chave, antes, depois))
            return QStringLiteral("it added a foreign key to the program's table %1 (%2)")
                .arg(chave.filha, texto);
        if (antes.tabelas.count(chave.mae))
            return QStringLiteral("it left a foreign key naming the program's table %1 (%2)")
                .arg(chave.mae, texto);
    }
    return {};
}

} // namespace

QString nomeSqlite(const QString& nome)
{
    QString minusculo = nome;
    for (QChar& c : minusculo)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return minusculo;
}

bool colunaDoPrograma(const QString& tabela, const QString& coluna)
{
    static const std::map<QString, QSet<QString>> doPrograma = colunasDoPrograma();
    const auto colunas = doPrograma.find(nomeSqlite(tabela));
    return colunas != doPrograma.end() && colunas->second.contains(nomeSqlite(coluna));
}

std::map<QString, ColunaPrograma> colunasDaTabela(Database& db, const QString& tabela)
{
    return lerColunas(db, tabela, nullptr);
}

EsquemaPrograma lerEsquemaPrograma(Database& db)
{
    EsquemaPrograma esquema;
    for (const TableSchema& t : tabelasDoBanco()) {
        const QString nome = QString::fromLatin1(t.name);
        TabelaPrograma tabela;
        tabela.colunas = lerColunas(db, nome, &tabela.autoincremento);
        if (tabela.colunas.empty())
            continue;
        tabela.primaria = primariaDaTabela(db, nome, tabela.colunas);
        tabela.unicas = unicasDaTabela(db, nome, tabela.primaria);
        tabela.semRowid = semRowid(db, nome);
        esquema.tabelas[nome] = std::move(tabela);
    }
    esquema.estrangeiras = estrangeirasDoBanco(db);
    return esquema;
}

QString motivoEsquemaPrograma(Database& db, const EsquemaPrograma& antes)
{
    const EsquemaPrograma depois = lerEsquemaPrograma(db);
    if (QString texto = motivoColunas(antes, depois); !texto.isEmpty())
        return texto;
    if (QString texto = motivoEstrangeiras(db, antes, depois); !texto.isEmpty())
        return texto;
    return motivoUnicas(antes, depois);
}

QString motivoNomeDoPrograma(const QString& tipo, const QString& nome, const EsquemaPrograma& antes)
{
    const QString minusculo = nomeSqlite(nome);
    if (!nomesDoBanco().contains(minusculo))
        return {};
    if (tipo == QLatin1String("table") && antes.tabelas.count(minusculo))
        return {};
    return QStringLiteral("it gave its %1 the name %2, which the program gives its own").arg(tipo, nome);
}

} // namespace zk::update

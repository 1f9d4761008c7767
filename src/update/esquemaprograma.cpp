#include "update/esquemaprograma.h"

#include "core/store/database.h"
#include "core/store/schema.h"
#include "core/store/statement.h"

#include <QSet>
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

std::map<QString, ColunaPrograma> colunasDaTabela(Database& db, const QString& tabela)
{
    std::map<QString, ColunaPrograma> colunas;
    Statement st(db, QStringLiteral("select lower(name), \"notnull\", dflt_value is not null "
                                    "from pragma_table_info(:tabela, 'main')"));
    st.bind(QStringLiteral(":tabela"), tabela);
    while (st.step())
        colunas[st.columnText(0)] = {st.columnInt64(1) != 0, st.columnInt64(2) != 0};
    return colunas;
}

// Each UNIQUE index of the table and its primary key, as text: what refuses
// a row that another row already has.
std::set<QString> unicasDaTabela(Database& db, const QString& tabela)
{
    std::map<QString, QStringList> indices;
    std::set<QString> parciais;
    Statement st(db, QStringLiteral("select l.name, l.partial, lower(x.name), lower(x.coll), x.desc "
                                    "from pragma_index_list(:tabela, 'main') l, "
                                    "pragma_index_xinfo(l.name, 'main') x "
                                    "where l.\"unique\" and x.key order by l.name, x.seqno"));
    st.bind(QStringLiteral(":tabela"), tabela);
    while (st.step()) {
        QString coluna = st.isNull(2) ? QStringLiteral("<expression>") : st.columnText(2);
        coluna += QStringLiteral(" collate ") + st.columnText(3);
        if (st.columnInt64(4) != 0)
            coluna += QStringLiteral(" desc");
        indices[st.columnText(0)] << coluna;
        if (st.columnInt64(1) != 0)
            parciais.insert(st.columnText(0));
    }
    std::set<QString> unicas;
    for (const auto& [nome, colunas] : indices)
        unicas.insert(QStringLiteral("UNIQUE (%1)%2")
                          .arg(colunas.join(QStringLiteral(", ")),
                               parciais.count(nome) ? QStringLiteral(" WHERE ...") : QString()));
    Statement chave(db, QStringLiteral("select lower(name) from pragma_table_info(:tabela, 'main') "
                                       "where pk order by pk"));
    chave.bind(QStringLiteral(":tabela"), tabela);
    QStringList primaria;
    while (chave.step())
        primaria << chave.columnText(0);
    if (!primaria.isEmpty())
        unicas.insert(QStringLiteral("PRIMARY KEY (%1)").arg(primaria.join(QStringLiteral(", "))));
    return unicas;
}

// Every foreign key of the main schema, as text -> (child, parent).
std::map<QString, std::pair<QString, QString>> estrangeirasDoBanco(Database& db)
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
    std::map<QString, std::pair<QString, QString>> estrangeiras;
    for (const auto& [id, c] : chaves) {
        const QString texto = QStringLiteral("%1 (%2) REFERENCES %3 (%4) %5")
                                  .arg(c.filha, c.de.join(QStringLiteral(", ")), c.mae,
                                       c.para.join(QStringLiteral(", ")), c.regras);
        estrangeiras[texto] = {c.filha, c.mae};
    }
    return estrangeiras;
}

// A program table or one of its columns dropped or renamed; a NOT NULL
// added to one of its columns (the program writes NULL into them), or a
// column the program's inserts leave out that takes no NULL and has no
// default.
QString motivoColunas(const EsquemaPrograma& antes, const EsquemaPrograma& depois)
{
    const std::map<QString, QSet<QString>> doPrograma = colunasDoPrograma();
    for (const auto& [tabela, colunasAntes] : antes.tabelas) {
        const auto agora = depois.tabelas.find(tabela);
        if (agora == depois.tabelas.end())
            return QStringLiteral("it dropped or renamed the program's table %1").arg(tabela);
        const QSet<QString>& doProgramaNaTabela = doPrograma.at(tabela);
        for (const auto& [coluna, antiga] : colunasAntes)
            if (doProgramaNaTabela.contains(coluna) && !agora->second.count(coluna))
                return QStringLiteral("it dropped or renamed the program's column %1.%2").arg(tabela, coluna);
        for (const auto& [coluna, atual] : agora->second) {
            const auto antiga = colunasAntes.find(coluna);
            const bool existia = antiga != colunasAntes.end();
            if (existia && doProgramaNaTabela.contains(coluna) && atual.naoNula && !antiga->second.naoNula)
                return QStringLiteral("it made the program's column %1.%2 NOT NULL").arg(tabela, coluna);
            const bool semNulo = atual.naoNula && !atual.temPadrao;
            if (semNulo && !doProgramaNaTabela.contains(coluna) &&
                !(existia && antiga->second.naoNula && !antiga->second.temPadrao))
                return QStringLiteral("it left the column %1.%2 NOT NULL without a default in the program's "
                                      "table %1")
                    .arg(tabela, coluna);
        }
    }
    return {};
}

QString motivoUnicas(const EsquemaPrograma& antes, const EsquemaPrograma& depois)
{
    for (const auto& [tabela, unicas] : depois.unicas) {
        const auto anteriores = antes.unicas.find(tabela);
        for (const QString& unica : unicas)
            if (anteriores == antes.unicas.end() || !anteriores->second.count(unica))
                return QStringLiteral("it added %1 to the program's table %2").arg(unica, tabela);
    }
    return {};
}

QString motivoEstrangeiras(const EsquemaPrograma& antes, const EsquemaPrograma& depois)
{
    for (const auto& [texto, tabelas] : depois.estrangeiras) {
        if (antes.estrangeiras.count(texto))
            continue;
        const auto& [filha, mae] = tabelas;
        if (antes.tabelas.count(filha))
            return QStringLiteral("it added a foreign key to the program's table %1 (%2)").arg(filha, texto);
        if (antes.tabelas.count(mae))
            return QStringLiteral("it left a foreign key naming the program's table %1 (%2)").arg(mae, texto);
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

EsquemaPrograma lerEsquemaPrograma(Database& db)
{
    EsquemaPrograma esquema;
    for (const TableSchema& t : tabelasDoBanco()) {
        const QString tabela = QString::fromLatin1(t.name);
        std::map<QString, ColunaPrograma> colunas = colunasDaTabela(db, tabela);
        if (colunas.empty())
            continue;
        esquema.tabelas[tabela] = std::move(colunas);
        esquema.unicas[tabela] = unicasDaTabela(db, tabela);
    }
    esquema.estrangeiras = estrangeirasDoBanco(db);
    return esquema;
}

QString motivoEsquemaPrograma(Database& db, const EsquemaPrograma& antes)
{
    const EsquemaPrograma depois = lerEsquemaPrograma(db);
    for (const auto& motivo : {&motivoColunas, &motivoEstrangeiras, &motivoUnicas})
        if (QString texto = motivo(antes, depois); !texto.isEmpty())
            return texto;
    return {};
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

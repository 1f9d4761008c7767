#include "update/esquemascript.h"

#include "core/store/database.h"
#include "core/store/sqltext.h"
#include "core/store/statement.h"

#include <QByteArray>
#include <QStringList>
#include <memory>
#include <set>
#include <sqlite3.h>
#include <utility>
#include <vector>

namespace zk::update {
namespace {

struct TokenSql
{
    enum class Tipo
    {
        Palavra, // a keyword, a name or a number
        Citado,  // a name in "", `` or []
        Texto,   // a string in ''
        Simbolo,
    };
    Tipo tipo;
    QString texto;
    // Where it starts in the text.
    qsizetype inicio = 0;
};

bool caractereDePalavra(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() >= 0x80;
}

// The end of a quoted run that starts at i (the quote itself), where a doubled
// closing quote stands for one.
qsizetype fimCitado(QStringView sql, qsizetype i, QChar fecha)
{
    for (qsizetype j = i + 1; j < sql.size(); ++j) {
        if (sql[j] != fecha)
            continue;
        if (fecha != QLatin1Char(']') && j + 1 < sql.size() && sql[j + 1] == fecha) {
            ++j;
            continue;
        }
        return j + 1;
    }
    return sql.size();
}

// SQLite's tokens, enough to find calls: comments and blanks dropped.
std::vector<TokenSql> tokensSql(QStringView sql)
{
    std::vector<TokenSql> tokens;
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            const qsizetype fim = sql.indexOf(QLatin1Char('\n'), i);
            i = fim < 0 ? sql.size() : fim + 1;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype fim = sql.indexOf(QLatin1String("*/"), i + 2);
            i = fim < 0 ? sql.size() : fim + 2;
        } else if (c == QLatin1Char('\'')) {
            const qsizetype fim = fimCitado(sql, i, c);
            tokens.push_back({TokenSql::Tipo::Texto, sql.mid(i, fim - i).toString(), i});
            i = fim;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const qsizetype fim = fimCitado(sql, i, c == QLatin1Char('[') ? QLatin1Char(']') : c);
            tokens.push_back({TokenSql::Tipo::Citado, sql.mid(i, fim - i).toString(), i});
            i = fim;
        } else if (caractereDePalavra(c)) {
            qsizetype fim = i + 1;
            while (fim < sql.size() && caractereDePalavra(sql[fim]))
                ++fim;
            tokens.push_back({TokenSql::Tipo::Palavra, sql.mid(i, fim - i).toString().toLower(), i});
            i = fim;
        } else if (sql.mid(i, 2) == QLatin1String("->")) {
            tokens.push_back({TokenSql::Tipo::Simbolo, QStringLiteral("->"), i});
            i += 2;
        } else {
            tokens.push_back({TokenSql::Tipo::Simbolo, QString(c), i});
            ++i;
        }
    }
    return tokens;
}

bool simbolo(const std::vector<TokenSql>& tokens, size_t i, const char* texto)
{
    return i < tokens.size() && tokens[i].tipo == TokenSql::Tipo::Simbolo &&
           tokens[i].texto == QLatin1String(texto);
}

// Operators SQLite evaluates by calling the function of the same name.
bool operadorDeFuncao(const QString& palavra)
{
    return palavra == QLatin1String("like") || palavra == QLatin1String("glob") ||
           palavra == QLatin1String("match") || palavra == QLatin1String("regexp");
}

// A keyword before "(" is syntax (CAST, IN, EXISTS, NOT...), except the
// keywords SQLite also has as functions.
bool palavraChaveSemFuncao(const QString& palavra)
{
    if (palavra == QLatin1String("replace") || palavra == QLatin1String("raise") || operadorDeFuncao(palavra))
        return false;
    const QByteArray utf8 = palavra.toUtf8();
    return sqlite3_keyword_check(utf8.constData(), static_cast<int>(utf8.size())) != 0;
}

bool chamaFuncao(const std::vector<TokenSql>& tokens, size_t inicio, size_t fim)
{
    for (size_t i = inicio; i < fim; ++i) {
        const TokenSql& t = tokens[i];
        if (t.tipo == TokenSql::Tipo::Simbolo && t.texto == QLatin1String("->"))
            return true;
        if (t.tipo == TokenSql::Tipo::Palavra && operadorDeFuncao(t.texto))
            return true;
        const bool nome = t.tipo == TokenSql::Tipo::Citado ||
                          (t.tipo == TokenSql::Tipo::Palavra && !palavraChaveSemFuncao(t.texto));
        if (nome && simbolo(tokens, i + 1, "("))
            return true;
    }
    return false;
}

bool chamaFuncao(const QString& expressao)
{
    const std::vector<TokenSql> tokens = tokensSql(expressao);
    return chamaFuncao(tokens, 0, tokens.size());
}

// The tokens of each CHECK of a CREATE TABLE text, between its parentheses.
std::vector<std::pair<size_t, size_t>> corposCheck(const std::vector<TokenSql>& tokens)
{
    std::vector<std::pair<size_t, size_t>> corpos;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].tipo != TokenSql::Tipo::Palavra || tokens[i].texto != QLatin1String("check") ||
            !simbolo(tokens, i + 1, "("))
            continue;
        size_t fim = i + 2;
        for (int nivel = 1; fim < tokens.size() && nivel > 0; ++fim) {
            if (simbolo(tokens, fim, "("))
                ++nivel;
            else if (simbolo(tokens, fim, ")"))
                --nivel;
        }
        corpos.emplace_back(i + 2, fim);
    }
    return corpos;
}

// True when a CHECK of the CREATE TABLE text calls a function.
bool checkChamaFuncao(const QString& sql)
{
    const std::vector<TokenSql> tokens = tokensSql(sql);
    for (const auto& [inicio, fim] : corposCheck(tokens))
        if (chamaFuncao(tokens, inicio, fim))
            return true;
    return false;
}

// A CHECK of a CREATE TABLE text.
struct CheckSql
{
    // Its tokens joined: the same constraint written with other blanks or
    // comments reads the same.
    QString tokens;
    // Its expression as written.
    QString expressao;
    // The names it holds (lower case, unquoted): the columns it reads among them.
    QStringList nomes;
};

// A quoted name without its quotes.
QString semAspas(const QString& citado)
{
    if (citado.size() < 2)
        return citado;
    const QChar fecha = citado.front() == QLatin1Char('[') ? QLatin1Char(']') : citado.front();
    QString nome = citado.mid(1, citado.size() - 2);
    if (fecha != QLatin1Char(']'))
        nome.replace(QString(2, fecha), QString(fecha));
    return nome;
}

std::vector<CheckSql> checksDaTabela(const QString& sql)
{
    const std::vector<TokenSql> tokens = tokensSql(sql);
    std::vector<CheckSql> checks;
    for (const auto& [inicio, fim] : corposCheck(tokens)) {
        CheckSql check;
        QStringList texto;
        for (size_t i = inicio; i < fim; ++i) {
            texto << tokens[i].texto;
            if (tokens[i].tipo == TokenSql::Tipo::Citado)
                check.nomes << nomeSqlite(semAspas(tokens[i].texto));
            else if (tokens[i].tipo == TokenSql::Tipo::Palavra && !tokens[i].texto.front().isDigit())
                check.nomes << tokens[i].texto;
        }
        check.tokens = texto.join(QLatin1Char(' '));
        // Between the CHECK's "(" and the ")" that closes it, the last token.
        const qsizetype abre = tokens[inicio - 1].inicio + 1;
        const qsizetype fecha = fim > inicio ? tokens[fim - 1].inicio : sql.size();
        check.expressao = sql.mid(abre, fecha - abre);
        checks.push_back(std::move(check));
    }
    return checks;
}

// The probe below evaluates the script's expressions outside the fence:
// they call no function (motivoTabela sets aside those that do), and
// SQLite is told to refuse any call all the same.
int semFuncoes(void*, int acao, const char*, const char*, const char*, const char*)
{
    return acao == SQLITE_FUNCTION ? SQLITE_DENY : SQLITE_OK;
}

// True when a row the program inserts into the table passes a CHECK that
// reads none of the program's columns: the columns it reads hold what their
// defaults give. Asked of SQLite in a database of its own in memory, where a
// table of those columns, as declared, holds the CHECK and takes a row of
// defaults.
bool linhaDoProgramaPassa(const QString& tabela, const std::map<QString, ColunaPrograma>& colunas,
                          const CheckSql& check)
{
    QStringList definicoes;
    for (const auto& [nome, coluna] : colunas) {
        if (colunaDoPrograma(tabela, nome) || !check.nomes.contains(nome))
            continue;
        QString definicao = quoteIdentifier(nome) + QLatin1Char(' ') + coluna.tipo +
                            QStringLiteral(" COLLATE ") + quoteIdentifier(coluna.colacao);
        if (coluna.temPadrao)
            definicao += QStringLiteral(" DEFAULT (%1)").arg(coluna.padrao);
        definicoes << definicao;
    }
    if (definicoes.isEmpty())
        definicoes << QStringLiteral("\"\"");
    sqlite3* aberto = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &aberto, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> memoria(aberto, &sqlite3_close);
    if (rc != SQLITE_OK)
        return false;
    sqlite3_set_authorizer(memoria.get(), &semFuncoes, nullptr);
    const QString tabelaCitada = quoteIdentifier(tabela);
    for (const QString& sql : {QStringLiteral("CREATE TABLE %1 (%2, CHECK (%3))")
                                   .arg(tabelaCitada, definicoes.join(QStringLiteral(", ")), check.expressao),
                               QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(tabelaCitada)}) {
        // One statement and nothing after it.
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        const char* resto = nullptr;
        if (sqlite3_prepare_v2(memoria.get(), utf8.constData(), static_cast<int>(utf8.size()), &st, &resto) !=
                SQLITE_OK ||
            !st)
            return false;
        const bool so = QByteArray(resto).trimmed().isEmpty();
        const int passo = so ? sqlite3_step(st) : SQLITE_MISUSE;
        sqlite3_finalize(st);
        if (passo != SQLITE_DONE)
            return false;
    }
    return true;
}

// A CHECK the script added to a program table refuses the program's writes
// when it reads one of the program's columns, or when a row the program
// inserts, leaving the table's other columns to their defaults, fails it.
// One that reads only columns the program never writes is checked by no
// UPDATE of the program's and by each insert of its with those defaults.
QString motivoCheckNovo(Database& db, const QString& tabela, const CheckSql& check)
{
    for (const QString& nome : check.nomes)
        if (colunaDoPrograma(tabela, nome))
            return QStringLiteral("it added a CHECK to the program's table %1 on its column %1.%2")
                .arg(tabela, nome);
    if (!linhaDoProgramaPassa(tabela, colunasDaTabela(db, tabela), check))
        return QStringLiteral("it added a CHECK to the program's table %1 that the program's new rows fail")
            .arg(tabela);
    return {};
}

QString motivoCheckDoPrograma(Database& db, const QString& nome, const QString& sql,
                              const EsquemaBanco& antes)
{
    const QString tabela = nomeSqlite(nome);
    if (!antes.programa.tabelas.count(tabela))
        return {};
    std::multiset<QString> anteriores;
    for (const auto& [chave, sqlAntes] : antes.objetos)
        if (chave.first == QLatin1String("table") && nomeSqlite(chave.second) == tabela)
            for (const CheckSql& check : checksDaTabela(sqlAntes))
                anteriores.insert(check.tokens);
    for (const CheckSql& check : checksDaTabela(sql)) {
        const auto igual = anteriores.find(check.tokens);
        if (igual != anteriores.end()) {
            anteriores.erase(igual);
            continue;
        }
        if (QString motivo = motivoCheckNovo(db, tabela, check); !motivo.isEmpty())
            return motivo;
    }
    return {};
}

QString motivoIndice(Database& db, const QString& nome)
{
    Statement colunas(db, QStringLiteral("select count(*) from pragma_index_xinfo(:nome, 'main') "
                                         "where key and cid = -2"));
    colunas.bind(QStringLiteral(":nome"), nome);
    if (colunas.step() && colunas.columnInt64(0) > 0)
        return QStringLiteral("an index on an expression (%1)").arg(nome);
    Statement parcial(db, QStringLiteral("select l.partial from main.sqlite_master m, "
                                         "pragma_index_list(m.tbl_name, 'main') l "
                                         "where m.type = 'index' and m.name = :nome and l.name = m.name"));
    parcial.bind(QStringLiteral(":nome"), nome);
    if (parcial.step() && parcial.columnInt64(0) != 0)
        return QStringLiteral("a partial index (%1)").arg(nome);
    return {};
}

QString motivoTabela(Database& db, const QString& nome, const QString& sql)
{
    Statement colunas(
        db, QStringLiteral("select name, hidden, dflt_value from pragma_table_xinfo(:nome, 'main')"));
    colunas.bind(QStringLiteral(":nome"), nome);
    while (colunas.step()) {
        const QString coluna = colunas.columnText(0);
        const qint64 oculta = colunas.columnInt64(1);
        // 2 and 3: a generated column, virtual or stored.
        if (oculta == 2 || oculta == 3)
            return QStringLiteral("a generated column (%1.%2)").arg(nome, coluna);
        if (!colunas.isNull(2) && chamaFuncao(colunas.columnText(2)))
            return QStringLiteral("a DEFAULT that calls a function (%1.%2)").arg(nome, coluna);
    }
    if (checkChamaFuncao(sql))
        return QStringLiteral("a CHECK that calls a function (%1)").arg(nome);
    return {};
}

// Why an object the script made or changed cannot stay (empty when it can).
QString motivoObjeto(Database& db, const QString& tipo, const QString& nome, const QString& sql,
                     const EsquemaBanco& antes)
{
    if (QString motivo = motivoNomeDoPrograma(tipo, nome, antes.programa); !motivo.isEmpty())
        return motivo;
    QString deixado;
    if (tipo == QLatin1String("index"))
        deixado = motivoIndice(db, nome);
    else if (tipo == QLatin1String("table"))
        deixado = motivoTabela(db, nome, sql);
    if (!deixado.isEmpty())
        return QStringLiteral("it left %1 in the schema").arg(deixado);
    return tipo == QLatin1String("table") ? motivoCheckDoPrograma(db, nome, sql, antes) : QString();
}

} // namespace

EsquemaBanco lerEsquema(Database& db)
{
    EsquemaBanco esquema;
    Statement st(db, QStringLiteral("select type, name, coalesce(sql, '') from main.sqlite_master"));
    while (st.step())
        esquema.objetos[{st.columnText(0), st.columnText(1)}] = st.columnText(2);
    esquema.programa = lerEsquemaPrograma(db);
    return esquema;
}

QString motivoEsquemaRecusado(Database& db, const EsquemaBanco& antes)
{
    if (QString motivo = motivoEsquemaPrograma(db, antes.programa); !motivo.isEmpty())
        return motivo;
    for (const auto& [chave, sql] : lerEsquema(db).objetos) {
        const auto anterior = antes.objetos.find(chave);
        if (anterior != antes.objetos.end() && anterior->second == sql)
            continue;
        if (QString motivo = motivoObjeto(db, chave.first, chave.second, sql, antes); !motivo.isEmpty())
            return motivo;
    }
    return {};
}

} // namespace zk::update

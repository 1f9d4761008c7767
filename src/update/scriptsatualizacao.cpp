#include "update/scriptsatualizacao.h"

#include "core/base/clock.h"
#include "core/base/device.h"
#include "core/base/errorsink.h"
#include "core/base/paths.h"
#include "core/base/screenservices.h"
#include "core/base/textfile.h"
#include "core/store/database.h"
#include "core/store/statement.h"
#include "core/store/transaction.h"
#include "update/pastasegura.h"
#include "update/sandboxsql.h"
#include "update/versaoapp.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <sqlite3.h>
#include <stdexcept>
#include <utility>
#include <vector>

namespace zk::update {
namespace {

const QString kMensagemErroScript =
    QStringLiteral("Erro ao executar SQL na atualização do Zelkoria Impressão");

// "versao" as the service sends it: a whole number, or a text of digits.
std::optional<int> versaoDaEntrada(const Json& valor)
{
    if (valor.is_number_integer()) {
        const auto v = valor.get<long long>();
        if (v >= 0 && v <= INT_MAX)
            return static_cast<int>(v);
        return std::nullopt;
    }
    if (valor.is_string()) {
        bool ok = false;
        const QString text = QString::fromStdString(valor.get<std::string>()).trimmed();
        const int v = text.toInt(&ok);
        if (ok && v >= 0 && !text.contains(QLatin1Char('+')))
            return v;
    }
    return std::nullopt;
}

bool verdadeiro(const Json& entrada, const char* chave)
{
    const auto it = entrada.find(chave);
    return it != entrada.end() && it->is_boolean() && it->get<bool>();
}

// The entries of "registros"[0]."sii_json_apoio", or null.
const Json* entradasDaResposta(const Json& resposta)
{
    if (!resposta.is_object())
        return nullptr;
    const auto registros = resposta.find("registros");
    if (registros == resposta.end() || !registros->is_array() || registros->empty() ||
        !(*registros)[0].is_object())
        return nullptr;
    const auto apoio = (*registros)[0].find("sii_json_apoio");
    if (apoio == (*registros)[0].end() || !apoio->is_array())
        return nullptr;
    return &*apoio;
}

void gravarMarcador(const QString& caminho, const QString& rotulo)
{
    try {
        GravarArquivoTexto(caminho, QString());
    } catch (const std::exception& e) {
        RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("EInOutError"), rotulo);
    }
}

// A temporary table a script made outlives the script's transaction, on
// the connection the program goes on using: one named like a program table
// would take the program's later reads and writes, which would be lost with
// it. The program keeps nothing of its own in the temporary schema.
void descartarTabelasTemporarias(Database& conexao)
{
    QStringList nomes;
    {
        Statement st(conexao, QStringLiteral("select name from temp.sqlite_master where type = 'table'"));
        while (st.step())
            nomes << st.columnText(0);
    }
    for (QString nome : nomes)
        conexao.execute(QStringLiteral("drop table temp.\"%1\"")
                            .arg(nome.replace(QLatin1Char('"'), QStringLiteral("\"\""))));
}

struct ScriptGuardado
{
    int versao;
    QString caminho;
};

// The stored scripts due now, in ascending version.
std::vector<ScriptGuardado> scriptsDevidos(const QString& pasta, int versaoPrograma)
{
    static const QRegularExpression nome(QStringLiteral("^sql_(\\d{1,9})\\.sql$"));
    std::vector<ScriptGuardado> due;
    const QStringList files = QDir(pasta).entryList({QStringLiteral("*.sql")}, QDir::Files);
    for (const QString& file : files) {
        const auto m = nome.match(file);
        if (!m.hasMatch())
            continue;
        const int versao = m.captured(1).toInt();
        if (versao <= versaoPrograma)
            due.push_back({versao, pasta + QLatin1Char('/') + file});
    }
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.versao < b.versao; });
    return due;
}

void avisarErroScript()
{
    screenServices().ExibirMensagemAviso(kMensagemErroScript, QStringLiteral("erro"),
                                         QStringLiteral("TopCentro"), 5);
}

// True when the script set aside for the same version holds this very text.
bool igualAoRecusado(const QString& caminhoScript, const QString& texto)
{
    const QString recusado = caminhoScript + QLatin1String(TScriptsAtualizacao::kRecusado);
    return QFile::exists(recusado) && LerArquivoTexto(recusado) == texto;
}

// The statement a stored line holds, or nothing when it is not a JSON string.
std::optional<QString> instrucaoDaLinha(const QString& linha)
{
    const Json value = Json::parse(linha.toStdString(), nullptr, false);
    if (!value.is_string())
        return std::nullopt;
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

std::recursive_mutex& mutexScriptsAtualizacao()
{
    static std::recursive_mutex mutex;
    return mutex;
}

TScriptsAtualizacao::TScriptsAtualizacao(Database& conexao, FonteSql fonte, OpcoesScripts opcoes)
    : conexao_(conexao), fonte_(std::move(fonte)),
      pastaSql_(opcoes.pastaSql.isEmpty() ? ObterCaminhoSistema() + QStringLiteral("sql") : opcoes.pastaSql),
      versaoPrograma_(opcoes.versaoPrograma != 0 ? opcoes.versaoPrograma : ObterVersaoAplicativo()),
      limites_(opcoes.limites)
{}

int TScriptsAtualizacao::versaoBanco()
{
    const int versao = versaoParaInteiro(LerVersaoBd(conexao_).value_or(QString()));
    return std::max(versao, 0);
}

void TScriptsAtualizacao::BaixarSqlAtualizacao()
{
    std::lock_guard lock(mutexScriptsAtualizacao());
    if (!Paths::ensureFolder(pastaSql_)) {
        RegistrarExcecao(QStringLiteral("Cannot create %1").arg(pastaSql_), QStringLiteral("EInOutError"),
                         QStringLiteral("BaixarSqlAtualizacao"));
        return;
    }
    const std::optional<Json> resposta = fonte_ ? fonte_() : std::nullopt;
    if (!resposta)
        return;
    const Json* entradas = entradasDaResposta(*resposta);
    if (!entradas)
        return;
    const int recorded = versaoBanco();
    for (const Json& entrada : *entradas) {
        if (!entrada.is_object())
            continue;
        const auto it = entrada.find("versao");
        const std::optional<int> versao = it == entrada.end() ? std::nullopt : versaoDaEntrada(*it);
        // Later releases' entries wait for those releases.
        if (versao && recorded < *versao && *versao <= versaoPrograma_)
            guardarEntrada(entrada, *versao);
    }
}

void TScriptsAtualizacao::guardarEntrada(const Json& entrada, int versao)
{
    if (verdadeiro(entrada, "refazer_bd")) {
        gravarMarcador(pastaSql_ + QLatin1Char('/') + QLatin1String(kRefazerBd),
                       QStringLiteral("BaixarSqlAtualizacao\\refazer_bd"));
        return;
    }
    if (verdadeiro(entrada, "resetar")) {
        gravarMarcador(pastaSql_ + QLatin1Char('/') + QLatin1String(kResetar),
                       QStringLiteral("BaixarSqlAtualizacao\\resetar_bd"));
        return;
    }
    const auto sql = entrada.find("sql");
    if (sql == entrada.end() || !sql->is_array())
        return;
    QString text;
    for (const Json& instrucao : *sql) {
        if (!instrucao.is_string())
            continue;
        // One JSON string per line: line breaks inside a statement are escaped.
        text += QString::fromStdString(instrucao.dump(-1, ' ', true)) + QLatin1Char('\n');
    }
    const QString caminho = pastaSql_ + QStringLiteral("/sql_%1.sql").arg(versao);
    try {
        // A script set aside stays aside: storing it again would run it again.
        if (igualAoRecusado(caminho, text))
            return;
        GravarArquivoTexto(caminho, text);
    } catch (const std::exception& e) {
        RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("EInOutError"),
                         QStringLiteral("BaixarSqlAtualizacao"));
    }
}

void TScriptsAtualizacao::ExecutarSqlAtualizacao()
{
    std::lock_guard lock(mutexScriptsAtualizacao());
    if (!QDir(pastaSql_).exists())
        return;
    if (const QString motivo = motivoPastaInsegura(pastaSql_); !motivo.isEmpty()) {
        RegistrarExcecao(QStringLiteral("Scripts not run: %1").arg(motivo), QStringLiteral("Exception"),
                         QStringLiteral("ExecutarSqlAtualizacao2"));
        avisarErroScript();
        return;
    }
    separarIniciados();
    for (const ScriptGuardado& script : scriptsDevidos(pastaSql_, versaoPrograma_)) {
        try {
            // Already run (versao_bd moves with each script's commit), or set aside.
            if (script.versao <= versaoBanco() ||
                igualAoRecusado(script.caminho, LerArquivoTexto(script.caminho))) {
                if (!QFile::remove(script.caminho))
                    throw std::runtime_error("a script run or set aside could not be deleted");
                continue;
            }
            executarArquivo(script.caminho, script.versao);
        } catch (const std::exception& e) {
            RegistrarExcecao(QStringLiteral("%1: %2").arg(script.caminho, QString::fromUtf8(e.what())),
                             QStringLiteral("Exception"), QStringLiteral("ExecutarSqlAtualizacao2"));
            avisarErroScript();
        }
    }
}

void TScriptsAtualizacao::separarIniciados()
{
    const QString sufixo = QLatin1String(kIniciado);
    const QStringList iniciados =
        QDir(pastaSql_).entryList({QStringLiteral("sql_*.sql") + sufixo}, QDir::Files | QDir::Hidden);
    for (const QString& nome : iniciados) {
        const QString caminho = pastaSql_ + QLatin1Char('/') + nome;
        separar(caminho, caminho.chopped(sufixo.size()),
                QStringLiteral("it was started and did not finish (the program ended while it ran)"));
    }
}

void TScriptsAtualizacao::separar(const QString& origem, const QString& caminho, const QString& motivo)
{
    const QString recusado = caminho + QLatin1String(kRecusado);
    QFile::remove(recusado);
    QString mensagem = QStringLiteral("%1 set aside: %2").arg(caminho, motivo);
    if (!QFile::rename(origem, recusado) && !QFile::remove(origem))
        mensagem += QStringLiteral(" (it could not be moved away)");
    RegistrarExcecao(mensagem, QStringLiteral("Exception"), QStringLiteral("ExecutarSqlAtualizacao2"));
    avisarErroScript();
}

void TScriptsAtualizacao::executarArquivo(const QString& caminho, int versao)
{
    const QStringList linhas = LerArquivoTexto(caminho).split(QLatin1Char('\n'));
    // Marked before its first statement: a script that brings the program
    // down is set aside at the next start instead of bringing it down again.
    const QString iniciado = caminho + QLatin1String(kIniciado);
    QFile::remove(iniciado);
    if (!QFile::rename(caminho, iniciado))
        throw std::runtime_error("the script could not be marked as started");
    QString excedeu; // why the whole script is undone and set aside
    try {
        Transaction arquivo(conexao_);
        // Committed with the script's own changes (and undone with them): a
        // script that ran is not run again, whatever happens before the
        // start-up records the program's version. Written before the script's
        // first statement, while the schema is still the program's own.
        GravarVersaoBd(conexao_, QString::number(versao), Clock::now());
        SandboxSql sandbox(conexao_.handle(), limites_);
        for (const QString& linha : linhas) {
            if (linha.trimmed().isEmpty())
                continue;
            const std::optional<QString> instrucao = instrucaoDaLinha(linha);
            if (!instrucao) {
                RegistrarExcecao(QStringLiteral("Not a stored statement: %1").arg(linha.left(200)),
                                 QStringLiteral("Exception"), QStringLiteral("ExecutarSqlAtualizacao1"));
                continue;
            }
            if (instrucao->trimmed().isEmpty())
                continue;
            try {
                Transaction passo(conexao_); // a savepoint: a failure undoes this statement alone
                {
                    // Closed before passo unwinds, so its undo is not refused.
                    const SandboxSql::Janela janela = sandbox.liberar();
                    conexao_.execute(*instrucao);
                }
                passo.commit();
            } catch (const std::exception& e) {
                const auto* erroBanco = dynamic_cast<const DatabaseError*>(&e);
                if (sandbox.tempoEsgotado())
                    excedeu = QStringLiteral("it ran out of its time");
                else if (erroBanco && erroBanco->primaryCode() == SQLITE_TOOBIG)
                    excedeu = QStringLiteral("it went over the length limit");
                else if (erroBanco && erroBanco->primaryCode() == SQLITE_FULL)
                    excedeu = QStringLiteral("it made the database grow past its bound");
                if (!excedeu.isEmpty()) {
                    excedeu += QStringLiteral(" [%1]").arg(instrucao->left(200));
                    break;
                }
                QString motivo = QString::fromUtf8(e.what());
                if (!sandbox.recusa().isEmpty())
                    motivo += QStringLiteral(" (refused: %1)").arg(sandbox.recusa());
                RegistrarExcecao(QStringLiteral("%1 [%2]").arg(motivo, instrucao->left(200)),
                                 QStringLiteral("EDatabaseError"), QStringLiteral("ExecutarSqlAtualizacao1"));
            }
        }
        // Over a limit nothing of the script stays: arquivo undoes it all.
        if (excedeu.isEmpty()) {
            try {
                arquivo.commit();
            } catch (const DatabaseError& e) {
                // What the script left (a deferred foreign key) makes the
                // commit fail: it would fail again at every start.
                if (e.primaryCode() != SQLITE_CONSTRAINT && e.primaryCode() != SQLITE_FULL)
                    throw;
                excedeu =
                    QStringLiteral("its changes could not be committed: %1").arg(QString::fromUtf8(e.what()));
            }
            if (excedeu.isEmpty())
                descartarTabelasTemporarias(conexao_);
        }
    } catch (...) {
        // Not the script's fault: it stays to be run at the next start.
        QFile::rename(iniciado, caminho);
        throw;
    }
    if (!excedeu.isEmpty()) {
        separar(iniciado, caminho, excedeu);
        return;
    }
    if (!QFile::remove(iniciado))
        throw std::runtime_error("the script ran but could not be deleted");
}

QString TScriptsAtualizacao::LerMarcadorAtualizacao()
{
    std::lock_guard lock(mutexScriptsAtualizacao());
    QString marcador;
    if (QFile::exists(pastaSql_ + QLatin1Char('/') + QLatin1String(kRefazerBd)))
        marcador = QStringLiteral("refazer_bd");
    if (QFile::exists(pastaSql_ + QLatin1Char('/') + QLatin1String(kResetar)))
        marcador = QStringLiteral("resetar");
    return marcador;
}

void TScriptsAtualizacao::RemoverMarcadoresAtualizacao()
{
    std::lock_guard lock(mutexScriptsAtualizacao());
    for (const char* marcador : {kRefazerBd, kResetar}) {
        const QString caminho = pastaSql_ + QLatin1Char('/') + QLatin1String(marcador);
        if (QFile::exists(caminho))
            QFile::remove(caminho);
    }
}

} // namespace zk::update

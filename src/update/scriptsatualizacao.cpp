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
#include "update/esquemascript.h"
#include "update/pastasegura.h"
#include "update/sandboxsql.h"
#include "update/versaoapp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

struct ScriptGuardado
{
    int versao;
    QString caminho;
};

// The stored scripts due now, in ascending version.
// The version of a script file's name ("sql_<V>.sql"), or nothing.
std::optional<int> versaoDoArquivo(const QString& arquivo)
{
    static const QRegularExpression nome(QStringLiteral("^sql_(\\d{1,9})\\.sql$"));
    const auto m = nome.match(arquivo);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

std::vector<ScriptGuardado> scriptsDevidos(const QString& pasta, int versaoPrograma)
{
    std::vector<ScriptGuardado> due;
    const QStringList files = QDir(pasta).entryList({QStringLiteral("*.sql")}, QDir::Files);
    for (const QString& file : files) {
        const std::optional<int> versao = versaoDoArquivo(file);
        if (versao && *versao <= versaoPrograma)
            due.push_back({*versao, pasta + QLatin1Char('/') + file});
    }
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.versao < b.versao; });
    return due;
}

// The toast of a failed script; aguarda, when given, says which script
// waits for the next start and why.
void avisarErroScript(const QString& aguarda = {})
{
    screenServices().ExibirMensagemAviso(
        aguarda.isEmpty() ? kMensagemErroScript : kMensagemErroScript + QStringLiteral("\r\n") + aguarda,
        QStringLiteral("erro"), QStringLiteral("TopCentro"), 5);
}

QString textoAguarda(int versao, const QString& motivo)
{
    return QStringLiteral("A atualização do banco de dados da versão %1 aguarda o próximo início: %2.")
        .arg(versao)
        .arg(motivo);
}

// The connection's busy time-out is 0 while it lives.
class EsperaSuspensa
{
public:
    EsperaSuspensa(sqlite3* db, int antes) : db_(db), antes_(antes) { sqlite3_busy_timeout(db_, 0); }
    ~EsperaSuspensa() { sqlite3_busy_timeout(db_, antes_); }
    EsperaSuspensa(const EsperaSuspensa&) = delete;
    EsperaSuspensa& operator=(const EsperaSuspensa&) = delete;

private:
    sqlite3* db_;
    int antes_;
};

// A disk with almost no room left stopped the script: no fault of its own.
class DiscoCheioNoScript : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Why a failure keeps a script for the next start, in the user's words.
QString motivoMantidoParaUsuario(const std::exception& e)
{
    if (dynamic_cast<const DiscoCheioNoScript*>(&e))
        return QStringLiteral("o disco está cheio");
    const auto* erro = dynamic_cast<const DatabaseError*>(&e);
    if (erro && (erro->primaryCode() == SQLITE_BUSY || erro->primaryCode() == SQLITE_LOCKED))
        return QStringLiteral("o banco de dados está em uso por outro programa");
    return QStringLiteral("não foi possível executá-la agora");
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

// Why a failure of the script sets it aside for good (empty when the failure
// is an ordinary one of its statement). A failure that is not the script's
// (a full disk, the database busy or failing) is thrown on, and the script is
// kept for the next start. Called inside the catch of the failure.
QString motivoDoLimite(const SandboxSql& sandbox, const std::exception& e)
{
    if (sandbox.tempoEsgotado())
        return QStringLiteral("it ran out of its time");
    const auto* erro = dynamic_cast<const DatabaseError*>(&e);
    switch (erro ? erro->primaryCode() : SQLITE_OK) {
    case SQLITE_TOOBIG:
        return QStringLiteral("it went over the length limit");
    case SQLITE_NOMEM:
        return QStringLiteral("it used more memory than its bound");
    case SQLITE_FULL:
        // The growth bound leaves the disk's room alone; a full disk is no
        // fault of the script's and may be freed before the next start.
        if (sandbox.discoCheio())
            throw DiscoCheioNoScript(
                QStringLiteral("the disk is full: %1").arg(QString::fromUtf8(e.what())).toStdString());
        return QStringLiteral("it made the database grow past its bound");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
        throw;
    default:
        return {};
    }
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

bool TScriptsAtualizacao::BaixarSqlAtualizacao()
{
    std::lock_guard lock(mutexScriptsAtualizacao());
    if (!Paths::ensureFolder(pastaSql_)) {
        RegistrarExcecao(QStringLiteral("Cannot create %1").arg(pastaSql_), QStringLiteral("EInOutError"),
                         QStringLiteral("BaixarSqlAtualizacao"));
        return false;
    }
    const std::optional<Json> resposta = fonte_ ? fonte_() : std::nullopt;
    if (!resposta)
        return false;
    const Json* entradas = entradasDaResposta(*resposta);
    if (!entradas)
        return false;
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
    return true;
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
        const std::optional<int> espera = primeiroPendente();
        avisarErroScript(
            espera ? textoAguarda(*espera, QStringLiteral("a pasta %1 pertence a outro usuário ou pode ser "
                                                          "alterada por outros usuários")
                                               .arg(QDir::toNativeSeparators(pastaSql_)))
                   : QString());
        return;
    }
    removerContagensDiscoCheio();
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
            // Kept for the next start: the later ones wait behind it, or
            // their commits would move versao_bd past it and it would be
            // deleted unrun.
            if (aindaPendente(script.versao, script.caminho)) {
                avisarErroScript(textoAguarda(script.versao, motivoMantidoParaUsuario(e)));
                return;
            }
            avisarErroScript();
        }
    }
}

bool TScriptsAtualizacao::aindaPendente(int versao, const QString& caminho)
{
    try {
        return QFile::exists(caminho) && versao > versaoBanco();
    } catch (const std::exception&) {
        return true;
    }
}

std::optional<int> TScriptsAtualizacao::primeiroPendente()
{
    for (const ScriptGuardado& script : scriptsDevidos(pastaSql_, versaoPrograma_))
        if (aindaPendente(script.versao, script.caminho))
            return script.versao;
    return std::nullopt;
}

QString TScriptsAtualizacao::arquivoConcluida() const
{
    return pastaSql_ + QStringLiteral("/atualizacao_%1.concluida").arg(versaoPrograma_);
}

void TScriptsAtualizacao::RegistrarVersaoBd(const QString& versaoBd)
{
    std::lock_guard lock(mutexScriptsAtualizacao());
    // A database without the row was just made (new, rebuilt or reset) with
    // this version's schema: scripts left for an older one are not its own.
    if (LerVersaoBd(conexao_) && primeiroPendente()) {
        // Nothing is left to fetch: the next start only runs the kept scripts,
        // and needs no Internet for that.
        if (!QFile::exists(arquivoConcluida())) {
            try {
                GravarArquivoTexto(arquivoConcluida(), QString());
            } catch (const std::exception& e) {
                RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("EInOutError"),
                                 QStringLiteral("ExecutarSqlAtualizacao2"));
            }
        }
        return;
    }
    GravarVersaoBd(conexao_, versaoBd, Clock::now());
    for (const QString& nome :
         QDir(pastaSql_).entryList({QStringLiteral("atualizacao_*.concluida")}, QDir::Files | QDir::Hidden))
        QFile::remove(pastaSql_ + QLatin1Char('/') + nome);
}

bool TScriptsAtualizacao::AtualizacaoConcluida()
{
    std::lock_guard lock(mutexScriptsAtualizacao());
    // A folder of that name was never written by RegistrarVersaoBd: counting
    // it would run a start without fetching the release's scripts.
    return QFileInfo(arquivoConcluida()).isFile();
}

void TScriptsAtualizacao::removerContagensDiscoCheio()
{
    const QString sufixo = QLatin1String(kContagemDiscoCheio);
    for (const QString& nome :
         QDir(pastaSql_).entryList({QStringLiteral("sql_*.sql") + sufixo}, QDir::Files | QDir::Hidden))
        QFile::remove(pastaSql_ + QLatin1Char('/') + nome);
}

void TScriptsAtualizacao::separarIniciados()
{
    const QString sufixo = QLatin1String(kIniciado);
    const QStringList iniciados =
        QDir(pastaSql_).entryList({QStringLiteral("sql_*.sql") + sufixo}, QDir::Files | QDir::Hidden);
    if (iniciados.isEmpty())
        return;
    int registrada = 0; // unknown: none counts as committed
    try {
        registrada = versaoBanco();
    } catch (const std::exception&) {
    }
    for (const QString& nome : iniciados) {
        const QString caminho = pastaSql_ + QLatin1Char('/') + nome;
        // Committed (versao_bd moved with it) before the program ended or
        // failed to delete its file: it ran, and is only deleted.
        const std::optional<int> versao = versaoDoArquivo(nome.chopped(sufixo.size()));
        if (versao && *versao <= registrada && QFile::remove(caminho))
            continue;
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
    {
        const Database::Lock trava = conexao_.lock();
        // The log then holds nothing committed, so truncating it after a
        // script that failed gives back all the script took, and needs no room.
        truncarLog();
        try {
            excedeu = executarTransacao(linhas, versao);
        } catch (...) {
            truncarLog();
            // Not the script's fault (a full disk among them): it stays to be
            // run at the next start.
            QFile::rename(iniciado, caminho);
            throw;
        }
        // Committed or undone, the log would otherwise keep what the script
        // wrote for as long as the program runs.
        truncarLog();
    }
    if (!excedeu.isEmpty()) {
        separar(iniciado, caminho, excedeu);
        return;
    }
    if (!QFile::remove(iniciado))
        throw std::runtime_error("the script ran and was committed, but its file could not be deleted");
}

QString TScriptsAtualizacao::executarTransacao(const QStringList& linhas, int versao)
{
    // Outside the script's transaction, and outliving it: its end
    // drops the script's temporary tables with the temporary schema.
    SandboxSql sandbox(conexao_.handle(), limites_);
    Transaction arquivo(conexao_);
    // Committed with the script's own changes (and undone with them): a
    // script that ran is not run again, whatever happens before the
    // start-up records the program's version. Written before the script's
    // first statement, while the schema is still the program's own.
    GravarVersaoBd(conexao_, QString::number(versao), Clock::now());
    const EsquemaBanco esquemaAntes = lerEsquema(conexao_);
    QString excedeu = executarInstrucoes(sandbox, linhas);
    if (excedeu.isEmpty())
        excedeu = motivoEsquemaRecusado(conexao_, esquemaAntes);
    // Over a limit nothing of the script stays: arquivo undoes it all.
    if (excedeu.isEmpty())
        excedeu = confirmar(arquivo, sandbox);
    return excedeu;
}

void TScriptsAtualizacao::truncarLog()
{
    // The write-ahead log keeps the size a script's writes gave it until the
    // connection closes, on a full disk all of its room. Never waits: a
    // connection that holds the database keeps the log as it is for now.
    try {
        const Database::Lock trava = conexao_.lock();
        const EsperaSuspensa semEspera(conexao_.handle(),
                                       conexao_.scalar(QStringLiteral("PRAGMA busy_timeout")).toInt());
        conexao_.scalar(QStringLiteral("PRAGMA main.wal_checkpoint(TRUNCATE)"));
    } catch (const std::exception& e) {
        RegistrarExcecao(
            QStringLiteral("The write-ahead log could not be truncated: %1").arg(QString::fromUtf8(e.what())),
            QStringLiteral("EDatabaseError"), QStringLiteral("ExecutarSqlAtualizacao2"));
    }
}

QString TScriptsAtualizacao::executarInstrucoes(SandboxSql& sandbox, const QStringList& linhas)
{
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
        const QString trecho = instrucao->left(200);
        // The service's text, not the program's: refused here rather than left
        // to the statement layer, whose own check is the last line of defence.
        if (const qsizetype nul = instrucao->indexOf(QChar(0)); nul >= 0) {
            RegistrarExcecao(QStringLiteral("The statement holds a NUL character at character %1 [%2]")
                                 .arg(nul)
                                 .arg(trecho),
                             QStringLiteral("EDatabaseError"), QStringLiteral("ExecutarSqlAtualizacao1"));
            continue;
        }
        QString falha; // the statement's own failure, logged when the script goes on
        try {
            Transaction passo(conexao_); // a savepoint: a failure undoes this statement alone
            {
                // Closed before passo unwinds, so its undo is not refused.
                const SandboxSql::Janela janela = sandbox.liberar();
                conexao_.execute(*instrucao);
            }
            passo.commit();
        } catch (const std::exception& e) {
            const QString limite = motivoDoLimite(sandbox, e);
            if (!limite.isEmpty())
                return QStringLiteral("%1 [%2]").arg(limite, trecho);
            falha = QString::fromUtf8(e.what());
            if (!sandbox.recusa().isEmpty())
                falha += QStringLiteral(" (refused: %1)").arg(sandbox.recusa());
        }
        // SQLite ends the whole transaction itself on a conflict of an OR
        // ROLLBACK statement (or of a table declared ON CONFLICT ROLLBACK):
        // every statement after it would commit on its own, outside the
        // script's transaction.
        if (!conexao_.inTransaction())
            return QStringLiteral("it ended its own transaction (%1), which undid everything it had done; "
                                  "nothing after it ran [%2]")
                .arg(falha.isEmpty() ? QStringLiteral("no error") : falha, trecho);
        if (!falha.isEmpty())
            RegistrarExcecao(QStringLiteral("%1 [%2]").arg(falha, trecho), QStringLiteral("EDatabaseError"),
                             QStringLiteral("ExecutarSqlAtualizacao1"));
    }
    return {};
}

QString TScriptsAtualizacao::confirmar(Transaction& arquivo, const SandboxSql& sandbox)
{
    try {
        arquivo.commit();
        return {};
    } catch (const DatabaseError& e) {
        const QString limite = motivoDoLimite(sandbox, e);
        // What the script left (a deferred foreign key) makes the commit
        // fail: it would fail again at every start.
        if (limite.isEmpty() && e.primaryCode() != SQLITE_CONSTRAINT)
            throw;
        return QStringLiteral("its changes could not be committed: %1").arg(QString::fromUtf8(e.what())) +
               (limite.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(limite));
    }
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

#pragma once
// The synchronization orchestrator: the one object that decides what goes to
// and comes from the service, for which company and since when. (The cloud
// hub, TSincronizacao, owns the clients; this object drives them.)
//
// It owns the gate of the synchronizations (see SyncGate): a user action
// that finds it taken is told "Ja existe uma sincronização em andamento!" and
// does nothing; a timer tick takes no notice and only re-arms.
//
// Pending uploads: VerificarPendenciasEnvio counts the open company's
// templates and settings waiting for upload (a template the service refused
// is not counted; a flag on a row of no company, which no upload sends, is
// cleared) and sets the upload status of the main window; EnviarTudo
// logs in again and, only on a successful login, uploads them (templates,
// created or changed ones before deletions, then settings), then counts
// again; VerificarPendenciasEnvioErros uploads the error log. The calls run in
// the caller's thread; the screen work goes through the thread-safe screen
// services.
//
// Downloads: ReceberTudo fetches every company of the signed-in user (the
// first synchronization after sign-in), BuscarAlteracoes the tables the
// service reports as changed for the open company, BuscarAlteracoesAtualizacao
// that for every company of every stored user (after a program update). Each
// receive step shows its text on the busy overlay, hands the changed-since
// moment to its client and runs it. They run under the gate: the caller holds
// it for its whole sequence; a run that finds it open holds it itself.
//
// The marks rule: a company's mark (config.data_ultima_sincronizacao) moves
// only when the list of changed tables was read whole, every client called
// returned complete and the token is still there; otherwise it stays, and
// the next run fetches the same changes again (downloads are upserts, so a
// second pass loses and doubles nothing). A client is incomplete, among
// other things, when the local database refused one of its records (a
// constraint of the local schema, a full disk; see recordrefusals.h): the
// other records are stored, and the refused one comes again with the same
// changes until it is stored. The new mark is the service's clock
// minus 10 seconds, taken before the first download (see marcasincronizacao.h).
//
// When the service says the user lost access to a company, the user is asked
// whether to discard it; Yes deletes the link, opens the user's next company
// and, once the gate is open again, runs the company-load hook the main
// window installs.
#include "sync/clientbase.h"
#include "sync/lockedvalue.h"
#include "sync/syncgate.h"

#include <QDateTime>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace zk {
class TDm;
class TSessao;
} // namespace zk

namespace zk::sync {

class TSincronizacao;
class MarcasSincronizacao;

enum class TStatusSincronizacao
{
    stsParado = 0,
    stsEmAndamento = 1,
};

// One table with rows waiting for upload.
struct TPendenciaEnvio
{
    int count = 0;
    QString table; // "relatorio_empresa" or "sistema_integrado_parametro"
};

class TSincronizador
{
public:
    // Who asks for the gate. Usuario: a user's action, told when the gate is
    // taken; its download says in a box when the service cannot be reached.
    // Temporizador: work that runs with nobody at the machine (the printing
    // timer's cycle, the start's company load and synchronization): not told,
    // and no box, which would hold the run until someone clicks it; one toast
    // per outage and the log say it instead.
    enum class Chamada
    {
        Usuario,
        Temporizador,
    };

    TSincronizador(TDm& dm, TSessao& sessao, TSincronizacao& hub);
    TSincronizador(const TSincronizador&) = delete;
    TSincronizador& operator=(const TSincronizador&) = delete;

    // --- the gate -------------------------------------------------------------
    // The hold for a whole sequence, or null when another one runs (with the
    // toast for a user's action).
    SyncGate::Hold IniciarSincronizacao(Chamada chamada);
    // stsEmAndamento while some caller holds the gate.
    TStatusSincronizacao StatusSincronizacao() const;

    // --- pending uploads --------------------------------------------------------
    // A copy of the list of the last check.
    std::vector<TPendenciaEnvio> PendenciasEnvio() const;
    // Rebuilds the list for the open company and sets the upload status.
    void VerificarPendenciasEnvio();
    // Tells the screen whether the local database keeps refusing records of
    // the open company, and why.
    void VerificarRecusas();
    // Uploads the kinds of the last check for that company (every company of
    // the local table when empty). Complete when every row went; failures of
    // the database reach the caller.
    RunResult EnviarTudo(const QString& EmpresaIdpk);
    // Uploads the error log when it holds rows not yet sent.
    RunResult VerificarPendenciasEnvioErros();

    // --- downloads -------------------------------------------------------------------
    // Every company of the signed-in user: companies synchronized before
    // from their mark (with sales, invoices and charges), the others from 240
    // months back (without them); cities, origins and units once, during the
    // first company never synchronized. Complete when every company was.
    RunResult ReceberTudo();
    // The changed tables of a company (empty: the open one) since its mark.
    // ExibirAguardando: the overlay texts of the run are shown (false for the
    // timer). When the service cannot be reached, a run with the overlay says
    // so in a box unless its gate was taken for Chamada::Temporizador; the
    // others show one toast per outage instead.
    RunResult BuscarAlteracoes(const QString& EmpresaIdpk, bool ExibirAguardando);
    // BuscarAlteracoes for every company of every stored user, each signed
    // in with its own credentials; companies never synchronized also get
    // their price tables (a rebuilt database lost them).
    RunResult BuscarAlteracoesAtualizacao();

    // A company's mark before and after the last download run (invalid:
    // none), in the order the companies ran.
    struct TMarcaEmpresa
    {
        QString empresa;
        QDateTime antes;
        QDateTime depois;
    };
    std::vector<TMarcaEmpresa> MarcasUltimaExecucao() const { return marcas_.get(); }

    // Loads the open company again (the main window's CarregaDadosEmpresa);
    // run after a discarded company, once the gate is open, on whichever
    // thread opens it: the hook hands the load to the main thread.
    void setCarregarEmpresa(std::function<void()> hook) { carregarEmpresa_.set(std::move(hook)); }

    // The receive steps: overlay text, DataSincronizacao into the client, run.
    RunResult ReceberExclusoes();
    RunResult ReceberCidades();
    RunResult ReceberEmpresas();
    RunResult ReceberUsuarios();
    RunResult ReceberParametros();
    RunResult ReceberCategorias();
    RunResult ReceberOrigensProdutos();
    RunResult ReceberUnidadesProdutos();
    RunResult ReceberProdutos();
    RunResult ReceberProdutoAdicional();
    RunResult ReceberProdutoAdicionalItem();
    RunResult ReceberCodBarraPacoteProdutos();
    RunResult ReceberTabelasPrecos();
    RunResult ReceberCompras();
    RunResult ReceberRelatoriosEmpresa();
    RunResult ReceberVendas();
    RunResult ReceberNotasFiscais();
    RunResult ReceberPixCobranca(const QString& origemId = QString());
    RunResult ReceberBoletos(const QString& origemId = QString());
    // The charges with an empty origin, as every caller asks for them.
    RunResult ReceberPixCobrancaSemOrigem() { return ReceberPixCobranca(QString()); }
    RunResult ReceberBoletosSemOrigem() { return ReceberBoletos(QString()); }

    // Removes the first entry equal to nome; false when the list is missing,
    // the name empty or not listed.
    static bool RetirarTabelaReceber(QStringList* lista, const QString& nome);

    static constexpr const char* kSemConexao = "Dispositivo sem conexão de internet.";
    static constexpr const char* kPermissaoAcessoEmpresa = "PERMISSAO_ACESSO_EMPRESA";

    // --- state of the download runs -----------------------------------------------
    // The changed-since moment the receive steps hand to each client (invalid:
    // none).
    QDateTime DataSincronizacao() const { return dataSincronizacao_.get(); }
    void setDataSincronizacao(const QDateTime& moment) { dataSincronizacao_.set(moment); }
    QString EmpresaIdpkSincronizando() const { return empresaSincronizando_.get(); }
    void setEmpresaIdpkSincronizando(const QString& id) { empresaSincronizando_.set(id); }
    // While true the incremental run skips cities, origins and units.
    bool JaSincronizou() const { return jaSincronizou_.get(); }
    void setJaSincronizou(bool value) { jaSincronizou_.set(value); }
    // The tables the service reports as changed.
    QStringList TabelasReceber() const { return tabelasReceber_.get(); }
    void setTabelasReceber(const QStringList& tables) { tabelasReceber_.set(tables); }
    QStringList DocumentosReceber() const { return documentosReceber_.get(); }
    // The run brought templates, sales or invoices: the active screen is refreshed.
    bool AtualizarTela() const { return atualizarTela_.get(); }
    void setAtualizarTela(bool value) { atualizarTela_.set(value); }
    // A run brought settings: the open company's settings are reloaded.
    bool AtualizarParametros() const { return atualizarParametros_.get(); }
    void setAtualizarParametros(bool value) { atualizarParametros_.set(value); }

    // The pause after "Sincronização concluida!" (tests shorten it).
    void setPausaConclusao(std::chrono::milliseconds pause) { pausaConclusao_ = pause; }

    static constexpr const char* kEmAndamento = "Ja existe uma sincronização em andamento!";

private:
    // The start of a download run and every way out of it: the gate held
    // for the run when no caller holds it, the run's marks and flags reset,
    // and JaSincronizou cleared at the end.
    class Execucao
    {
    public:
        explicit Execucao(TSincronizador& s);
        ~Execucao();
        Execucao(const Execucao&) = delete;
        Execucao& operator=(const Execucao&) = delete;

    private:
        TSincronizador& s_;
        SyncGate::Hold propria_;
    };
    // The toast "Dispositivo sem conexão de internet."; the run's result.
    RunResult avisarSemConexao();
    // The tables of TabelasReceber, in the fixed order, and those whose
    // download keeps refused records of the company.
    RunResult ReceberAlteracoes();
    // The local tables holding kept records of EmpresaIdpkSincronizando.
    QStringList tabelasComGuardados();
    // The discard question for EmpresaIdpkSincronizando.
    void SemAcessoEmpresa();
    // Shows texto on the overlay and gives the client DataSincronizacao.
    template <class Client> Client& preparar(const char* texto);
    // One company of ReceberTudo.
    struct EmpresaTudo;
    RunResult receberEmpresa(EmpresaTudo& empresa, MarcasSincronizacao& marcas, bool& cidadesPendentes,
                             const QDateTime& novaMarca);
    // The changed tables of the company since DataSincronizacao, received;
    // nothing when the user lost access to it and tratarSemAcesso asked the
    // discard question.
    std::optional<RunResult> receberListadas(const QString& empresa, bool exibirAguardando,
                                             bool tratarSemAcesso);
    // The login of a run: the answer was "sucesso". A JSON "erro" clears the
    // user's stored credentials (and opens the sign-in screen when asked);
    // any other outcome keeps them.
    bool entrar(const QString& usuarioIdpk, const QString& email, const QString& senha,
                const QString& sistema, bool abrirAutenticacao, QString& motivo);
    // Whether the service answers; the timer's outage gets one toast.
    bool conectado(bool exibirAguardando);
    // The end of a company's run under the marks rule: with result complete
    // and a token left, novaMarca is written; otherwise the mark stays and
    // the reason is logged under rotina. Either way the company's marks join
    // MarcasUltimaExecucao.
    void concluirEmpresa(MarcasSincronizacao& marcas, qint64 empresa, const std::optional<QDateTime>& antes,
                         const QDateTime& novaMarca, RunResult& result, const QString& rotina);
    void LimparPendenciasEnvio();
    RunResult EnviarRelatorioEmpresa();
    RunResult EnviarParametros();
    RunResult EnviarRegistrosErro();
    // Counts rows with sql for the open company; failures are logged under
    // label and count as none.
    int contar(const QString& sql, qint64 empresa, const QString& label);

    TDm& dm_;
    TSessao& sessao_;
    TSincronizacao& hub_;
    SyncGate gate_;

    LockedValue<std::vector<TPendenciaEnvio>> pendencias_;
    LockedValue<QDateTime> dataSincronizacao_;
    LockedValue<QString> empresaSincronizando_;
    LockedValue<bool> jaSincronizou_;
    LockedValue<QStringList> tabelasReceber_;
    LockedValue<QStringList> documentosReceber_;
    LockedValue<bool> atualizarTela_;
    LockedValue<bool> atualizarParametros_;
    std::chrono::milliseconds pausaConclusao_{500};
    LockedValue<std::vector<TMarcaEmpresa>> marcas_;
    LockedValue<std::function<void()>> carregarEmpresa_;
    std::atomic<bool> avisouSemConexao_{false};
    // The gate's holder runs with nobody at the machine (Chamada::Temporizador).
    std::atomic<bool> semUsuario_{false};
};

} // namespace zk::sync

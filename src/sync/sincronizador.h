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
// is not counted) and sets the upload status of the main window; EnviarTudo
// logs in again and, only on a successful login, uploads them (templates,
// created or changed ones before deletions, then settings), then counts
// again; VerificarPendenciasEnvioErros uploads the error log. The calls run in
// the caller's thread; the screen work goes through the thread-safe screen
// services.
#include "sync/clientbase.h"
#include "sync/lockedvalue.h"
#include "sync/syncgate.h"

#include <QDateTime>
#include <QStringList>
#include <chrono>
#include <vector>

namespace zk {
class TDm;
class TSessao;
} // namespace zk

namespace zk::sync {

class TSincronizacao;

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
    // Who asks for the gate: a user's action is told when it is taken.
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
    // Uploads the kinds of the last check for that company (every company of
    // the local table when empty). Complete when every row went; failures of
    // the database reach the caller.
    RunResult EnviarTudo(const QString& EmpresaIdpk);
    // Uploads the error log when it holds rows not yet sent.
    RunResult VerificarPendenciasEnvioErros();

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
};

} // namespace zk::sync

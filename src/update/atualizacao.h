#pragma once
// The self-update: once per run the update check reads the store's version
// file; a new version whose signed package verifies is downloaded, announced
// with a toast and offered in the side menu's update panel; when the user
// accepts, the program file is swapped for the packaged one and the program
// ends, to be reopened by the user.
//
// Contract:
// - Nothing is downloaded or installed unless version.json verifies against
//   the release public key (lojaatualizacao.h). Without a key the new version
//   is only announced (the toast); the update panel stays hidden.
// - A package is kept only from a 200 answer with the SHA-256 the signed
//   version file lists; a cached package is checked again at every check and
//   before the swap, and a bad one is deleted (and fetched again by the
//   check).
// - AplicarAtualizacao extracts into a fresh staging folder inside the
//   program folder, then renames the program file to its "_old" name and the
//   staged file into place (exec bit set); any failed step puts back what
//   was moved. True only when the program file was replaced.
// - After a successful swap the program ends through FecharAplicativo (the
//   event loop's exit, then the program block's bounded shutdown), never by
//   closing windows.
// - Boxes and toasts go through the screen services; the update panel
//   through the hook the main window installs (setExibirPainel).
// - State (CaminhoAtualizacao, AtualizacaoDisponivel, NovaVersao) may be
//   read from any thread.
#include "update/descompactar.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace zk {
class Database;
}

namespace zk::update {

class TScriptsAtualizacao;

// The two file operations of the swap, replaceable so that tests can make a
// step fail (tests run as root, where file modes stop nothing).
struct OperacoesArquivo
{
    // rename(2): replaces the target in one step.
    std::function<bool(const QString& de, const QString& para)> renomear;
    std::function<bool(const QString& caminho)> remover;
    static OperacoesArquivo padrao();
};

struct OpcoesAtualizacao
{
    QString pastaPrograma;           // the running program's folder when empty
    int versaoPrograma = 0;          // ObterVersaoAplicativo() when 0
    std::optional<QString> endereco; // enderecoLojaAtualizacao() when unset
    std::optional<QByteArray> chave; // chavePublicaAtualizacao() when unset
    qint64 maxBytesPacote = 256LL * 1024 * 1024;
    LimitesZip limitesZip;
    OperacoesArquivo arquivos = OperacoesArquivo::padrao();
    Database* conexao = nullptr;            // for ExistemPendenciasSincronizacao
    TScriptsAtualizacao* scripts = nullptr; // fetched by the check when set
    std::function<void()> encerrar;         // FecharAplicativo when empty
};

// True when something waits for upload that a rebuild of the database would
// drop: edited templates ("select sincronizacao from relatorio_empresa where
// (sincronizacao = 1)") or device settings.
bool ExistemPendenciasSincronizacao(Database& conexao);

class TAtualizacao
{
public:
    explicit TAtualizacao(OpcoesAtualizacao opcoes = {});

    // What makes the update panel visible (called on the main thread).
    void setExibirPainel(std::function<void()> exibir);

    // Starts the update check in a background run with no completion.
    void VerificaVersaoZelkoriaImpressao();
    // The check itself, on the calling thread.
    void verificarVersao();

    // Main thread: asks the user and applies the downloaded update in a
    // background run (see the contract).
    void EfetuarAtualizacaoZelkoria();
    bool AplicarAtualizacao();

    QString CaminhoAtualizacao() const;
    bool AtualizacaoDisponivel() const;
    int NovaVersao() const;

    static const QString kMensagemDisponivel;

private:
    struct Estado
    {
        QString caminho;
        bool disponivel = false;
        int novaVersao = 0;
        std::map<QString, QByteArray> sha256; // of the verified version file
    };
    Estado estado() const;
    QString arquivoPacote(const Estado& e, const QString& prefixo) const;
    bool pacoteConfere(const QString& caminho, const QByteArray& esperado) const;
    std::optional<QByteArray> versaoAssinada(const QString& base);
    bool baixarPacotes(const Estado& e, const QString& base);
    void anunciar();
    bool trocarArquivos(const Estado& e);

    OpcoesAtualizacao opcoes_;
    mutable std::mutex mutex_;
    Estado estado_;
    std::function<void()> exibirPainel_;
    std::atomic<bool> aplicando_{false};
};

} // namespace zk::update

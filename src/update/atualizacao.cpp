/*
 * Checks a remote store for a new program version and applies it. verificarVersao runs on a worker
 * thread and reads the version manifest. When a public key is set, it rereads the manifest with
 * its Ed25519 signature, requires a SHA-256 for every package, reuses or downloads the packages
 * into the program folder, and announces the update. EfetuarAtualizacaoZelkoria asks the user and,
 * when nothing waits for synchronization, runs AplicarAtualizacao on a worker. That step rechecks
 * hashes, unzips into a staging folder and swaps files with rollback. The shared Estado is guarded
 * by mutex_ and read as copies.
 */
#include "update/atualizacao.h"

#include "core/base/api.h"
#include "core/base/application.h"
#include "core/base/device.h"
#include "core/base/download.h"
#include "core/base/ed25519.h"
#include "core/base/errorsink.h"
#include "core/base/mythread.h"
#include "core/base/screenservices.h"
#include "core/store/database.h"
#include "update/lojaatualizacao.h"
#include "update/manifesto.h"
#include "update/pastasegura.h"
#include "update/scriptsatualizacao.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <vector>

namespace zk::update {
namespace {

// Connect and read timeout of every store request, in milliseconds. kMaxBytesVersao caps each body
// read through lerDaLoja at 1 MiB.
constexpr int kTempoLimiteMs = 60000;
constexpr qint64 kMaxBytesVersao = 1024 * 1024;
const QString kRotuloVerificacao = QStringLiteral("VerificaVersaoZelkoriaImpressao");
const QString kRotuloAplicacao = QStringLiteral("AplicarAtualizacao");

void registrar(const QString& mensagem, const QString& rotulo)
{
    // Every refusal is logged as an "Exception" under the label of the step that refused.
    RegistrarExcecao(mensagem, QStringLiteral("Exception"), rotulo);
}

// The store's answer, its body capped.
ResponsePtr lerDaLoja(const QString& url)
{
    // A fresh client per request, with an empty token. The cap applies to the version file and its
    // signature alike.
    return TApi::New(QString(), kTempoLimiteMs, kTempoLimiteMs)->setMaxBodyBytes(kMaxBytesVersao)->Get(url);
}

// The store's version file, or nothing. A failed read is logged with its
// reason, like every other refusal of the check: a file over the size cap
// would otherwise go unnoticed.
std::optional<QByteArray> lerArquivoVersao(const QString& base)
{
    const QString url = base + QLatin1String(kArquivoVersao);
    const ResponsePtr r = lerDaLoja(url);
    if (r->ok())
        return r->body();
    // A status of 0 is logged with the client's error text; any other status is logged with the
    // HTTP code and the URL.
    registrar(r->statusCode() == 0
                  ? QStringLiteral("Version file not read: %1").arg(r->errorText())
                  : QStringLiteral("Version file not read: HTTP %1 from %2").arg(r->statusCode()).arg(url),
              kRotuloVerificacao);
    return std::nullopt;
}

QString semBarraFinal(QString pasta)
{
    // Trailing slashes are dropped but a lone "/" is kept: "/opt/app//" becomes "/opt/app", and
    // "/" stays "/".
    while (pasta.size() > 1 && pasta.endsWith(QLatin1Char('/')))
        pasta.chop(1);
    return pasta;
}

} // namespace

const QString TAtualizacao::kMensagemDisponivel =
    QStringLiteral("Nova versão do Zelkoria Impressão disponível!");

OperacoesArquivo OperacoesArquivo::padrao()
{
    // std::rename signals success by returning 0. Paths go through QFile::encodeName to get the
    // platform's file name encoding.
    return {[](const QString& de, const QString& para) {
                return std::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) ==
                       0;
            },
            [](const QString& caminho) {
                return QFile::remove(caminho);
            }};
}

bool ExistemPendenciasSincronizacao(Database& conexao)
{
    // A non-null first value from either query counts as pending, meaning some row there still has
    // sincronizacao = 1.
    return !conexao
                .scalar(
                    QStringLiteral("select sincronizacao from relatorio_empresa where (sincronizacao = 1)"))
                .isNull() ||
           !conexao
                .scalar(QStringLiteral(
                    "select sincronizacao from sistema_integrado_parametro where (sincronizacao = 1)"))
                .isNull();
}

TAtualizacao::TAtualizacao(OpcoesAtualizacao opcoes) : opcoes_(std::move(opcoes))
{
    // Every option left unset gets its default here, so later code dereferences endereco and chave
    // and calls encerrar without checking. The folder loses any trailing slash, and later code
    // adds its own '/'.
    if (opcoes_.pastaPrograma.isEmpty())
        opcoes_.pastaPrograma = QCoreApplication::applicationDirPath();
    opcoes_.pastaPrograma = semBarraFinal(opcoes_.pastaPrograma);
    if (opcoes_.versaoPrograma == 0)
        opcoes_.versaoPrograma = ObterVersaoAplicativo();
    if (!opcoes_.endereco)
        opcoes_.endereco = enderecoLojaAtualizacao();
    if (!opcoes_.chave)
        opcoes_.chave = chavePublicaAtualizacao();
    if (!opcoes_.encerrar)
        opcoes_.encerrar = [] {
            FecharAplicativo();
        };
}

// The panel callback may be set from any thread; readers copy it under mutex_ before calling it.
void TAtualizacao::setExibirPainel(std::function<void()> exibir)
{
    std::lock_guard lock(mutex_);
    exibirPainel_ = std::move(exibir);
}

// Returns a copy taken under the lock, so the callers below each see one consistent state.
TAtualizacao::Estado TAtualizacao::estado() const
{
    std::lock_guard lock(mutex_);
    return estado_;
}

QString TAtualizacao::CaminhoAtualizacao() const
{
    return estado().caminho;
}

bool TAtualizacao::AtualizacaoDisponivel() const
{
    return estado().disponivel;
}

int TAtualizacao::NovaVersao() const
{
    return estado().novaVersao;
}

// Folder (ending in '/'), prefix, version and ".zip": caminho "/app/", prefix "p" and version 42
// give "/app/p42.zip".
QString TAtualizacao::arquivoPacote(const Estado& e, const QString& prefixo) const
{
    return e.caminho + prefixo + QString::number(e.novaVersao) + QStringLiteral(".zip");
}

bool TAtualizacao::pacoteConfere(const QString& caminho, const QByteArray& esperado) const
{
    QFile file(caminho);
    // An empty expected hash never matches, even for an empty file. The digest is compared as
    // lowercase hex, as toHex produces it.
    if (esperado.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return false;
    return hash.result().toHex() == esperado;
}

void TAtualizacao::VerificaVersaoZelkoriaImpressao()
{
    // Returns at once. The check runs on an anonymous thread that uses this object, so the object
    // must outlive the check.
    TMyThread::Anonymous([this] { verificarVersao(); });
}

// The version file's bytes when its signature verifies; nothing otherwise
// (logged).
std::optional<QByteArray> TAtualizacao::versaoAssinada(const QString& base)
{
    // The version file is fetched again here, so the bytes checked against the signature are the
    // bytes returned.
    const std::optional<QByteArray> corpo = lerArquivoVersao(base);
    if (!corpo)
        return std::nullopt;
    const ResponsePtr assinatura = lerDaLoja(base + QLatin1String(kArquivoAssinatura));
    if (!assinatura->ok()) {
        registrar(QStringLiteral("The store has no signature of its version file"), kRotuloVerificacao);
        return std::nullopt;
    }
    // A signature that is not valid base64 is handed to the verifier as empty bytes.
    const auto decoded =
        QByteArray::fromBase64Encoding(assinatura->body().trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    const VerificacaoAssinatura v =
        verificarAssinaturaEd25519(*opcoes_.chave, *corpo, decoded ? *decoded : QByteArray());
    if (!v.ok) {
        registrar(QStringLiteral("Version file refused: %1").arg(v.motivo), kRotuloVerificacao);
        return std::nullopt;
    }
    return corpo;
}

void TAtualizacao::verificarVersao()
{
    {
        std::lock_guard lock(mutex_);
        // The folder is set once from the program folder. Availability is reset at the start of
        // each check, so a check that stops early leaves nothing offered.
        if (estado_.caminho.trimmed().isEmpty())
            estado_.caminho = opcoes_.pastaPrograma + QLatin1Char('/');
        estado_.disponivel = false;
    }
    // The version file, its signature and every package are fetched relative to this base.
    const QString base = *opcoes_.endereco + QLatin1Char('/') + QLatin1String(kPastaLoja);
    const std::optional<QByteArray> corpo = lerArquivoVersao(base);
    if (!corpo)
        return;
    // This unsigned read only decides whether the version differs. Its version is stored in
    // novaVersao even when a later step stops the check.
    const LeituraManifesto leitura = lerManifesto(*corpo);
    if (!leitura.manifesto) {
        registrar(leitura.motivo, kRotuloVerificacao);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        estado_.novaVersao = leitura.manifesto->versao;
    }
    // Any other version, lower too, is offered: the signed file is the
    // release's word.
    if (leitura.manifesto->versao == opcoes_.versaoPrograma)
        return;
    // With no public key, the user is only told a version exists. Nothing is downloaded and
    // disponivel stays false.
    if (opcoes_.chave->isEmpty()) {
        screenServices().ExibirMensagemAviso(kMensagemDisponivel, QStringLiteral("Aviso"),
                                             QStringLiteral("TopCentro"), 5);
        return;
    }

    // Trusted only as signed: read again with its signature.
    const std::optional<QByteArray> assinado = versaoAssinada(base);
    if (!assinado)
        return;
    // From here on only the signed manifest is used. If it names the running version, there is
    // nothing to do.
    const LeituraManifesto confiavel = lerManifesto(*assinado);
    if (!confiavel.manifesto || confiavel.manifesto->versao == opcoes_.versaoPrograma)
        return;
    // Every package must have a listed hash before anything is downloaded, since the steps below
    // look hashes up with at().
    for (const PacoteAtualizacao& p : pacotesAtualizacao())
        if (!confiavel.manifesto->sha256.count(p.caminhoLoja)) {
            registrar(QStringLiteral("The version file lists no SHA-256 of %1").arg(p.caminhoLoja),
                      kRotuloVerificacao);
            return;
        }
    {
        std::lock_guard lock(mutex_);
        estado_.novaVersao = confiavel.manifesto->versao;
        estado_.sha256 = confiavel.manifesto->sha256;
    }

    // Works on a copy of the state. A cached package at the new version's path is reused only when
    // its hash matches; a mismatched one is deleted and counted as absent.
    const Estado e = estado();
    bool presentes = true;
    for (const PacoteAtualizacao& p : pacotesAtualizacao()) {
        const QString caminho = arquivoPacote(e, p.prefixo);
        if (!QFile::exists(caminho)) {
            presentes = false;
        } else if (!pacoteConfere(caminho, e.sha256.at(p.caminhoLoja))) {
            registrar(QStringLiteral("Cached package %1 does not match the store's hash; fetched again")
                          .arg(caminho),
                      kRotuloVerificacao);
            QFile::remove(caminho);
            presentes = false;
        }
    }
    if (!presentes) {
        // Update scripts are fetched only when some package must be downloaded. Their failure is
        // logged and does not stop the download.
        if (opcoes_.scripts) {
            try {
                opcoes_.scripts->BaixarSqlAtualizacao();
            } catch (const std::exception& ex) {
                registrar(QString::fromUtf8(ex.what()), QStringLiteral("BaixarSqlAtualizacao"));
            }
        }
        if (!baixarPacotes(e, base))
            return;
    }
    {
        std::lock_guard lock(mutex_);
        // Set only after every package is present and matches its listed hash.
        estado_.disponivel = true;
    }
    anunciar();
}

bool TAtualizacao::baixarPacotes(const Estado& e, const QString& base)
{
    for (const PacoteAtualizacao& p : pacotesAtualizacao()) {
        const QString caminho = arquivoPacote(e, p.prefixo);
        // The name relative to the folder, since the download helper takes folder and name
        // separately.
        const QString nome = caminho.mid(e.caminho.size());
        const DownloadResult r = baixarArquivoDetalhado(base + p.caminhoLoja, nome, semBarraFinal(e.caminho),
                                                        opcoes_.maxBytesPacote);
        // A failed transfer or any status other than 200 removes this file and stops. Packages
        // already downloaded stay, and the next check reuses them if their hash matches.
        if (!r.ok || r.status != 200) {
            QFile::remove(caminho);
            registrar(QStringLiteral("Package %1 not downloaded (status %2): %3")
                          .arg(p.caminhoLoja)
                          .arg(r.status)
                          .arg(r.error),
                      kRotuloVerificacao);
            return false;
        }
        if (!pacoteConfere(caminho, e.sha256.at(p.caminhoLoja))) {
            QFile::remove(caminho);
            registrar(QStringLiteral("Package %1 does not match the store's hash").arg(p.caminhoLoja),
                      kRotuloVerificacao);
            return false;
        }
    }
    return true;
}

void TAtualizacao::anunciar()
{
    screenServices().ExibirMensagemAviso(kMensagemDisponivel, QStringLiteral("Aviso"),
                                         QStringLiteral("TopCentro"), 5);
    std::function<void()> exibir;
    {
        std::lock_guard lock(mutex_);
        // The callback is copied under the lock and posted to the main thread outside it.
        exibir = exibirPainel_;
    }
    if (exibir)
        postToMainThread(exibir);
}

void TAtualizacao::EfetuarAtualizacaoZelkoria()
{
    const Estado e = estado();
    // Nothing happens unless an update is offered and no swap is in progress.
    if (!e.disponivel || aplicando_)
        return;
    const QString cabeca =
        QStringLiteral("Nova versão disponível! (%1)").arg(e.novaVersao) + QStringLiteral("\r\n\r\n");
    bool pendente = false;
    // Without a connection no pending check is made, and the update may go on.
    if (opcoes_.conexao) {
        try {
            pendente = ExistemPendenciasSincronizacao(*opcoes_.conexao);
        } catch (const std::exception& ex) {
            // Unknown is treated as pending: a rebuild could drop what waits.
            registrar(QString::fromUtf8(ex.what()), QStringLiteral("ExistemPendenciasSincronizacao"));
            pendente = true;
        }
    }
    if (pendente) {
        screenServices().Informar(
            cabeca + QStringLiteral("Existem dados pendentes de sincronização com o servidor, "
                                    "sincronize primeiro ou caso tiver erro contate o suporte!."),
            QStringLiteral("Aviso"), IconeMensagem::Aviso);
        return;
    }
    if (!screenServices().Perguntar(cabeca + QStringLiteral("Deseja atualizar agora?"),
                                    QStringLiteral("Informação"), IconeMensagem::Informacao)) {
        std::function<void()> exibir;
        {
            std::lock_guard lock(mutex_);
            exibir = exibirPainel_;
        }
        // When the user declines, the panel callback runs right here on the calling thread, unlike
        // anunciar, which posts it.
        if (exibir)
            exibir();
        return;
    }
    // One swap at a time, however often the panel is clicked meanwhile.
    if (aplicando_.exchange(true))
        return;
    // On success the program is closed through encerrar and aplicando_ stays true, so no second
    // swap can start. On failure it is cleared so the user may try again.
    TMyThread::Anonymous([this] {
        if (AplicarAtualizacao()) {
            screenServices().Informar(
                QStringLiteral(
                    "Zelkória Impressão Atualizado!\r\n\r\nReabra o Zelkória Impressão para concluir."),
                QStringLiteral("Aviso"), IconeMensagem::Informacao);
            opcoes_.encerrar();
            return;
        }
        screenServices().Informar(QStringLiteral("Não foi possível atualizar o Zelkória Impressão!"),
                                  QStringLiteral("Erro"), IconeMensagem::Erro);
        aplicando_ = false;
    });
}

bool TAtualizacao::AplicarAtualizacao()
{
    const Estado e = estado();
    if (!e.disponivel)
        return false;
    const QString pasta = semBarraFinal(e.caminho);
    // The folder is checked before any file is touched; a non-empty reason refuses the whole
    // update.
    if (const QString motivo = motivoPastaInsegura(pasta); !motivo.isEmpty()) {
        registrar(QStringLiteral("Update not applied: %1").arg(motivo), kRotuloAplicacao);
        return false;
    }
    for (const PacoteAtualizacao& p : pacotesAtualizacao()) {
        const QString caminho = arquivoPacote(e, p.prefixo);
        const auto hash = e.sha256.find(p.caminhoLoja);
        // Each package is hashed again right before use. A missing or changed one is deleted and
        // the offer withdrawn, so the next check downloads it anew.
        if (hash == e.sha256.end() || !pacoteConfere(caminho, hash->second)) {
            registrar(QStringLiteral("Package %1 is missing or changed since it was checked").arg(caminho),
                      kRotuloAplicacao);
            QFile::remove(caminho);
            std::lock_guard lock(mutex_);
            estado_.disponivel = false;
            return false;
        }
    }

    // e.caminho ends with '/', so staging sits inside the program folder, for example
    // "/app/.atualizacao". It is emptied first and created owner-only, and the mkdir fails if the
    // folder still exists.
    const QString staging = e.caminho + QStringLiteral(".atualizacao");
    QDir(staging).removeRecursively();
    if (!QDir().mkdir(staging, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        registrar(QStringLiteral("Cannot create %1").arg(staging), kRotuloAplicacao);
        return false;
    }
    bool ok = true;
    for (const PacoteAtualizacao& p : pacotesAtualizacao()) {
        // Only the package's own file is extracted, within the zip limits given in the options.
        const ResultadoZip r =
            descompactarPacote(arquivoPacote(e, p.prefixo), staging, {p.arquivo}, opcoes_.limitesZip);
        if (!r.ok) {
            registrar(QStringLiteral("Package %1 refused: %2").arg(p.caminhoLoja, r.motivo),
                      kRotuloAplicacao);
            ok = false;
            break;
        }
        // Zip entries seldom carry the exec bit.
        QFile::setPermissions(staging + QLatin1Char('/') + p.arquivo,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }
    // The swap runs only when every package unpacked. The staging folder is removed whatever the
    // outcome.
    ok = ok && trocarArquivos(e);
    QDir(staging).removeRecursively();
    return ok;
}

// Every package's file swapped in, or none: a failed step puts back what
// was moved, the last swapped first.
bool TAtualizacao::trocarArquivos(const Estado& e)
{
    // For each package, the old backup is deleted, the current file takes the backup name, and the
    // new file moves in from staging. Only fully swapped packages enter feitos.
    const OperacoesArquivo& ops = opcoes_.arquivos;
    struct Trocado
    {
        QString atual;
        QString antigo;
    };
    std::vector<Trocado> feitos;
    // Renames each backup back to its current name, newest first; a failure is logged and undoing
    // goes on.
    const auto desfazer = [&] {
        for (auto it = feitos.rbegin(); it != feitos.rend(); ++it)
            if (!ops.renomear(it->antigo, it->atual))
                registrar(QStringLiteral("Cannot put back %1").arg(it->atual), kRotuloAplicacao);
    };
    const QString staging = e.caminho + QStringLiteral(".atualizacao/");
    for (const PacoteAtualizacao& p : pacotesAtualizacao()) {
        const QString atual = e.caminho + p.arquivo;
        const QString antigo = e.caminho + p.antigo;
        if (QFile::exists(antigo) && !ops.remover(antigo)) {
            registrar(QStringLiteral("Cannot delete %1").arg(antigo), kRotuloAplicacao);
            desfazer();
            return false;
        }
        if (!ops.renomear(atual, antigo)) {
            registrar(QStringLiteral("Cannot rename %1 to %2").arg(atual, antigo), kRotuloAplicacao);
            desfazer();
            return false;
        }
        if (!ops.renomear(staging + p.arquivo, atual)) {
            registrar(QStringLiteral("Cannot move the new %1 into place").arg(p.arquivo), kRotuloAplicacao);
            // This package is not in feitos yet, so its own backup is renamed back here before the
            // earlier packages are undone.
            if (!ops.renomear(antigo, atual))
                registrar(QStringLiteral("Cannot put back %1").arg(atual), kRotuloAplicacao);
            desfazer();
            return false;
        }
        feitos.push_back({atual, antigo});
    }
    return true;
}

} // namespace zk::update

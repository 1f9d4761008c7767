/*
 * Works on relatorio_empresa templates through the TDm connection, limited to the session's open
 * company. Executar reads the chosen model and picks which row to edit. It returns a
 * ModeloEmEdicao holding the template path and a SHA-256 digest of that file. Salvar either writes
 * to that path or, for copiaAoSalvar, builds the company's copy through criarCopia.
 * MarcarSeAlterado compares the digest again after the editor closes to decide on an upload.
 * ExcluirModeloPersonalizado deletes local rows and marks service rows deleted. The copy's
 * file-name number comes from sorteio_, which setSorteio can replace.
 */
#include "sync/personalizaretiqueta.h"

#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/session/cachearquivos.h"
#include "core/session/idpk.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "core/store/query.h"
#include "sync/sincronizador.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <stdexcept>

namespace zk::sync {
namespace {

// Number of file names reservarArquivo draws before it gives up.
constexpr int kTentativasNome = 20;

// The rows this company may use as models: its own and the global ones,
// never one marked deleted.
const char* const kDaEmpresa =
    "(coalesce(ree_empresa_idpk, 0) in (0, :e)) and coalesce(excluido, 'N') <> 'S'";

// The open company's key, checked by exigirIdpk in the same way as the template keys.
qint64 empresaAberta(TSessao& sessao)
{
    return exigirIdpk(sessao.Usuario().DadosUsuario().EmpresaAbertaIdpk, "empresa");
}

// Empty when the file cannot be read.
QByteArray assinaturaDe(const QString& caminho)
{
    // A missing or unreadable file gives an empty array. A readable file always gives a 32-byte
    // SHA-256, so an empty digest never equals a real one.
    QFile file(caminho);
    if (caminho.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result();
}

} // namespace

struct PersonalizarEtiqueta::Linha
{
    qint64 idpk = 0;
    bool global = false; // of no company
    QString descricao, editavel, tipo, tipoPadrao, observacao, imagemUrl, caminhoUrl, caminhoPersonalizado;

    static Linha de(const Query& q)
    {
        Linha l;
        l.idpk = q.value(QStringLiteral("ree_idpk")).toLongLong();
        const QVariant empresa = q.value(QStringLiteral("ree_empresa_idpk"));
        // A null or 0 company both mean global, which matches coalesce(ree_empresa_idpk, 0) in
        // kDaEmpresa.
        l.global = empresa.isNull() || empresa.toLongLong() == 0;
        l.descricao = q.value(QStringLiteral("ree_descricao")).toString();
        l.editavel = q.value(QStringLiteral("ree_editavel")).toString();
        l.tipo = q.value(QStringLiteral("ree_tipo")).toString();
        l.tipoPadrao = q.value(QStringLiteral("ree_tipo_padrao")).toString();
        l.observacao = q.value(QStringLiteral("ree_observacao")).toString();
        l.imagemUrl = q.value(QStringLiteral("ree_imagem_url")).toString();
        l.caminhoUrl = q.value(QStringLiteral("ree_caminho_url")).toString();
        l.caminhoPersonalizado = q.value(QStringLiteral("caminho_relatorio_personalizado")).toString();
        return l;
    }
};

PersonalizarEtiqueta::PersonalizarEtiqueta(TDm& dm, TSessao& sessao, TSincronizador* sincronizador)
    : dm_(dm), sessao_(sessao), sincronizador_(sincronizador),
      sorteio_([] { return static_cast<int>(QRandomGenerator::global()->bounded(100000)); })
{}

PersonalizarEtiqueta::Linha PersonalizarEtiqueta::lerModelo(qint64 idpk)
{
    // kDaEmpresa limits the lookup to the open company's and the global rows that are not deleted.
    // No row throws runtime_error naming the key.
    Query q(dm_.Conexao(), QStringLiteral("select * from relatorio_empresa where ree_idpk = :k and %1")
                               .arg(QLatin1String(kDaEmpresa)));
    q.setParams({{":k", idpk}, {":e", empresaAberta(sessao_)}});
    q.open();
    if (q.recordCount() == 0)
        throw std::runtime_error(QStringLiteral("Modelo %1 não encontrado.").arg(idpk).toStdString());
    q.moveTo(0);
    return Linha::de(q);
}

bool PersonalizarEtiqueta::acharDaEmpresa(const Linha& modelo, Linha& achada)
{
    // Only the open company's own rows of the model's ree_tipo are searched, by ascending
    // ree_idpk. When there are several, the smallest key wins, so a local negative key comes
    // before any service key.
    Query q(dm_.Conexao(), QStringLiteral("select * from relatorio_empresa where ree_tipo = :t and "
                                          "ree_empresa_idpk = :e and coalesce(excluido, 'N') <> 'S' "
                                          "order by ree_idpk"));
    q.setParams({{":t", modelo.tipo}, {":e", empresaAberta(sessao_)}});
    q.open();
    if (q.recordCount() == 0)
        return false;
    q.moveTo(0);
    achada = Linha::de(q);
    return true;
}

ModeloEmEdicao PersonalizarEtiqueta::Executar(const QString& modeloIdpk)
{
    const Linha modelo = lerModelo(exigirIdpk(modeloIdpk.trimmed(), "modelo"));
    // A global row is the service's: an upload could never change it, so
    // the company works on its own row of the kind instead.
    if (modelo.editavel == QLatin1String("N") || modelo.global) {
        // Only editavel exactly "N" counts as non-editable. Any other text, even empty, is edited
        // directly unless the row is global.
        Linha daEmpresa;
        if (!acharDaEmpresa(modelo, daEmpresa))
            return copiaAoSalvar(modelo);
        return editar(daEmpresa);
    }
    return editar(modelo);
}

QString PersonalizarEtiqueta::reservarArquivo(const QString& pasta)
{
    for (int i = 0; i < kTentativasNome; ++i) {
        // Example: a draw of 4217 tries "<pasta>/4217.fr3".
        const QString alvo = pasta + QLatin1Char('/') + QString::number(sorteio_()) + QStringLiteral(".fr3");
        QFile out(alvo);
        // NewOnly fails on an existing file: another template's file of the
        // same name is never touched.
        if (out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return alvo;
    }
    // Reached only after every drawn name already existed or could not be created. The file that
    // succeeds is left created and empty for criarCopia.
    throw std::runtime_error(QStringLiteral("Não foi possível criar o arquivo da cópia personalizada em %1.")
                                 .arg(pasta)
                                 .toStdString());
}

ModeloEmEdicao PersonalizarEtiqueta::copiaAoSalvar(const Linha& modelo)
{
    ModeloEmEdicao r;
    r.copiaAoSalvar = true;
    r.reeIdpk = QString::number(modelo.idpk);
    r.descricao = modelo.descricao;
    r.imagemUrl = modelo.imagemUrl;
    // The model's template comes from the session cache, named after its URL. pronto requires the
    // file to exist.
    r.caminho = sessao_.Cache().PegarCaminhoRelatorio(modelo.caminhoUrl, NomeArquivoDaUrl(modelo.caminhoUrl));
    r.pronto = !r.caminho.isEmpty() && QFile::exists(r.caminho);
    r.assinatura = assinaturaDe(r.caminho);
    return r;
}

QString PersonalizarEtiqueta::Salvar(ModeloEmEdicao& modelo,
                                     const std::function<void(const QString& caminho)>& gravar)
{
    // Without a file nothing is written and nothing is created.
    if (!modelo.pronto)
        throw std::runtime_error("O modelo não tem arquivo para gravar.");
    if (modelo.copiaAoSalvar)
        criarCopia(modelo, gravar);
    else
        gravar(modelo.caminho);
    // Read after criarCopia, so a new copy returns its " - Personalizado" description.
    return modelo.descricao;
}

void PersonalizarEtiqueta::criarCopia(ModeloEmEdicao& modelo,
                                      const std::function<void(const QString& caminho)>& gravar)
{
    // Read again: the model may have changed while the editor was open.
    const Linha origem = lerModelo(exigirIdpk(modelo.reeIdpk, "modelo"));
    // The copy goes in the same folder as the model's file. reservarArquivo has already created
    // it, so every failure below must remove it.
    const QString alvo = reservarArquivo(QFileInfo(modelo.caminho).absolutePath());
    // Example: "Etiqueta 40x25 " becomes "Etiqueta 40x25 - Personalizado".
    const QString descricao = origem.descricao.trimmed() + QStringLiteral(" - Personalizado");
    QString chave;
    try {
        // The file is written before the key is drawn and the row inserted. The insert is the last
        // step that can fail, so a failure never leaves a row.
        gravar(alvo);
        chave = dm_.MinCode(QStringLiteral("ree_idpk"), QStringLiteral("relatorio_empresa"));
        // Both ree_caminho_url and caminho_relatorio_personalizado point at the local copy, and
        // sincronizacao = 1 flags the row for upload at once.
        dm_.Conexao().execute(
            QStringLiteral(
                "insert into relatorio_empresa (sincronizacao, ree_idpk, ree_empresa_idpk, ree_descricao, "
                "ree_tipo_padrao, ree_observacao, ree_tipo, ree_imagem_url, ree_editavel, ree_caminho_url, "
                "caminho_relatorio_personalizado) values (1, :k, :e, :d, :tp, :o, :t, :i, 'S', :c, :c)"),
            {{":k", chave.toLongLong()},
             {":e", empresaAberta(sessao_)},
             {":d", descricao},
             {":tp", origem.tipoPadrao},
             {":o", origem.observacao},
             {":t", origem.tipo},
             {":i", origem.imagemUrl},
             {":c", alvo}});
    } catch (...) {
        // Any exception from gravar, MinCode or the insert removes the reserved file and is
        // rethrown.
        QFile::remove(alvo);
        throw;
    }
    modelo.copiaAoSalvar = false;
    modelo.copia = true;
    modelo.reeIdpk = chave;
    modelo.descricao = descricao;
    modelo.imagemUrl = origem.imagemUrl;
    modelo.caminho = alvo;
    // The digest is taken from the copy as saved, so MarcarSeAlterado flags only edits made after
    // this save.
    modelo.assinatura = assinaturaDe(alvo);
    if (sincronizador_)
        sincronizador_->VerificarPendenciasEnvio();
}

ModeloEmEdicao PersonalizarEtiqueta::editar(const Linha& linha)
{
    ModeloEmEdicao r;
    r.reeIdpk = QString::number(linha.idpk);
    r.descricao = linha.descricao;
    r.imagemUrl = linha.imagemUrl;
    // A stored custom path is used before the cached download of the URL.
    r.caminho =
        !linha.caminhoPersonalizado.isEmpty()
            ? linha.caminhoPersonalizado
            : sessao_.Cache().PegarCaminhoRelatorio(linha.caminhoUrl, NomeArquivoDaUrl(linha.caminhoUrl));
    r.pronto = !r.caminho.isEmpty() && QFile::exists(r.caminho);
    r.assinatura = assinaturaDe(r.caminho);
    return r;
}

bool MarcarSeAlterado(TDm& dm, TSincronizador* sincronizador, const ModeloEmEdicao& modelo)
{
    // Without a save, a model copied on saving has no row of the company:
    // the shop-wide one is never flagged.
    if (!modelo.pronto || modelo.copiaAoSalvar || assinaturaDe(modelo.caminho) == modelo.assinatura)
        return false;
    // The row is found by key alone. sincronizacao = 1 queues it for upload, and the null clears
    // the last refusal text.
    dm.Conexao().execute(
        QStringLiteral("update relatorio_empresa set sincronizacao = 1, erro_sincronizacao = null "
                       "where ree_idpk = :k"),
        {{":k", exigirIdpk(modelo.reeIdpk, "modelo")}});
    if (sincronizador)
        sincronizador->VerificarPendenciasEnvio();
    return true;
}

bool ExcluirModeloPersonalizado(TDm& dm, TSessao& sessao, const QString& reeIdpk)
{
    const qint64 chave = exigirIdpk(reeIdpk.trimmed(), "modelo");
    const qint64 empresa = empresaAberta(sessao);
    Database& db = dm.Conexao();
    // The lock is taken before the select and held for the rest of the function, across the read
    // and the delete or update.
    auto lock = db.lock();
    // Empty text when the open company has no row with that key.
    const QString arquivo =
        db.scalar(QStringLiteral("select caminho_relatorio_personalizado from relatorio_empresa "
                                 "where ree_idpk = :k and ree_empresa_idpk = :e"),
                  {{":k", chave}, {":e", empresa}})
            .toString();
    // A negative key is a row made here that the service never received, so the row is deleted
    // outright. Any other key is only marked excluido and flagged, so the upload tells the
    // service.
    if (chave < 0) {
        if (db.execute(
                QStringLiteral("delete from relatorio_empresa where ree_idpk = :k and ree_empresa_idpk = :e"),
                {{":k", chave}, {":e", empresa}}) == 0)
            return false;
        // Only a file of the templates folder goes: the path is stored text.
        const QFileInfo info(arquivo);
        const QString pasta = QFileInfo(CacheArquivos::pastaRelatorios()).canonicalFilePath();
        // Comparing canonical paths means a stored path that leads out of the templates folder,
        // through "..", a link or a subfolder, leaves its file in place.
        if (!arquivo.isEmpty() && info.exists() && info.canonicalPath() == pasta)
            QFile::remove(info.canonicalFilePath());
        return true;
    }
    // Gives false when no row of the open company matched.
    return db.execute(QStringLiteral("update relatorio_empresa set excluido = 'S', sincronizacao = 1 "
                                     "where ree_idpk = :k and ree_empresa_idpk = :e"),
                      {{":k", chave}, {":e", empresa}}) > 0;
}

} // namespace zk::sync

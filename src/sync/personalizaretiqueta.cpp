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

constexpr int kTentativasNome = 20;

// The rows this company may use as models: its own and the global ones,
// never one marked deleted.
const char* const kDaEmpresa =
    "(coalesce(ree_empresa_idpk, 0) in (0, :e)) and coalesce(excluido, 'N') <> 'S'";

qint64 empresaAberta(TSessao& sessao)
{
    return exigirIdpk(sessao.Usuario().DadosUsuario().EmpresaAbertaIdpk, "empresa");
}

// Empty when the file cannot be read.
QByteArray assinaturaDe(const QString& caminho)
{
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
        Linha daEmpresa;
        if (!acharDaEmpresa(modelo, daEmpresa))
            return criarCopia(modelo);
        return editar(daEmpresa);
    }
    return editar(modelo);
}

QString PersonalizarEtiqueta::copiarExclusivo(const QString& origem)
{
    QFile in(origem);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.readAll();
    const QString pasta = QFileInfo(origem).absolutePath();
    for (int i = 0; i < kTentativasNome; ++i) {
        const QString alvo = pasta + QLatin1Char('/') + QString::number(sorteio_()) + QStringLiteral(".fr3");
        QFile out(alvo);
        // NewOnly fails on an existing file: another template's file of the
        // same name is never touched.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            continue;
        if (out.write(bytes) != bytes.size() || !out.flush()) {
            out.close();
            out.remove();
            return {};
        }
        return alvo;
    }
    return {};
}

ModeloEmEdicao PersonalizarEtiqueta::criarCopia(const Linha& modelo)
{
    ModeloEmEdicao r;
    const QString origem =
        sessao_.Cache().PegarCaminhoRelatorio(modelo.caminhoUrl, NomeArquivoDaUrl(modelo.caminhoUrl));
    if (origem.isEmpty())
        return r;
    const QString alvo = copiarExclusivo(origem);
    if (alvo.isEmpty() || !QFile::exists(alvo))
        return r;
    const QString chave = dm_.MinCode(QStringLiteral("ree_idpk"), QStringLiteral("relatorio_empresa"));
    r.descricao = modelo.descricao.trimmed() + QStringLiteral(" - Personalizado");
    try {
        dm_.Conexao().execute(
            QStringLiteral(
                "insert into relatorio_empresa (sincronizacao, ree_idpk, ree_empresa_idpk, ree_descricao, "
                "ree_tipo_padrao, ree_observacao, ree_tipo, ree_imagem_url, ree_editavel, ree_caminho_url, "
                "caminho_relatorio_personalizado) values (1, :k, :e, :d, :tp, :o, :t, :i, 'S', :c, :c)"),
            {{":k", chave.toLongLong()},
             {":e", empresaAberta(sessao_)},
             {":d", r.descricao},
             {":tp", modelo.tipoPadrao},
             {":o", modelo.observacao},
             {":t", modelo.tipo},
             {":i", modelo.imagemUrl},
             {":c", alvo}});
    } catch (...) {
        QFile::remove(alvo);
        throw;
    }
    r.pronto = true;
    r.copia = true;
    r.reeIdpk = chave;
    r.imagemUrl = modelo.imagemUrl;
    r.caminho = alvo;
    r.assinatura = assinaturaDe(alvo);
    if (sincronizador_)
        sincronizador_->VerificarPendenciasEnvio();
    return r;
}

ModeloEmEdicao PersonalizarEtiqueta::editar(const Linha& linha)
{
    ModeloEmEdicao r;
    r.reeIdpk = QString::number(linha.idpk);
    r.descricao = linha.descricao;
    r.imagemUrl = linha.imagemUrl;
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
    if (!modelo.pronto || assinaturaDe(modelo.caminho) == modelo.assinatura)
        return false;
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
    auto lock = db.lock();
    const QString arquivo =
        db.scalar(QStringLiteral("select caminho_relatorio_personalizado from relatorio_empresa "
                                 "where ree_idpk = :k and ree_empresa_idpk = :e"),
                  {{":k", chave}, {":e", empresa}})
            .toString();
    if (chave < 0) {
        if (db.execute(
                QStringLiteral("delete from relatorio_empresa where ree_idpk = :k and ree_empresa_idpk = :e"),
                {{":k", chave}, {":e", empresa}}) == 0)
            return false;
        // Only a file of the templates folder goes: the path is stored text.
        const QFileInfo info(arquivo);
        const QString pasta = QFileInfo(CacheArquivos::pastaRelatorios()).canonicalFilePath();
        if (!arquivo.isEmpty() && info.exists() && info.canonicalPath() == pasta)
            QFile::remove(info.canonicalFilePath());
        return true;
    }
    return db.execute(QStringLiteral("update relatorio_empresa set excluido = 'S', sincronizacao = 1 "
                                     "where ree_idpk = :k and ree_empresa_idpk = :e"),
                      {{":k", chave}, {":e", empresa}}) > 0;
}

} // namespace zk::sync

/*
 * Reads one label model row of relatorio_empresa for the open company and picks the template file
 * that a print of it uses.
 */
#include "labels/modeloetiqueta.h"

#include "core/base/text.h"
#include "core/session/cachearquivos.h"
#include "core/store/query.h"

namespace zk::labels {

std::optional<ModeloEtiqueta> lerModeloEtiqueta(Database& db, qint64 empresa, qint64 idpk)
{
    // coalesce turns a null company into 0, so global rows match along with the open company's,
    // and a null excluido counts as not deleted.
    Query q(db, QStringLiteral(
                    "select * from relatorio_empresa where ree_idpk = :k "
                    "and coalesce(ree_empresa_idpk, 0) in (0, :e) and coalesce(excluido, 'N') <> 'S'"));
    q.setParams({{":k", idpk}, {":e", empresa}});
    q.open();
    if (q.recordCount() == 0)
        return std::nullopt;
    q.moveTo(0);
    ModeloEtiqueta m;
    m.idpk = idpk;
    m.descricao = q.value(QStringLiteral("ree_descricao")).toString();
    m.imagemUrl = q.value(QStringLiteral("ree_imagem_url")).toString();
    m.caminhoUrl = q.value(QStringLiteral("ree_caminho_url")).toString();
    m.caminhoPersonalizado = q.value(QStringLiteral("caminho_relatorio_personalizado")).toString();
    return m;
}

QString caminhoDoModelo(CacheArquivos& cache, const ModeloEtiqueta& modelo)
{
    if (!modelo.caminhoPersonalizado.isEmpty())
        return modelo.caminhoPersonalizado;
    // With no custom copy, the cache returns the file of the address, named after the address's
    // file name.
    if (!modelo.caminhoUrl.isEmpty())
        return cache.PegarCaminhoRelatorio(modelo.caminhoUrl, NomeArquivoDaUrl(modelo.caminhoUrl));
    return {};
}

} // namespace zk::labels

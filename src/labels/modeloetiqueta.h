#pragma once
// The label model a print uses: its row of relatorio_empresa, and the
// template it names loaded into a report.
//
// Only the open company's rows and the global ones, never a row marked
// deleted, are offered: another company's custom template is never printed
// here.
#include <QString>
#include <optional>

namespace zk {
class CacheArquivos;
class Database;
} // namespace zk

namespace zk::report {
class Report;
}

namespace zk::labels {

struct ModeloEtiqueta
{
    qint64 idpk = 0;
    QString descricao;
    QString imagemUrl;
    QString caminhoUrl;
    QString caminhoPersonalizado;
};

std::optional<ModeloEtiqueta> lerModeloEtiqueta(Database& db, qint64 empresa, qint64 idpk);

// The template file a print of the model uses now: the custom copy, else the
// cached (or now downloaded) file of its address; empty when the model names
// none (the report then keeps what it holds) or it cannot be had.
QString caminhoDoModelo(CacheArquivos& cache, const ModeloEtiqueta& modelo);

} // namespace zk::labels

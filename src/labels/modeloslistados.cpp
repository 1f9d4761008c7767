/*
 * Lists the label models of one paper kind for the model choice screen and names the paper that
 * each card shows.
 */
#include "labels/modeloslistados.h"

#include "core/store/query.h"

namespace zk::labels {

std::vector<ModeloListado> ListarModelosEtiqueta(Database& db, qint64 empresa, bool bobina)
{
    // Only these two fixed fragments reach the statement through arg; the company is bound as a
    // parameter.
    const QString tipo = bobina ? QStringLiteral("(ree_tipo like '%BOBINA%')")
                                : QStringLiteral("((ree_tipo like 'A4%') or (ree_tipo like 'A5%'))");
    Query q(db, QStringLiteral("select ree_idpk, ree_descricao, ree_tipo, ree_observacao, ree_imagem_url, "
                               "ree_editavel from relatorio_empresa where %1 and (excluido = 'N') and "
                               "(ree_empresa_idpk = :e or ree_empresa_idpk IS NULL OR ree_empresa_idpk = '')")
                    .arg(tipo));
    q.setParams({{":e", empresa}});
    q.open();
    std::vector<ModeloListado> out;
    out.reserve(static_cast<size_t>(q.recordCount()));
    for (int r = 0; r < q.recordCount(); ++r) {
        ModeloListado m;
        // Values are read by position, in the order of the select list; the key stays text.
        m.idpk = q.rowValue(r, 0).toString();
        m.descricao = q.rowValue(r, 1).toString();
        m.tipo = q.rowValue(r, 2).toString();
        m.observacao = q.rowValue(r, 3).toString();
        m.imagemUrl = q.rowValue(r, 4).toString();
        // Only "S" marks a model editable; any other value, null included, gives false.
        m.editavel = q.rowValue(r, 5).toString() == QLatin1String("S");
        out.push_back(std::move(m));
    }
    return out;
}

QString papelDoModelo(const ModeloListado& modelo, bool bobina)
{
    if (bobina)
        return QStringLiteral("Bobina");
    // A sheet type without "A4" anywhere in it is shown as A5.
    return modelo.tipo.contains(QLatin1String("A4")) ? QStringLiteral("A4") : QStringLiteral("A5");
}

} // namespace zk::labels

/*
 * Resolves, for the configuration screen, which template row of a document kind the editor opens
 * and which custom row of the open company can be deleted. Both answers come from queries on
 * relatorio_empresa, either through modeloDoTipo or run here.
 */
#include "autoprint/personalizacaoimpressao.h"

#include "autoprint/impressaodocumento.h"
#include "core/session/sessao.h"
#include "core/store/database.h"
#include "core/store/datamodule.h"

namespace zk::autoprint {

sync::ModeloEmEdicao prepararPersonalizacao(sync::PersonalizarEtiqueta& personalizar, TDm& dm,
                                            TSessao& sessao, const QString& tipo)
{
    bool ok = false;
    // The open company's key is read as text from the user's data. When it does not convert to a
    // number, an empty, not-ready result is returned and no template lookup runs.
    const qint64 empresa = sessao.Usuario().DadosUsuario().EmpresaAbertaIdpk.toLongLong(&ok);
    if (!ok)
        return {};
    const auto fonte = modeloDoTipo(dm.Conexao(), empresa, tipo);
    if (!fonte)
        return {};
    // The source row's key goes to the customisation routine as decimal text, and that routine
    // decides which row is actually edited.
    return personalizar.Executar(QString::number(fonte->idpk));
}

std::optional<qint64> personalizadoDoTipo(Database& db, qint64 empresa, const QString& tipo)
{
    const QVariant chave = db.scalar(
        QStringLiteral("select ree_idpk from relatorio_empresa where ree_empresa_idpk = :e and ree_tipo = :t "
                       "and ree_editavel = 'S' and coalesce(excluido, 'N') <> 'S' order by ree_idpk desc "
                       "limit 1"),
        {{QStringLiteral(":e"), empresa}, {QStringLiteral(":t"), tipo}});
    // No matching row yields an invalid or a null variant, and both are read as no custom row.
    if (!chave.isValid() || chave.isNull())
        return std::nullopt;
    return chave.toLongLong();
}

} // namespace zk::autoprint

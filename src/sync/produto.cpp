#include "sync/produto.h"

#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/store/recordpage.h"
#include "core/store/recordupserter.h"
#include "core/store/statement.h"

#include <QFile>
#include <QFileInfo>

namespace zk::sync {

const DownloadRoute& TProduto::route()
{
    static const DownloadRoute r{"Produto/Produto",
                                 RequestStyle::Builder,
                                 true,
                                 true,
                                 {{"empresa_idpk", QueryValue::Empresa},
                                  {"ultima_alteracao", QueryValue::UltimaAlteracao},
                                  {"registro_inicial", QueryValue::RegistroInicial},
                                  {"qtde_registros", QueryValue::QtdeRegistros},
                                  {"total_registros", QueryValue::TotalRegistros},
                                  {"tipo_consulta", QueryValue::Fixed, "D"}},
                                 2000,
                                 true,
                                 RetryWay::Restart,
                                 "produto",
                                 "pro_idpk",
                                 "ProdutoGet"};
    return r;
}

QString TProduto::pastaFotos()
{
    return ObterCaminhoSistema() + QStringLiteral("produto_fotos");
}

namespace {

bool isNullOrAbsent(std::string_view raw)
{
    return raw.empty() || raw == "null";
}

// Removes the file of a photo whose path changed. Only a plain file name
// inside the photo folder is ever removed.
void removeStalePhoto(Database& db, const RecordView& photo)
{
    const Json id = photo.member("prf_idpk");
    const Json path = photo.member("prf_foto_path");
    if (id.is_null() || !path.is_string())
        return;
    Statement select(db, QStringLiteral("select prf_foto_path from produto_foto where prf_idpk = :id"));
    select.bind(QStringLiteral(":id"), id.is_number_integer() ? QVariant::fromValue<qint64>(id.get<qint64>())
                                                              : QVariant(QString::fromStdString(id.dump())));
    if (!select.step() || select.isNull(0))
        return;
    const QString stored = select.columnText(0);
    if (stored == QString::fromStdString(path.get<std::string>()))
        return;
    const QString file = Paths::safeChildPath(TProduto::pastaFotos(), NomeArquivoDaUrl(stored));
    if (!file.isEmpty() && QFileInfo(file).isFile())
        QFile::remove(file);
}

} // namespace

RunResult TProduto::get()
{
    Database& db = ConexaoWeb();
    RecordUpserter produtos(db, QStringLiteral("produto"), QStringLiteral("pro_idpk"));
    RecordUpserter unidades(db, QStringLiteral("produto_unidade"), QStringLiteral("pru_idpk"));
    RecordUpserter barras(db, QStringLiteral("produto_pacote_barra"), QStringLiteral("pcb_idpk"));
    RecordUpserter fotos(db, QStringLiteral("produto_foto"), QStringLiteral("prf_idpk"));
    for (RecordUpserter* u : {&produtos, &unidades, &barras, &fotos})
        u->setRefuseUnreadableDates(true);
    NestedRecords nested;

    RecordPageHooks unidade, barra, foto;
    logRefusalsUnder(unidade, QStringLiteral("ProdutoGet\\produto_unidade"));
    logRefusalsUnder(barra, QStringLiteral("ProdutoGet\\produto_pacote_barra"));
    logRefusalsUnder(foto, QStringLiteral("ProdutoGet\\produto_foto"));
    foto.before = [&db](const RecordView& photo, Params&) {
        removeStalePhoto(db, photo);
        return true;
    };

    RecordPageHooks hooks;
    hooks.before = [&](const RecordView& record, Params& extra) {
        nested.store(record.raw("produto_unidade"), unidades, unidade);
        if (isNullOrAbsent(record.raw("pro_qtde_filhos")))
            extra.emplace_back(QStringLiteral("pro_qtde_filhos"), 0);
        return true;
    };
    hooks.after = [&](const RecordView& record) {
        nested.store(record.raw("produto_pacote_barra"), barras, barra);
        nested.store(record.raw("produto_foto"), fotos, foto);
    };
    return download(route(), produtos, hooks, [&db] {
        db.execute(QStringLiteral("delete from produto where ((pro_produto_tipo_codigo <> '00') and "
                                  "(pro_produto_tipo_codigo <> '04') "
                                  "and (pro_produto_tipo_codigo <> '05') and (pro_produto_tipo_codigo <> "
                                  "'09')) or (pro_tipo = 'C')"));
    });
}

} // namespace zk::sync

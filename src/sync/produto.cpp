#include "sync/produto.h"

#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/store/recordpage.h"
#include "core/store/recordupserter.h"
#include "core/store/statement.h"

#include <QFile>
#include <QFileInfo>
#include <unordered_map>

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

// A text member; read without a parser when it holds no escapes.
std::optional<QString> textMember(const RecordView& record, std::string_view name)
{
    const std::string_view raw = record.raw(name);
    if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"')
        return std::nullopt;
    if (raw.find('\\') == std::string_view::npos)
        return QString::fromUtf8(raw.data() + 1, static_cast<qsizetype>(raw.size() - 2));
    const Json parsed = record.member(name);
    return parsed.is_string() ? std::optional<QString>(QString::fromStdString(parsed.get<std::string>()))
                              : std::nullopt;
}

// Removes the file of a photo whose path changed. Only a plain file name
// inside the photo folder is ever removed. The stored paths are read once
// per run (a first download finds none) and kept as photos are stored.
class StalePhotos
{
public:
    explicit StalePhotos(Database& db)
    {
        Statement select(db, QStringLiteral("select prf_idpk, prf_foto_path from produto_foto"));
        while (select.step())
            if (!select.isNull(1))
                stored_.emplace(select.columnInt64(0), select.columnText(1));
    }

    void removeIfChanged(const RecordView& photo)
    {
        const qint64 id = DownloadClient::integerMember(photo, "prf_idpk");
        const std::optional<QString> path = textMember(photo, "prf_foto_path");
        if (id == 0 || !path)
            return;
        const auto it = stored_.find(id);
        if (it == stored_.end() || it->second == *path)
            return;
        const QString file = Paths::safeChildPath(TProduto::pastaFotos(), NomeArquivoDaUrl(it->second));
        if (!file.isEmpty() && QFileInfo(file).isFile())
            QFile::remove(file);
    }

    void stored(const RecordView& photo)
    {
        const qint64 id = DownloadClient::integerMember(photo, "prf_idpk");
        if (const std::optional<QString> path = textMember(photo, "prf_foto_path"); id != 0 && path)
            stored_[id] = *path;
    }

private:
    std::unordered_map<qint64, QString> stored_;
};

// Products of the types this program keeps: type code 00, 04, 05 or 09 and
// not a "C" product. The first page checks the whole table (rows stored
// before); later pages can only have brought new ones among their own.
class TypeFilter
{
public:
    explicit TypeFilter(Database& db)
        : db_(db),
          one_(db, QStringLiteral("delete from produto where pro_idpk = :id and ") + QLatin1String(kCondicao))
    {}

    // A product just stored: checked after the page unless the record itself
    // shows a kept type (its stored columns are then the record's).
    void stored(const RecordView& record)
    {
        const std::string_view codigo = record.raw("pro_produto_tipo_codigo");
        const std::string_view tipo = record.raw("pro_tipo");
        const bool keptCode =
            codigo == "\"00\"" || codigo == "\"04\"" || codigo == "\"05\"" || codigo == "\"09\"";
        const bool plainTipo = tipo.size() == 3 && tipo.front() == '"' && tipo[1] != 'C' && tipo[1] != 'c';
        if (!keptCode || !plainTipo)
            page_.push_back(DownloadClient::integerMember(record, "pro_idpk"));
    }

    void afterPage()
    {
        if (!wholeTableDone_) {
            db_.execute(QStringLiteral("delete from produto where ") + QLatin1String(kCondicao));
            wholeTableDone_ = true;
        } else {
            for (qint64 id : page_) {
                one_.reset();
                one_.bind(QStringLiteral(":id"), QVariant::fromValue(id));
                one_.execute();
            }
        }
        page_.clear();
    }

private:
    static constexpr const char* kCondicao =
        "(((pro_produto_tipo_codigo <> '00') and (pro_produto_tipo_codigo <> '04') and "
        "(pro_produto_tipo_codigo <> '05') and (pro_produto_tipo_codigo <> '09')) or (pro_tipo = 'C'))";
    Database& db_;
    Statement one_;
    std::vector<qint64> page_;
    bool wholeTableDone_ = false;
};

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
    logRefusalsUnder(unidade, QStringLiteral("ProdutoGet\\produto_unidade"), "pru_idpk");
    logRefusalsUnder(barra, QStringLiteral("ProdutoGet\\produto_pacote_barra"), "pcb_idpk");
    logRefusalsUnder(foto, QStringLiteral("ProdutoGet\\produto_foto"), "prf_idpk");
    StalePhotos stalePhotos(db);
    foto.before = [&stalePhotos](const RecordView& photo, Params&) {
        stalePhotos.removeIfChanged(photo);
        return true;
    };
    foto.after = [&stalePhotos](const RecordView& photo) {
        stalePhotos.stored(photo);
    };
    TypeFilter typeFilter(db);

    // Most products of a page share a handful of units: a unit written in
    // this run exactly as it comes again is not written a second time.
    std::string lastUnit;
    RecordPageHooks hooks;
    hooks.before = [&](const RecordView& record, Params& extra) {
        const std::string_view unit = record.raw("produto_unidade");
        if (unit != lastUnit && nested.store(unit, unidades, unidade) > 0)
            lastUnit.assign(unit);
        if (isNullOrAbsent(record.raw("pro_qtde_filhos")))
            extra.emplace_back(QStringLiteral("pro_qtde_filhos"), 0);
        return true;
    };
    hooks.after = [&](const RecordView& record) {
        typeFilter.stored(record);
        nested.store(record.raw("produto_pacote_barra"), barras, barra);
        nested.store(record.raw("produto_foto"), fotos, foto);
    };
    return download(route(), produtos, hooks, [&typeFilter] { typeFilter.afterPage(); });
}

} // namespace zk::sync

#include "autoprint/listadocumentos.h"

#include "core/base/datefmt.h"
#include "core/base/text.h"
#include "core/store/query.h"
#include "core/store/storeddates.h"

#include <QLocale>
#include <algorithm>

namespace zk::autoprint {
namespace {

// Clears a busy mark however the work that set it ends, an error included.
struct MarcaAteOFim
{
    bool& marca;
    ~MarcaAteOFim() { marca = false; }
};

// The stored type words of the type filter, after "Todos".
const char* const kTipos[] = {"venda", "pedido", "orçamento", "bonificação", "nota fiscal"};
// The print states of the state filter, after "Todos": Pendente, Impresso, Erro.
const int kStatus[] = {1, 3, 2};

QString semAcentoMaiusculo(const QVariant& v)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toUpper(RemoverAcentos(v.toString()));
}

QString dataTela(const QVariant& v)
{
    if (v.isNull())
        return {};
    const auto data = parseDateTimeText(v.toString());
    return data ? DateFmt::tela(*data) : QString();
}

DocumentoListado mapear(const Query& q, int r)
{
    const auto valor = [&](const char* campo) {
        return q.rowValue(r, q.fieldIndex(QString::fromLatin1(campo)));
    };
    DocumentoListado d;
    d.idpk = valor("idpk").toLongLong();
    d.numero = valor("doc_numero").toString();
    d.tipo = semAcentoMaiusculo(valor("doc_tipo"));
    d.dataHora = dataTela(valor("doc_ultima_alteracao"));
    d.cliente = clienteListado(valor("doc_cliente").toString());
    d.valorTotal = valor("doc_valor_total").toDouble();
    const int estado = valor("imp_status").toInt();
    d.statusImpressao = estado == 2   ? QStringLiteral("ERRO")
                        : estado == 3 ? QStringLiteral("IMPRESSO")
                                      : QStringLiteral("PENDENTE");
    if (estado == 3)
        d.dataHoraImpressao = dataTela(valor("imp_data_hora"));
    d.status = semAcentoMaiusculo(valor("doc_status"));
    d.origem = valor("doc_origem").toLongLong();
    d.origemId = valor("doc_origem_id").toString();
    return d;
}

} // namespace

QString clienteListado(const QString& docCliente)
{
    if (docCliente.isEmpty())
        return QStringLiteral("NENHUM CLIENTE INFORMADO");
    if (EhInteiro(docCliente))
        return FormatarCpfCnpj(docCliente);
    return docCliente;
}

namespace {

// The statement's start: the company's rows with the screen's filters.
ConsultaDocumentos consultaFiltrada(const QString& colunas, qint64 empresa, const FiltrosLista& filtros)
{
    ConsultaDocumentos c;
    QStringList sql{
        QStringLiteral("SELECT %1 FROM fila_impressao WHERE (empresa_idpk = :EMPRESA)").arg(colunas)};
    c.params.emplace_back(QStringLiteral(":EMPRESA"), empresa);
    const QString busca = filtros.busca.trimmed();
    if (!busca.isEmpty()) {
        if (EhInteiro(filtros.busca)) {
            sql << QStringLiteral("and doc_numero = :NUMERO");
            c.params.emplace_back(QStringLiteral(":NUMERO"), busca.toLongLong());
        } else {
            sql << QStringLiteral("and (lower(%1) like :CLIENTE)")
                       .arg(ExpressaoSemAcento(QStringLiteral("doc_cliente")));
            const QString texto =
                QLocale(QLocale::Portuguese, QLocale::Brazil).toLower(RemoverAcentos(filtros.busca));
            c.params.emplace_back(QStringLiteral(":CLIENTE"),
                                  QStringLiteral("%") + texto + QStringLiteral("%"));
        }
    }
    if (filtros.tipo >= 1 && filtros.tipo <= 5) {
        sql << QStringLiteral("and (doc_tipo = :TIPO)");
        c.params.emplace_back(QStringLiteral(":TIPO"), QString::fromUtf8(kTipos[filtros.tipo - 1]));
    }
    if (filtros.statusImpressao >= 1 && filtros.statusImpressao <= 3) {
        sql << QStringLiteral("and (imp_status = :STATUS)");
        c.params.emplace_back(QStringLiteral(":STATUS"), kStatus[filtros.statusImpressao - 1]);
    }
    c.sql = sql.join(QLatin1Char('\n'));
    return c;
}

void acrescentarAConsulta(ConsultaDocumentos& c, const QString& linha)
{
    c.sql += QLatin1Char('\n') + linha;
}

const QString kOrdemLista = QStringLiteral("order by doc_ultima_alteracao desc, idpk desc");

} // namespace

ConsultaDocumentos montarConsultaDocumentos(qint64 empresa, const FiltrosLista& filtros, int limite,
                                            const std::optional<ChavePagina>& depois)
{
    ConsultaDocumentos c = consultaFiltrada(QStringLiteral("*"), empresa, filtros);
    if (depois) {
        // The rows after the key in the order below. SQLite sorts a null
        // change time below every value, so in descending order those rows
        // come last: after a dated key they all follow; after an undated one
        // only the undated rows of a smaller key do. The key keeps the
        // stored value's type, so it compares as the sort does.
        if (depois->alteracao.isNull())
            acrescentarAConsulta(
                c, QStringLiteral("and (doc_ultima_alteracao is null and idpk < :ULTIMO_IDPK)"));
        else {
            acrescentarAConsulta(
                c, QStringLiteral("and (doc_ultima_alteracao < :ULTIMA_ALTERACAO or "
                                  "doc_ultima_alteracao is null "
                                  "or (doc_ultima_alteracao = :ULTIMA_ALTERACAO and idpk < :ULTIMO_IDPK))"));
            c.params.emplace_back(QStringLiteral(":ULTIMA_ALTERACAO"), depois->alteracao);
        }
        c.params.emplace_back(QStringLiteral(":ULTIMO_IDPK"), depois->idpk);
    }
    acrescentarAConsulta(c, kOrdemLista);
    acrescentarAConsulta(c, QStringLiteral("LIMIT :LIMIT"));
    c.params.emplace_back(QStringLiteral(":LIMIT"), limite);
    return c;
}

ConsultaDocumentos montarConsultaJaLidos(qint64 empresa, const FiltrosLista& filtros,
                                         const std::optional<ChavePagina>& ate)
{
    ConsultaDocumentos c = consultaFiltrada(QStringLiteral("idpk"), empresa, filtros);
    if (ate) {
        // The opposite of the page condition above: the key's row and every
        // row before it in the list's order.
        if (ate->alteracao.isNull())
            acrescentarAConsulta(
                c, QStringLiteral("and (doc_ultima_alteracao is not null or idpk >= :ULTIMO_IDPK)"));
        else {
            acrescentarAConsulta(
                c, QStringLiteral("and (doc_ultima_alteracao > :ULTIMA_ALTERACAO "
                                  "or (doc_ultima_alteracao = :ULTIMA_ALTERACAO and idpk >= :ULTIMO_IDPK))"));
            c.params.emplace_back(QStringLiteral(":ULTIMA_ALTERACAO"), ate->alteracao);
        }
        c.params.emplace_back(QStringLiteral(":ULTIMO_IDPK"), ate->idpk);
    }
    acrescentarAConsulta(c, kOrdemLista);
    return c;
}

ListaDocumentos::ListaDocumentos(Database& db, std::function<qint64()> empresa)
    : db_(db), empresa_(std::move(empresa))
{}

void ListaDocumentos::setLinhaAtual(int linha)
{
    atual_ = linhas_.empty() ? -1 : std::clamp(linha, 0, static_cast<int>(linhas_.size()) - 1);
}

void ListaDocumentos::BuscarDocumentos(const FiltrosLista& filtros)
{
    filtros_ = filtros;
    chave_.reset();
    temMais_ = true;
    linhas_.clear();
    listados_.clear();
    atual_ = -1;
    CarregarPaginaDocumentos();
    setLinhaAtual(0);
}

void ListaDocumentos::CarregarPaginaDocumentos()
{
    if (carregando_ || !temMais_)
        return;
    carregando_ = true;
    const MarcaAteOFim fim{carregando_};
    lerPagina(kLimite);
}

void ListaDocumentos::lerPagina(int limite)
{
    const ConsultaDocumentos c = montarConsultaDocumentos(empresa_(), filtros_, limite, chave_);
    Query q(db_, c.sql);
    q.setParams(c.params);
    q.open();
    const int n = q.recordCount();
    const int alteracao = n > 0 ? q.fieldIndex(QStringLiteral("doc_ultima_alteracao")) : -1;
    for (int r = 0; r < n; ++r) {
        DocumentoListado d = mapear(q, r);
        chave_ = ChavePagina{q.rowValue(r, alteracao), d.idpk};
        // A row already listed (put on top when it arrived, or listed before
        // its change time moved below the key) stays where it is.
        if (!listados_.contains(d.idpk)) {
            listados_.insert(d.idpk);
            linhas_.push_back(std::move(d));
        }
    }
    if (n < limite)
        temMais_ = false;
}

void ListaDocumentos::RecarregarDocumentos()
{
    atualizando_ = true;
    const MarcaAteOFim fim{atualizando_};
    const int linha = atual_;
    // The pages that held the rows shown, read as one.
    const int paginas = static_cast<int>((linhas_.size() + kLimite - 1) / kLimite);
    chave_.reset();
    temMais_ = true;
    linhas_.clear();
    listados_.clear();
    atual_ = -1;
    if (paginas > 0) {
        carregando_ = true;
        const MarcaAteOFim carregado{carregando_};
        lerPagina(paginas * kLimite);
    }
    if (linha >= 0 && linha < static_cast<int>(linhas_.size()))
        atual_ = linha;
    else
        setLinhaAtual(0);
}

int ListaDocumentos::CarregarNovosDocumentos()
{
    if (carregando_ || atualizando_)
        return 0;
    if (linhas_.empty()) {
        BuscarDocumentos(filtros_);
        return 0;
    }
    atualizando_ = true;
    const MarcaAteOFim fim{atualizando_};
    // The largest key listed, not the first row's: an older document changed
    // again sorts first by its change time and would let newer rows be
    // listed a second time.
    qint64 ultimo = 0;
    for (const auto& d : linhas_)
        ultimo = std::max(ultimo, d.idpk);
    Query q(db_,
            QStringLiteral("SELECT * FROM fila_impressao WHERE empresa_idpk = :EMPRESA AND idpk > :ULTIMO_ID "
                           "ORDER BY idpk ASC"));
    q.setParams({{QStringLiteral(":EMPRESA"), empresa_()}, {QStringLiteral(":ULTIMO_ID"), ultimo}});
    q.open();
    const int n = q.recordCount();
    std::vector<DocumentoListado> novos;
    novos.reserve(n);
    for (int r = n - 1; r >= 0; --r) {
        novos.push_back(mapear(q, r));
        listados_.insert(novos.back().idpk);
    }
    linhas_.insert(linhas_.begin(), novos.begin(), novos.end());
    // The same document stays current.
    if (atual_ >= 0)
        atual_ += n;
    const std::vector<DocumentoListado> movidos = lerMovidos();
    for (const auto& d : movidos)
        listados_.insert(d.idpk);
    linhas_.insert(linhas_.begin() + n, movidos.begin(), movidos.end());
    const int m = static_cast<int>(movidos.size());
    if (atual_ >= 0)
        atual_ += m;
    return n + m;
}

std::vector<DocumentoListado> ListaDocumentos::lerMovidos() const
{
    std::vector<DocumentoListado> movidos;
    // Paging never goes back over the rows already read; with more pages to
    // come that part ends at the key, at the end of the list it is all.
    if (temMais_ && !chave_)
        return movidos;
    const ConsultaDocumentos c =
        montarConsultaJaLidos(empresa_(), filtros_, temMais_ ? chave_ : std::nullopt);
    Query ids(db_, c.sql);
    ids.setParams(c.params);
    ids.open();
    std::vector<qint64> faltando;
    for (ids.first(); !ids.eof(); ids.next())
        if (const qint64 idpk = ids.value(0).toLongLong(); !listados_.contains(idpk))
            faltando.push_back(idpk);
    ids.close();
    for (const qint64 idpk : faltando)
        if (std::optional<DocumentoListado> d = lerLinha(idpk))
            movidos.push_back(std::move(*d));
    return movidos;
}

int ListaDocumentos::AtualizarDocumento(qint64 idpk)
{
    if (!listados_.contains(idpk))
        return -1;
    const auto it = std::find_if(linhas_.begin(), linhas_.end(),
                                 [idpk](const DocumentoListado& d) { return d.idpk == idpk; });
    if (it == linhas_.end())
        return -1;
    std::optional<DocumentoListado> lida = lerLinha(idpk);
    // A row deleted meanwhile stays as it was listed.
    if (!lida)
        return -1;
    *it = std::move(*lida);
    return static_cast<int>(it - linhas_.begin());
}

std::optional<DocumentoListado> ListaDocumentos::lerLinha(qint64 idpk) const
{
    Query q(db_,
            QStringLiteral("SELECT * FROM fila_impressao WHERE idpk = :IDPK AND empresa_idpk = :EMPRESA"));
    q.setParams({{QStringLiteral(":IDPK"), idpk}, {QStringLiteral(":EMPRESA"), empresa_()}});
    q.open();
    if (q.recordCount() == 0)
        return std::nullopt;
    return mapear(q, 0);
}

bool ListaDocumentos::deveCarregarMais(int linha) const
{
    const int total = static_cast<int>(linhas_.size());
    return !carregando_ && !atualizando_ && total >= kLimite && linha >= total - 10;
}

} // namespace zk::autoprint

#include "autoprint/listadocumentos.h"

#include "core/base/datefmt.h"
#include "core/base/text.h"
#include "core/store/query.h"
#include "core/store/schema.h"
#include "core/store/statement.h"
#include "core/store/storeddates.h"

#include <QLocale>
#include <QRegularExpression>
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
    d.chave = ChavePagina{valor("doc_ultima_alteracao"), d.idpk};
    return d;
}

// SQLite's storage classes in its own order: null, number, text, blob.
int classe(const QVariant& v)
{
    if (v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return 1;
    case QMetaType::QByteArray:
        return 3;
    default:
        return 2;
    }
}

// Negative, zero or positive as a stored value sorts below, with or above b
// (texts as their UTF-8 bytes, as the column's binary collation does).
int compararValor(const QVariant& a, const QVariant& b)
{
    const int ca = classe(a), cb = classe(b);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    switch (ca) {
    case 0:
        return 0;
    case 1:
        if (a.typeId() != QMetaType::Double && b.typeId() != QMetaType::Double) {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : x > y ? 1 : 0;
        } else {
            const double x = a.toDouble(), y = b.toDouble();
            return x < y ? -1 : x > y ? 1 : 0;
        }
    default: {
        const QByteArray x = ca == 2 ? a.toString().toUtf8() : a.toByteArray();
        const QByteArray y = ca == 2 ? b.toString().toUtf8() : b.toByteArray();
        const int c = x.compare(y);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    }
}

} // namespace

bool vemAntes(const ChavePagina& a, const ChavePagina& b)
{
    const int c = compararValor(a.alteracao, b.alteracao);
    if (c != 0)
        return c > 0;
    return a.idpk > b.idpk;
}

QString clienteListado(const QString& docCliente)
{
    if (docCliente.isEmpty())
        return QStringLiteral("NENHUM CLIENTE INFORMADO");
    if (EhInteiro(docCliente))
        return FormatarCpfCnpj(docCliente);
    return docCliente;
}

namespace {

// The columns the list shows, not the document itself.
const QString kColunasLista =
    QStringLiteral("idpk, doc_numero, doc_tipo, doc_ultima_alteracao, doc_cliente, doc_valor_total, "
                   "imp_status, imp_data_hora, doc_status, doc_origem, doc_origem_id");

// A GLOB pattern that every text padrao matches matches too: each class
// (one character) made "*".
QString padraoSemClasses(const QString& padrao)
{
    static const QRegularExpression classe(QStringLiteral(R"(\[[^\]]*\])"));
    static const QRegularExpression estrelas(QStringLiteral(R"(\*+)"));
    QString livre = padrao;
    livre.replace(classe, QStringLiteral("*"));
    livre.replace(estrelas, QStringLiteral("*"));
    return livre;
}

// The company's rows with the screen's filters, narrowed by condicao when
// given. A number written otherwise than in plain decimal ("0042", "+42")
// asks for the document numbered as typed too: each way of writing it is
// one SELECT seeking its number in the number index, and UNION ALL joins
// them, so a page in the list's order merges the two walks instead of
// sorting what they read.
ConsultaDocumentos consultaFiltrada(const QString& colunas, qint64 empresa, const FiltrosLista& filtros,
                                    const QString& condicao = QString())
{
    ConsultaDocumentos c;
    c.params.emplace_back(QStringLiteral(":EMPRESA"), empresa);
    QStringList buscas;
    const QString busca = TextoDaBusca(filtros.busca);
    if (busca.isEmpty()) {
        buscas << QString();
    } else if (EhInteiro(busca)) {
        const qint64 numero = busca.toLongLong();
        buscas << QStringLiteral("and doc_numero = :NUMERO");
        c.params.emplace_back(QStringLiteral(":NUMERO"), numero);
        if (busca != QString::number(numero)) {
            buscas << QStringLiteral("and doc_numero = :NUMERO_DIGITADO");
            c.params.emplace_back(QStringLiteral(":NUMERO_DIGITADO"), busca);
        }
    } else {
        // The index's own expression: the walk tests the text its entries
        // hold and reads only the rows that match. SQLite seeks a plain
        // character after "*" quickly but tries a class at every position:
        // the pattern with each class made "*" first passes over most
        // names at the speed of the former LIKE.
        const QString padrao = PadraoGlobSemAcento(busca);
        buscas << QStringLiteral("and (%1 glob :CLIENTE_SEM_CLASSES and %1 glob :CLIENTE)")
                      .arg(QString::fromUtf8(kClienteFilaMinusculo));
        c.params.emplace_back(QStringLiteral(":CLIENTE_SEM_CLASSES"), padraoSemClasses(padrao));
        c.params.emplace_back(QStringLiteral(":CLIENTE"), padrao);
    }
    QStringList filtro;
    if (filtros.tipo >= 1 && filtros.tipo <= 5) {
        filtro << QStringLiteral("and (doc_tipo = :TIPO)");
        c.params.emplace_back(QStringLiteral(":TIPO"), QString::fromUtf8(kTipos[filtros.tipo - 1]));
    }
    if (filtros.statusImpressao >= 1 && filtros.statusImpressao <= 3) {
        filtro << QStringLiteral("and (imp_status = :STATUS)");
        c.params.emplace_back(QStringLiteral(":STATUS"), kStatus[filtros.statusImpressao - 1]);
    }
    if (!condicao.isEmpty())
        filtro << QStringLiteral("and (") + condicao + QLatin1Char(')');
    QStringList selects;
    for (const QString& b : buscas) {
        QStringList sql{
            QStringLiteral("SELECT %1 FROM fila_impressao WHERE (empresa_idpk = :EMPRESA)").arg(colunas)};
        if (!b.isEmpty())
            sql << b;
        sql << filtro;
        selects << sql.join(QLatin1Char('\n'));
    }
    c.sql = selects.join(QStringLiteral("\nUNION ALL\n"));
    return c;
}

// One stretch of the list's order that the index holds in one piece: the
// filtered statement narrowed by condicao, which names the key's change time
// as :ULTIMA_ALTERACAO and its key as :ULTIMO_IDPK where it needs them.
ConsultaDocumentos trecho(const QString& colunas, qint64 empresa, const FiltrosLista& filtros,
                          const QString& condicao, const ChavePagina& chave)
{
    ConsultaDocumentos c = consultaFiltrada(colunas, empresa, filtros, condicao);
    if (condicao.contains(QLatin1String(":ULTIMA_ALTERACAO")))
        c.params.emplace_back(QStringLiteral(":ULTIMA_ALTERACAO"), chave.alteracao);
    if (condicao.contains(QLatin1String(":ULTIMO_IDPK")))
        c.params.emplace_back(QStringLiteral(":ULTIMO_IDPK"), chave.idpk);
    return c;
}

void ordenarEmPagina(ConsultaDocumentos& c, int limite)
{
    c.sql += QStringLiteral("\norder by doc_ultima_alteracao desc, idpk desc\nLIMIT :LIMIT");
    c.params.emplace_back(QStringLiteral(":LIMIT"), limite);
}

void definirLimite(ConsultaDocumentos& c, int limite)
{
    for (auto& [nome, valor] : c.params)
        if (nome == QLatin1String(":LIMIT"))
            valor = limite;
}

} // namespace

std::vector<ConsultaDocumentos> montarConsultaDocumentos(qint64 empresa, const FiltrosLista& filtros,
                                                         int limite, const std::optional<ChavePagina>& depois)
{
    std::vector<ConsultaDocumentos> consultas;
    if (!depois) {
        // The index gives the whole order in one piece, rows without a
        // change time (null sorts below every value) last.
        consultas.push_back(consultaFiltrada(kColunasLista, empresa, filtros));
    } else {
        // The key keeps the stored value's type, so it compares as the sort
        // does. A condition joining these stretches with "or" would be read
        // from the company's first row on, page 16 costing sixteen pages.
        QStringList condicoes;
        if (depois->alteracao.isNull())
            condicoes << QStringLiteral("doc_ultima_alteracao is null and idpk < :ULTIMO_IDPK");
        else
            condicoes << QStringLiteral("doc_ultima_alteracao = :ULTIMA_ALTERACAO and idpk < :ULTIMO_IDPK")
                      << QStringLiteral("doc_ultima_alteracao < :ULTIMA_ALTERACAO")
                      << QStringLiteral("doc_ultima_alteracao is null");
        for (const QString& condicao : condicoes)
            consultas.push_back(trecho(kColunasLista, empresa, filtros, condicao, *depois));
    }
    for (auto& c : consultas)
        ordenarEmPagina(c, limite);
    return consultas;
}

std::vector<ConsultaDocumentos> montarConsultaJaLidos(qint64 empresa, const FiltrosLista& filtros,
                                                      const ChavePagina& ate)
{
    // The opposite of the page's stretches: the key's row and every row
    // before it in the list's order.
    const QStringList condicoes =
        ate.alteracao.isNull()
            ? QStringList{QStringLiteral("doc_ultima_alteracao is not null"),
                          QStringLiteral("doc_ultima_alteracao is null and idpk >= :ULTIMO_IDPK")}
            : QStringList{
                  QStringLiteral("doc_ultima_alteracao > :ULTIMA_ALTERACAO"),
                  QStringLiteral("doc_ultima_alteracao = :ULTIMA_ALTERACAO and idpk >= :ULTIMO_IDPK")};
    std::vector<ConsultaDocumentos> consultas;
    for (const QString& condicao : condicoes)
        consultas.push_back(
            trecho(QStringLiteral("idpk, doc_ultima_alteracao"), empresa, filtros, condicao, ate));
    return consultas;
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
    // A text refused for its length leaves the list as it was.
    FiltrosLista aparados = filtros;
    aparados.busca = TextoDaBusca(filtros.busca);
    filtros_ = aparados;
    // Read before the page: a row added meanwhile is found again as new,
    // and is not listed twice.
    maiorChave_ = maiorChaveDaFila();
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
    int faltam = limite;
    for (ConsultaDocumentos& c : montarConsultaDocumentos(empresa_(), filtros_, limite, chave_)) {
        definirLimite(c, faltam);
        Query q(db_, c.sql);
        q.setParams(c.params);
        q.open();
        const int n = q.recordCount();
        for (int r = 0; r < n; ++r) {
            DocumentoListado d = mapear(q, r);
            chave_ = d.chave;
            // A row already listed (put in the list when it arrived, or
            // listed before its change time moved below the key) stays where
            // it is.
            if (!listados_.contains(d.idpk)) {
                listados_.insert(d.idpk);
                linhas_.push_back(std::move(d));
            }
        }
        faltam -= n;
        if (faltam == 0)
            return;
    }
    temMais_ = false;
}

qint64 ListaDocumentos::maiorChaveDaFila() const
{
    return db_.scalar(QStringLiteral("SELECT max(idpk) FROM fila_impressao")).toLongLong();
}

void ListaDocumentos::RecarregarDocumentos()
{
    atualizando_ = true;
    const MarcaAteOFim fim{atualizando_};
    const int linha = atual_;
    // The pages that held the rows shown, read as one.
    const int paginas = static_cast<int>((linhas_.size() + kLimite - 1) / kLimite);
    maiorChave_ = maiorChaveDaFila();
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
    inseridas_.clear();
    if (carregando_ || atualizando_)
        return 0;
    if (linhas_.empty()) {
        BuscarDocumentos(filtros_);
        return 0;
    }
    atualizando_ = true;
    const MarcaAteOFim fim{atualizando_};
    qint64 novoMaior = maiorChave_;
    std::vector<DocumentoListado> novos;
    for (const qint64 idpk : chegadas(novoMaior))
        if (std::optional<DocumentoListado> d = lerLinha(idpk))
            novos.push_back(std::move(*d));
    std::sort(novos.begin(), novos.end(), [](const DocumentoListado& a, const DocumentoListado& b) {
        return vemAntes(a.chave, b.chave);
    });

    // Both in the list's order: one merge puts each new row in its place,
    // whatever the list's length, and the rows listed keep theirs.
    std::vector<DocumentoListado> lista;
    lista.reserve(linhas_.size() + novos.size());
    auto antigo = linhas_.begin();
    for (DocumentoListado& d : novos) {
        while (antigo != linhas_.end() && vemAntes(antigo->chave, d.chave))
            lista.push_back(std::move(*antigo++));
        inseridas_.push_back(static_cast<int>(lista.size()));
        listados_.insert(d.idpk);
        lista.push_back(std::move(d));
    }
    std::move(antigo, linhas_.end(), std::back_inserter(lista));
    linhas_ = std::move(lista);
    maiorChave_ = novoMaior;
    // The same document stays current.
    for (const int linha : inseridas_)
        if (atual_ >= 0 && linha <= atual_)
            ++atual_;
    return static_cast<int>(inseridas_.size());
}

std::vector<qint64> ListaDocumentos::chegadas(qint64& novoMaior) const
{
    novoMaior = std::max(novoMaior, maiorChaveDaFila());
    // Paging never goes back over the rows already read; once every page
    // is read that part is the whole list.
    const std::optional<ChavePagina> lida = temMais_ ? chave_ : std::nullopt;
    const auto jaLida = [&](const ChavePagina& k) {
        return !lida || !vemAntes(*lida, k);
    };
    std::vector<qint64> ids;
    QSet<qint64> vistos;
    // Each refresh reads every key of the part read while more pages exist
    // (thousands after a long scroll): the rows are taken as they are
    // stepped, not held in a result first, and only a row not listed yet has
    // its place compared.
    const auto tomar = [&](const QString& sql, const Params& params) {
        Database::Lock lock = db_.lock();
        Statement st(db_, sql);
        bindParams(st, params);
        while (st.step()) {
            const qint64 idpk = st.columnInt64(0);
            novoMaior = std::max(novoMaior, idpk);
            if (listados_.contains(idpk) || vistos.contains(idpk) || !jaLida(ChavePagina{st.value(1), idpk}))
                continue;
            vistos.insert(idpk);
            ids.push_back(idpk);
        }
    };
    // Read by key from the largest one known, whatever the filters. The
    // unary plus keeps the planner off the company's index, which would walk
    // every row of the company.
    tomar(QStringLiteral("SELECT idpk, doc_ultima_alteracao FROM fila_impressao "
                         "WHERE idpk > :MAIOR AND +empresa_idpk = :EMPRESA"),
          {{QStringLiteral(":MAIOR"), maiorChave_}, {QStringLiteral(":EMPRESA"), empresa_()}});
    if (lida)
        for (const ConsultaDocumentos& c : montarConsultaJaLidos(empresa_(), filtros_, *lida))
            tomar(c.sql, c.params);
    return ids;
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
    // It stays where it was listed, and rows that arrive later are placed
    // by the order the list shows.
    lida->chave = it->chave;
    *it = std::move(*lida);
    return static_cast<int>(it - linhas_.begin());
}

std::optional<DocumentoListado> ListaDocumentos::lerLinha(qint64 idpk) const
{
    Query q(db_,
            QStringLiteral("SELECT %1 FROM fila_impressao WHERE idpk = :IDPK AND empresa_idpk = :EMPRESA")
                .arg(kColunasLista));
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

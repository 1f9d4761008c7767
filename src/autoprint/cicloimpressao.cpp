/*
 * Runs one automatic-printing cycle: a synchronization under the synchronizer's gate, the session
 * refresh that follows it, then a pass over the open company's fila_impressao rows that changed
 * after the stored mark. executar() chains the three steps and turns a std::exception from any of
 * them into the result (an incomplete synchronization, a log entry, or erro), so the later steps
 * still run. The queue pass keeps its handled rows and its count of skipped ones in members that
 * are cleared when each pass starts, so a caller that catches its exception can still read what
 * was printed. The mark, read and moved through IEstadoImpressaoAutomatica, keeps rows already
 * passed from being selected again unless they change afterwards.
 */
#include "autoprint/cicloimpressao.h"

#include "core/base/errorsink.h"
#include "core/base/overlaykeyboard.h"
#include "core/base/screenservices.h"
#include "core/base/text.h"
#include "core/session/sessao.h"
#include "core/store/query.h"
#include "core/store/storeddates.h"
#include "sync/sincronizador.h"

namespace zk::autoprint {
namespace {

// Route given to the active-screen refresh once a queue pass has handled at least one row.
const QString kRotaDocumentos = QStringLiteral("ROUTE/IMPRESSAOAUTOMATICADOCUMENTOS");

} // namespace

// Holds only references: the synchronizer, session, database, executor and state must all outlive
// the cycle.
CicloImpressao::CicloImpressao(sync::TSincronizador& sincronizador, TSessao& sessao, Database& db,
                               ExecutorImpressao& executor, IEstadoImpressaoAutomatica& estado)
    : sincronizador_(sincronizador), sessao_(sessao), db_(db), executor_(executor), estado_(estado)
{}

sync::RunResult CicloImpressao::Sincronizar(BusyOverlay* overlay)
{
    // An empty result means the gate is taken elsewhere; the overlay is then never claimed. The
    // value lives until the method returns.
    const auto vez = sincronizador_.IniciarSincronizacao(sync::TSincronizador::Chamada::Temporizador);
    if (!vez)
        return sync::RunResult::incomplete(
            QStringLiteral("Sincronização em andamento; ficou para o próximo ciclo."));
    if (overlay)
        overlay->Assumir();
    // The user goes on working meanwhile: the overlay the run shows must not
    // take the keys typed.
    const OverlayLeavesKeyboard teclado;
    sync::RunResult r;
    // Pending uploads are recomputed first, and EnviarTudo runs only when some remain; the fetch
    // of changes runs every time, and both results are merged into r.
    sincronizador_.VerificarPendenciasEnvio();
    if (!sincronizador_.PendenciasEnvio().empty())
        r.add(sincronizador_.EnviarTudo(sessao_.Usuario().DadosUsuario().EmpresaAbertaIdpk));
    r.add(sincronizador_.BuscarAlteracoes(QString(), false));
    return r;
}

void CicloImpressao::AposSincronizar()
{
    // The open company's data is refilled first, then the user's price table for that company;
    // parameters and the active screen are reloaded only when the synchronizer reports that they
    // came down.
    const QString empresa = sessao_.Usuario().DadosUsuario().EmpresaAbertaIdpk;
    sessao_.ConfiguracaoEmpresa().PreencheDadosEmpresaAberta(empresa, false);
    sessao_.Usuario().BuscarTabelaPrecoUsuarioEmpresa();
    if (sincronizador_.AtualizarParametros())
        sessao_.ConfiguracaoEmpresa().PreencherParametros();
    if (sincronizador_.AtualizarTela())
        screenServices().AtualizarTelaAtiva(QString());
}

// Comparison is exact and case-sensitive. The accented kinds use QStringLiteral because
// QLatin1String would read the source's UTF-8 bytes as Latin-1 and never match. Only "nota fiscal"
// takes the caller's model.
TModeloImpressao CicloImpressao::modeloDoTipoDocumento(const QString& docTipo,
                                                       TModeloImpressao modeloNotaFiscal)
{
    if (docTipo == QLatin1String("nota fiscal"))
        return modeloNotaFiscal;
    if (docTipo == QLatin1String("venda"))
        return TModeloImpressao::miVenda;
    if (docTipo == QLatin1String("pedido"))
        return TModeloImpressao::miPedido;
    if (docTipo == QStringLiteral("orçamento"))
        return TModeloImpressao::miOrcamento;
    if (docTipo == QStringLiteral("bonificação"))
        return TModeloImpressao::miBonificacao;
    return TModeloImpressao::miNenhum;
}

// Fields shared by every request of a pass: the company id (0 when EmpresaIdpk is not a number)
// and the XML folder, which is the configured path followed by SomenteNumeros of the CNPJ.
PedidoImpressao CicloImpressao::pedidoBase() const
{
    PedidoImpressao p;
    const TDadosEmpresa dados = sessao_.ConfiguracaoEmpresa().DadosEmpresa();
    p.empresa = dados.EmpresaIdpk.toLongLong();
    p.pastaDocumentos =
        sessao_.ConfiguracaoEmpresa().Configuracoes().UrlCaminhoXml + SomenteNumeros(dados.Cnpj);
    return p;
}

std::vector<LinhaTratada> CicloImpressao::VerificarFilaImpressaoAutomatica()
{
    // Reset here so linhasTratadas() and linhasIgnoradas() describe only this pass, even when it
    // throws.
    tratadas_.clear();
    ignoradas_ = 0;
    TParametros& parametros = sessao_.Parametros();
    // Any stored value other than "0", including an empty one, selects the label-per-volume model.
    const TModeloImpressao modeloNf =
        parametros.GetValueByProperty(
            QStringLiteral("impressao_automatica.nota_fiscal.modelo_impressao_padrao")) == QLatin1String("0")
            ? TModeloImpressao::miNfeRetrato
            : TModeloImpressao::miNfeEtiquetaVolume;
    const bool fatura =
        parametros.GetValueByProperty(QStringLiteral("impressao_automatica.nota_fiscal.imprimir_fatura")) ==
        QLatin1String("S");
    // True when cancelled and deleted documents are not to be printed, which adds the doc_status
    // filter to the query.
    const bool exclusao =
        parametros.GetValueByProperty(QStringLiteral(
            "impressao_automatica.imprimir_documentos_cancelados_excluidos")) == QLatin1String("N");

    const PedidoImpressao base = pedidoBase();
    // A row qualifies when it changed after the mark, was never printed or changed after its last
    // print, and has imp_status 1. Ascending order makes the last record the newest.
    Query q(db_, QStringLiteral("select idpk, doc_ultima_alteracao, doc_tipo, doc_numero from fila_impressao "
                                "where empresa_idpk = :e and doc_ultima_alteracao > :m "
                                "and (imp_data_hora is null or doc_ultima_alteracao > imp_data_hora) "
                                "and imp_status = 1") +
                     (exclusao ? QStringLiteral(" and doc_status <> 'excluido' and doc_status <> 'Cancelada' "
                                                "and doc_status <> 'Cancelado'")
                               : QString()) +
                     QStringLiteral(" order by doc_ultima_alteracao asc, idpk asc"));
    q.setParams({{QStringLiteral(":e"), base.empresa},
                 {QStringLiteral(":m"), storedDateTimeText(estado_.UltimaImpressao())}});
    q.open();
    if (q.recordCount() == 0)
        return tratadas_;

    // The mark moves before anything prints: a row that fails is not tried
    // again at every tick.
    q.last();
    // If the newest change time does not parse, the mark stays where it was and the same rows are
    // selected again on the next tick.
    if (const auto ultima = parseDateTimeText(q.value(1).toString()))
        estado_.setUltimaImpressao(*ultima);

    struct Item
    {
        qint64 idpk;
        QString tipo, numero;
    };
    // The rows are copied out so the query can be closed before any printing starts.
    std::vector<Item> itens;
    for (q.first(); !q.eof(); q.next())
        itens.push_back({q.value(0).toLongLong(), q.value(2).toString(), q.value(3).toString()});
    q.close();

    const auto atualizarTela = [this] {
        if (!tratadas_.empty())
            screenServices().AtualizarTelaAtiva(kRotaDocumentos);
    };
    try {
        for (const Item& item : itens) {
            const TModeloImpressao modelo = modeloDoTipoDocumento(item.tipo, modeloNf);
            if (modelo == TModeloImpressao::miNenhum) {
                ++ignoradas_;
                continue;
            }
            PedidoImpressao p = base;
            p.idpk = QString::number(item.idpk);
            p.modelo = modelo;
            // Only invoice rows can carry the invoice print, because no other kind maps to
            // modeloNf.
            p.imprimirFatura = modelo == modeloNf && fatura;
            LinhaTratada linha{item.idpk, item.tipo, item.numero, executor_.ImprimirDocumento(p)};
            tratadas_.push_back(std::move(linha));
        }
    } catch (...) {
        atualizarTela();
        throw;
    }
    atualizarTela();
    return tratadas_;
}

ResultadoCiclo CicloImpressao::executar()
{
    ResultadoCiclo r;
    // With the search off, the result is returned with executado false and every other field
    // empty.
    if (!executarBusca(r))
        return r;
    BusyOverlay overlay;
    try {
        r.sincronizacao = Sincronizar(&overlay);
    } catch (const std::exception& e) {
        // Only std::exception is caught here; a failed synchronization still leads to the
        // completion step and the queue pass.
        r.sincronizacao = sync::RunResult::incomplete(QString::fromUtf8(e.what()));
    }
    try {
        AposSincronizar();
    } catch (const std::exception& e) {
        // As a completion step's failure is: logged, and the cycle goes on.
        RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("CicloImpressao"),
                         QStringLiteral("timerTimer/AposSincronizar"));
    }
    // With printing off, no queue pass runs, so linhas stays empty.
    if (!imprimindo())
        return r;
    try {
        VerificarFilaImpressaoAutomatica();
    } catch (const std::exception& e) {
        r.erro = QString::fromUtf8(e.what());
    }
    // Also holds the rows printed before an error ended the pass.
    r.linhas = tratadas_;
    return r;
}

} // namespace zk::autoprint

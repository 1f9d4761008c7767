/*
 * Builds the context the label screens share from the main window, and registers those screens
 * with the router by route name. contextoDaJanela fills the context with the caller's dm, session,
 * synchronizer and search pointers, and with three closures that capture the window's address, so
 * the window must outlive every screen made from the context. registrarRotaEtiquetas picks the
 * screen type for one route and adds a factory that gives each new screen its own copy of the
 * context.
 */
#include "labels/rotasetiquetas.h"

#include "labels/frm_compra_busca.h"
#include "labels/frm_impressao.h"
#include "labels/frm_insercao_itens_impressao.h"
#include "labels/frm_modelo_etiqueta.h"
#include "labels/frm_produto_busca.h"
#include "labels/frm_tipo_impressao.h"
#include "report/screens/abrireditormodelo.h"
#include "report/screens/preview.h"
#include "shell/frm_background.h"
#include "shell/routes.h"

namespace zk::labels {

ContextoEtiquetas contextoDaJanela(TFrmBackGround& janela, TDm& dm, TSessao& sessao,
                                   sync::TSincronizador* sincronizador, IDocumentSearch* buscaDocumentos)
{
    ContextoEtiquetas c;
    c.dm = &dm;
    c.sessao = &sessao;
    c.sincronizador = sincronizador;
    c.buscaDocumentos = buscaDocumentos;
    // The closures hold this pointer and not the reference, so each copy of the context reaches
    // the same window.
    TFrmBackGround* w = &janela;
    c.marcarMenuEtiquetas = [w] {
        w->AtualizaMenuClicado(w->svgEtiquetas(), w->svgEtiquetasClicadas(), w->lbEtiquetas());
    };
    c.visualizar = [w](report::Report& report, std::function<void()> imprimir) {
        report::PreviewOptions options;
        options.print = std::move(imprimir);
        report::preview(report, w, options);
    };
    c.editarModelo = [w](report::Report& report, const report::EditorOptions& modelo) {
        report::EditorOptions options = modelo;
        // Whatever built-in template the caller's options name, the editor always opens with the
        // default label template.
        options.builtIn = report::BuiltInTemplate::DefaultLabel;
        report::EditarModelo(report, w, options);
    };
    return c;
}

bool registrarRotaEtiquetas(TRouteControl& router, const QString& rota, const ContextoEtiquetas& contexto)
{
    // Each factory captures contexto by value, so screens created later still get a valid context
    // after the caller's object is gone.
    const auto registrar = [&]<class Tela>() {
        router.Add(rota, [contexto](QWidget* owner) -> QWidget* { return new Tela(contexto, owner); });
    };
    // Routes are matched exactly, case included; an unmatched name returns before anything is
    // added to the router.
    if (rota == QLatin1String(routes::TIPOIMPRESSAO))
        registrar.operator()<TFrmTipoImpressao>();
    else if (rota == QLatin1String(routes::MODELOETIQUETA))
        registrar.operator()<TFrmModeloEtiqueta>();
    else if (rota == QLatin1String(routes::INSERCAOITENSIMPRESSAO))
        registrar.operator()<TFrmInsercaoItensImpressao>();
    else if (rota == QLatin1String(routes::PRODUTOBUSCA))
        registrar.operator()<TFrmProdutoBusca>();
    else if (rota == QLatin1String(routes::IMPRESSAO))
        registrar.operator()<TFrmImpressao>();
    else if (rota == QLatin1String(routes::COMPRASBUSCA))
        registrar.operator()<TFrmCompraBusca>();
    else
        return false;
    return true;
}

} // namespace zk::labels

#include "labels/rotasetiquetas.h"

#include "labels/frm_compra_busca.h"
#include "labels/frm_impressao.h"
#include "labels/frm_insercao_itens_impressao.h"
#include "labels/frm_modelo_etiqueta.h"
#include "labels/frm_produto_busca.h"
#include "labels/frm_tipo_impressao.h"
#include "report/screens/editarmodelo.h"
#include "report/screens/preview.h"
#include "shell/frm_background.h"
#include "shell/routes.h"

#include <QMessageBox>

namespace zk::labels {
namespace {

IRouteParams paramsDe(const std::optional<Json>& params)
{
    if (!params)
        return nullptr;
    IRouteParams p = TRouteParams::New();
    p->SetObj(*params);
    return p;
}

} // namespace

ContextoEtiquetas contextoDaJanela(TFrmBackGround& janela, TDm& dm, TSessao& sessao,
                                   sync::TSincronizador* sincronizador, IDocumentSearch* buscaDocumentos)
{
    ContextoEtiquetas c;
    c.dm = &dm;
    c.sessao = &sessao;
    c.sincronizador = sincronizador;
    c.buscaDocumentos = buscaDocumentos;
    TFrmBackGround* w = &janela;
    c.abrir = [w](const QString& rota, const std::optional<Json>& params) {
        w->Route().Open(rota, paramsDe(params));
    };
    c.voltar = [w](const QString& rota, const std::optional<Json>& params) {
        w->Route().Back(rota, paramsDe(params));
    };
    c.marcarMenuEtiquetas = [w] {
        w->AtualizaMenuClicado(w->svgEtiquetas(), w->svgEtiquetasClicadas(), w->lbEtiquetas());
    };
    c.exibirMenuLateral = [w](bool exibir) {
        w->pnMenu()->setVisible(exibir);
    };
    c.perguntar = [w](const QString& pergunta) {
        return QMessageBox::question(w, QStringLiteral("Pergunta"), pergunta,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    c.avisar = [w](const QString& mensagem) {
        QMessageBox::information(w, QStringLiteral("Aviso"), mensagem);
    };
    c.visualizar = [w](report::Report& report, std::function<void()> imprimir) {
        report::PreviewOptions options;
        options.print = std::move(imprimir);
        report::preview(report, w, options);
    };
    c.editarModelo = [w](report::Report& report) {
        report::EditorOptions options;
        options.builtIn = report::BuiltInTemplate::DefaultLabel;
        report::EditarModelo(report, w, options);
    };
    return c;
}

bool registrarRotaEtiquetas(TRouteControl& router, const QString& rota, const ContextoEtiquetas& contexto)
{
    const auto registrar = [&]<class Tela>() {
        router.Add(rota, [contexto](QWidget* owner) -> QWidget* { return new Tela(contexto, owner); });
    };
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

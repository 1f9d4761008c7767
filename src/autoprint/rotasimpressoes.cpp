/*
 * Builds, from the main window and the sync runtime, the shared context both automatic-printing
 * screens draw on. It then narrows that context to each screen's own context each time that
 * screen's route factory runs. The window operations are lambdas that capture a raw window
 * pointer, so the window must outlive every context and screen made from them. The executor and
 * data module are likewise held by pointer, not owned.
 */
#include "autoprint/rotasimpressoes.h"

#include "autoprint/dmimpressaoautomatica.h"
#include "autoprint/executorimpressao.h"
#include "autoprint/modeloimpressao.h"
#include "autoprint/relatoriodocumento.h"
#include "core/base/text.h"
#include "core/session/configuracaoempresa.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "report/screens/abrireditormodelo.h"
#include "shell/frm_background.h"
#include "shell/frm_opcoes.h"
#include "shell/routes.h"
#include "sync/runtime.h"

namespace zk::autoprint {

ContextoImpressoes contextoDaJanela(TFrmBackGround& janela, sync::Runtime& runtime,
                                    ExecutorImpressao& executor, TDmImpressaoAutomatica& modulo)
{
    ContextoImpressoes c;
    // The data module, session and synchronizer are borrowed from the runtime as raw pointers, so
    // the runtime must outlive the context.
    c.dm = &runtime.Dm();
    c.sessao = &runtime.Sessao();
    c.sincronizador = &runtime.Sincronizador();
    c.executor = &executor;
    c.modulo = &modulo;
    TFrmBackGround* w = &janela;
    c.marcarMenu = [w] {
        w->AtualizaMenuClicado(w->svgImpressaoAuto(), w->svgImpressaoAutoClicado(), w->lbImpressaoAuto());
    };
    c.opcoes = [w](const QString& opcao1, const QString& opcao2, const QString& texto) {
        TFrmOpcoes dialogo(w);
        dialogo.PreencherOpcoes(opcao1, opcao2, QString(), texto);
        dialogo.exec();
        // The choice is read after the modal dialog returns. The third option argument is passed
        // empty.
        return dialogo.OpcaoEscolhida;
    };
    c.visualizar = [w](const ResultadoImpressao& resultado) {
        VisualizarDocumento(resultado, w);
    };
    c.sincronizar = [w] {
        w->pnBtnSincronizarClick();
    };
    c.editarModelo = [w](report::Report& relatorio, const QString& tipo,
                         const report::EditorOptions& modelo) {
        report::EditorOptions opcoes = modelo;
        // Only the NF-e volume label's kind gets the built-in volume label, set on a copy of the
        // caller's options. Every other kind is edited with the options exactly as given.
        if (tipo == tipoRelatorio(TModeloImpressao::miNfeEtiquetaVolume))
            opcoes.builtIn = report::BuiltInTemplate::VolumeLabel;
        report::EditarModelo(relatorio, w, opcoes);
    };
    return c;
}

ContextoDocumentos contextoDocumentos(const ContextoImpressoes& contexto)
{
    ContextoDocumentos d;
    d.db = &contexto.dm->Conexao();
    TSessao* sessao = contexto.sessao;
    // The company key is read through the session on each call, so a company opened after the
    // screen was built is still seen.
    d.empresa = [sessao] {
        return sessao->ConfiguracaoEmpresa().DadosEmpresa().EmpresaIdpk.toLongLong();
    };
    d.pastaDocumentos = [sessao] {
        const TConfiguracaoEmpresa& empresa = sessao->ConfiguracaoEmpresa();
        // The configured XML path and the result of SomenteNumeros on the CNPJ are joined with no
        // separator added here.
        return empresa.Configuracoes().UrlCaminhoXml + SomenteNumeros(empresa.DadosEmpresa().Cnpj);
    };
    d.buscaDocumentos = contexto.modulo;
    d.marcarMenu = contexto.marcarMenu;
    ExecutorImpressao* executor = contexto.executor;
    // The request is moved into the executor, and the captured executor pointer must outlive the
    // documents screen.
    d.enviar = [executor](PedidoImpressao pedido) {
        return executor->enviar(std::move(pedido));
    };
    d.opcoes = contexto.opcoes;
    d.visualizar = contexto.visualizar;
    // The screen gets the address of the executor's own warnings object rather than a copy.
    d.avisos = &executor->avisos();
    return d;
}

ContextoConfiguracao contextoConfiguracao(const ContextoImpressoes& contexto)
{
    ContextoConfiguracao c;
    c.dm = contexto.dm;
    c.sessao = contexto.sessao;
    c.sincronizador = contexto.sincronizador;
    c.buscaDocumentos = contexto.modulo;
    c.marcarMenu = contexto.marcarMenu;
    c.sincronizar = contexto.sincronizar;
    c.editarModelo = contexto.editarModelo;
    // The configuration screen receives neither the executor nor the print and preview callbacks,
    // only synchronization and the template editor.
    return c;
}

bool registrarRotaImpressoes(TRouteControl& router, const QString& rota, const ContextoImpressoes& contexto)
{
    // Each matching route gets a factory that captures a full copy of the context. The factory
    // builds a new screen with a freshly narrowed context every time the route opens.
    if (rota == QLatin1String(routes::IMPRESSAOAUTOMATICADOCUMENTOS)) {
        router.Add(rota, [contexto](QWidget* owner) -> QWidget* {
            return new TFrmImpressaoAutomaticaDocumentos(contextoDocumentos(contexto), owner);
        });
        return true;
    }
    if (rota == QLatin1String(routes::IMPRESSAOAUTOMATICACONFIGURACAO)) {
        router.Add(rota, [contexto](QWidget* owner) -> QWidget* {
            return new TFrmImpressaoAutomaticaConfiguracao(contextoConfiguracao(contexto), owner);
        });
        return true;
    }
    // Unknown routes register nothing, so the caller can try other registrars.
    return false;
}

} // namespace zk::autoprint

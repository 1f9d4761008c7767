#include "app/rotas.h"

#include "app/contextotelas.h"
#include "autoprint/rotasimpressoes.h"
#include "labels/rotasetiquetas.h"
#include "shell/route_control.h"
#include "shell/routes.h"

namespace zk {
namespace {

bool registrarRotaEntrada(TRouteControl& router, const QString& rota, const ContextoTelasEntrada& contexto)
{
    if (rota == QLatin1String(rotas::SPLASH)) {
        router.Add(rota,
                   [c = contexto.splash](QWidget* owner) -> QWidget* { return new TFrmSplash(owner, c); });
        return true;
    }
    if (rota == QLatin1String(rotas::SIGNIN)) {
        router.Add(rota, [login = contexto.login](QWidget* owner) -> QWidget* {
            return new TFrmLogin(owner, login);
        });
        return true;
    }
    if (rota == QLatin1String(rotas::INICIO)) {
        router.Add(rota,
                   [c = contexto.inicio](QWidget* owner) -> QWidget* { return new TFrmInicio(owner, c); });
        return true;
    }
    if (rota == QLatin1String(rotas::AUTENTICAR)) {
        router.Add(rota, [c = contexto.reautenticar](QWidget* owner) -> QWidget* {
            return new TFrmReautenticar(owner, c);
        });
        return true;
    }
    return false;
}

} // namespace

void RegistrarRotasPrograma(TRouteControl& router, const labels::ContextoEtiquetas* etiquetas,
                            const ContextoTelasEntrada* entrada,
                            const autoprint::ContextoImpressoes* impressoes)
{
    for (const char* rota : {rotas::SPLASH, rotas::AUTENTICAR, rotas::SIGNIN, rotas::INICIO,
                             rotas::TIPOIMPRESSAO, rotas::MODELOETIQUETA, rotas::INSERCAOITENSIMPRESSAO,
                             rotas::PRODUTOBUSCA, rotas::IMPRESSAO, rotas::COMPRASBUSCA,
                             rotas::IMPRESSAOAUTOMATICACONFIGURACAO, rotas::IMPRESSAOAUTOMATICADOCUMENTOS}) {
        const QString key = QString::fromLatin1(rota);
        if (!registrarRotaEntrada(router, key, *entrada) &&
            !autoprint::registrarRotaImpressoes(router, key, *impressoes))
            labels::registrarRotaEtiquetas(router, key, *etiquetas);
    }
}

} // namespace zk

/*
 * Registers each of the program's routes with the router by offering its name, in turn, to the
 * entry screens, the automatic-printing screens and the label screens. Each factory keeps its own
 * copy of the matching context and builds a new screen, parented to owner, on every call.
 */
#include "app/rotas.h"

#include "app/contextotelas.h"
#include "autoprint/rotasimpressoes.h"
#include "labels/rotasetiquetas.h"
#include "shell/route_control.h"
#include "shell/routes.h"

namespace zk {
namespace {

// Returns false for any name outside the four entry routes, so the caller can try the next group.
bool registrarRotaEntrada(TRouteControl& router, const QString& rota, const ContextoTelasEntrada& contexto)
{
    if (rota == QLatin1String(routes::SPLASH)) {
        router.Add(rota,
                   [c = contexto.splash](QWidget* owner) -> QWidget* { return new TFrmSplash(owner, c); });
        return true;
    }
    if (rota == QLatin1String(routes::SIGNIN)) {
        router.Add(rota, [login = contexto.login](QWidget* owner) -> QWidget* {
            return new TFrmLogin(owner, login);
        });
        return true;
    }
    if (rota == QLatin1String(routes::INICIO)) {
        router.Add(rota,
                   [c = contexto.inicio](QWidget* owner) -> QWidget* { return new TFrmInicio(owner, c); });
        return true;
    }
    if (rota == QLatin1String(routes::AUTENTICAR)) {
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
    for (const char* rota :
         {routes::SPLASH, routes::AUTENTICAR, routes::SIGNIN, routes::INICIO, routes::TIPOIMPRESSAO,
          routes::MODELOETIQUETA, routes::INSERCAOITENSIMPRESSAO, routes::PRODUTOBUSCA, routes::IMPRESSAO,
          routes::COMPRASBUSCA, routes::IMPRESSAOAUTOMATICACONFIGURACAO,
          routes::IMPRESSAOAUTOMATICADOCUMENTOS}) {
        const QString key = QString::fromLatin1(rota);
        // The label group is tried only when neither the entry group nor the printing group took
        // the route. entrada and impressoes are dereferenced here, so they must not be null.
        if (!registrarRotaEntrada(router, key, *entrada) &&
            !autoprint::registrarRotaImpressoes(router, key, *impressoes))
            labels::registrarRotaEtiquetas(router, key, *etiquetas);
    }
}

} // namespace zk

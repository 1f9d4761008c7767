#pragma once
// The twelve routes of the program, registered in the order the main window
// gives them: splash, re-authentication, sign-in, first use, the four label
// wizard screens with the product and purchase searches, and the two
// automatic-printing screens. This is the one place that sees the shell,
// the label screens and the automatic-printing screens together.
namespace zk {

class TRouteControl;
struct ContextoTelasEntrada;

namespace labels {
struct ContextoEtiquetas;
}
namespace autoprint {
struct ContextoImpressoes;
}

// etiquetas: what the label screens use; entrada: what the sign-in screens
// use; impressoes: what the automatic-printing screens use. None may be
// null: every route is one of those screens.
void RegistrarRotasPrograma(TRouteControl& router, const labels::ContextoEtiquetas* etiquetas,
                            const ContextoTelasEntrada* entrada,
                            const autoprint::ContextoImpressoes* impressoes);

} // namespace zk

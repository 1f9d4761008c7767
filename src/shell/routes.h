/*
 * Route key constants. Being inline constexpr, each has one definition shared by every file that
 * includes this header. Users turn them into QString with fromLatin1. The router matches keys by
 * exact text equality, so a key must be spelled the same where it is registered and where it is
 * opened.
 */
#pragma once
// The route keys of the screens, in the order the main window registers them.
namespace zk::routes {

inline constexpr const char* SPLASH = "ROUTE/SPLASH";
inline constexpr const char* AUTENTICAR = "ROUTE/AUTENTICAR";
inline constexpr const char* SIGNIN = "ROUTE/SIGNIN";
inline constexpr const char* INICIO = "ROUTE/INICIO";
inline constexpr const char* TIPOIMPRESSAO = "ROUTE/TIPOIMPRESSAO";
inline constexpr const char* MODELOETIQUETA = "ROUTE/MODELOETIQUETA";
inline constexpr const char* INSERCAOITENSIMPRESSAO = "ROUTE/INSERCAOITENSIMPRESSAO";
inline constexpr const char* PRODUTOBUSCA = "ROUTE/PRODUTOBUSCA";
inline constexpr const char* IMPRESSAO = "ROUTE/IMPRESSAO";
inline constexpr const char* COMPRASBUSCA = "ROUTE/COMPRASBUSCA";
inline constexpr const char* IMPRESSAOAUTOMATICACONFIGURACAO = "ROUTE/IMPRESSAOAUTOMATICACONFIGURACAO";
inline constexpr const char* IMPRESSAOAUTOMATICADOCUMENTOS = "ROUTE/IMPRESSAOAUTOMATICADOCUMENTOS";

} // namespace zk::routes

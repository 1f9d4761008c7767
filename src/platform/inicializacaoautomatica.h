#pragma once
// Start at login: the XDG autostart entry
// "$XDG_CONFIG_HOME/autostart/ZelkoriaImpressao.desktop" (XDG_CONFIG_HOME
// defaults to ~/.config). Its presence, whatever its content, means the
// program is registered; the program writes it once, when missing, and never
// removes it by itself.
//
// The entry's Exec runs the program file with no arguments. The path is
// always quoted, with the characters a quoted argument must escape (", `, $
// and \) escaped and "%" doubled, then the desktop-file string escaping
// applied, so a path with spaces or quotes runs this program and nothing
// else: "/opt/Minha Loja/Zelkoria" becomes Exec="/opt/Minha Loja/Zelkoria".
#include <QString>

namespace zk::platform {

// The entry's full path.
QString CaminhoInicializacaoAutomatica();

// True when the entry exists.
bool ExisteInicializacaoAutomatica();

// ativar: writes the entry for programPath (atomically); otherwise removes
// it. False when the folder or the file cannot be written.
bool DefinirInicializacaoAutomatica(bool ativar, const QString& programPath);

// The Exec value for programPath (see above).
QString ExecDesktop(const QString& programPath);

} // namespace zk::platform

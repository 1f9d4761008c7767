#pragma once
// The program's start as main runs it: the program block (shell/bloco_programa.h)
// over the program's objects, with the one failure of the start that a user
// can mend told in a box instead of ending the process unexplained.
//
// A start whose database cannot be opened because the disk holding it has
// no room left (SQLite's "database or disk is full", or the "disk I/O error"
// it gives when the shared-memory file of the WAL journal cannot grow) shows
// a box naming the folder and ends with kSaidaDiscoCheio once it is closed.
// Nothing was written by then and the file is neither moved nor replaced, so
// the next start with room on the disk finds every row where it was. Any other
// failure of the start is not caught here and keeps its present handling.
#include "shell/bloco_programa.h"

#include <QString>
#include <functional>
#include <memory>

namespace zk {

// Tells the user why the program cannot start; returns once the box is closed.
using AvisoPartida = std::function<void(const QString& titulo, const QString& texto)>;

// The exit code of a start refused by a full disk.
inline constexpr int kSaidaDiscoCheio = 1;

int ExecutarPrograma(const std::function<std::unique_ptr<IProgramaMontado>()>& montar,
                     const AvisoPartida& avisar, const OpcoesBloco& opcoes = {});

// The box's text for the folder whose disk is full.
QString MensagemDiscoCheio(const QString& pasta);

// A modal error box of the toolkit, with no window under it.
AvisoPartida avisoPartidaPadrao();

} // namespace zk

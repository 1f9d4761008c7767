#pragma once
// synccheck from its arguments to its exit code.
//
// Steps: read the arguments and the command's own checks (nothing runs when
// they fail); open the program's objects on the data folder with the
// system's credential store; sign in when --email and --password are given;
// load the open user; open --company (it stays open) or the user's open
// company; run the command. Exit codes: exitcodes.h.
#include <QStringList>
#include <QTextStream>

namespace zk::synccheck {

int run(const QStringList& words, QTextStream& out, QTextStream& err);

} // namespace zk::synccheck

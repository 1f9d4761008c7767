#pragma once
// labelcheck's commands, for developers, support staff and checks of other
// services speaking the same API:
//   labelcheck add TEXT
//       TEXT as typed in the label list's search box, through the open
//       company's lookup. Prints "added IDPK" (the new list row) or
//       "search TEXT QTY" (several matches: the product search would open
//       with TEXT and QTY), or "none".
//   labelcheck print --model REE_IDPK [--discount P | --increase P]
//                    [--installments N] (--printer NAME | --pdf OUT)
//       Builds and prices the open company's list and prints it through the
//       model's template on NAME, or writes it into OUT.
// Exit codes: 0 done; 3 nothing done for a reason the screen would show
// (no match, insert refused, empty list); 1 error (arguments, no user or
// company, unknown model or printer, template or output failure).
#include <QStringList>
#include <QTextStream>

namespace zk::labelcheck {

constexpr int kExitDone = 0;
constexpr int kExitError = 1;
constexpr int kExitNothingDone = 3;

int run(const QStringList& words, QTextStream& out, QTextStream& err);

} // namespace zk::labelcheck

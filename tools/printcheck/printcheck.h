#pragma once
// printcheck: the automatic printing of the open company from the command
// line, as the program runs it.
//
//   printcheck cycle [--ticks N]
//       runs N timer cycles (1 by default), one configured interval apart:
//       synchronization of the open company, then the pending queue rows
//       through the print executor on their kinds' printers. One line per
//       row handled: "IDPK TIPO NUMERO impresso" or "IDPK TIPO NUMERO erro:
//       MESSAGE".
//   printcheck print ROW --model venda|pedido|orcamento|bonificacao|volume|danfe [--pdf OUT]
//       prints queue row ROW as that model on its kind's printer, or previews
//       it into the PDF file OUT (the row is left as it was).
//
// Exit codes: 0 done; 3 incomplete (a synchronization incomplete, a row in
// state 2, left pending or stopped by a toast); 1 error (arguments, no user
// or company, unreadable file, output).
#include <QStringList>
#include <QTextStream>

namespace zk::printcheck {

int run(const QStringList& words, QTextStream& out, QTextStream& err);

} // namespace zk::printcheck

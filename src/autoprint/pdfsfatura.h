#pragma once
// The charge PDFs of an invoice (its boletos and PIX charges), printed after
// its DANFE, each whole or not at all and all of them within one bound.
//
// Contract:
// - The files print in the order given, each as a job of its own on the
//   printer, under the limits of one file (report::PdfFilePrinter: its time,
//   pages, pixels and the rendering process's memory).
// - A file that cannot print shows the toast "Não foi possível abrir o PDF!"
//   with its reason, and the next one follows.
// - All of them together end at the total bound, counted from the start of
//   the first: the file then printing is abandoned with nothing of it
//   printed, the rest are not tried, and a std::runtime_error says how many
//   of the files did not print (those refused before it included) and in
//   which the time ran out; the caller writes it to the row as its failure.
#include "report/pdffileprinter.h"

#include <QString>
#include <QStringList>
#include <chrono>

namespace zk::autoprint {

struct LimitesFatura
{
    report::PdfPrintLimits arquivo;
    std::chrono::milliseconds total = std::chrono::minutes(5);
};

void ImprimirPdfsFatura(const QStringList& pdfs, const QString& impressora, const LimitesFatura& limites);

} // namespace zk::autoprint

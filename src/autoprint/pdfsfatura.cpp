/*
 * Prints an invoice's charge PDFs one after another on one printer, all within one overall time
 * bound. One deadline is fixed before the first file and handed to each print, so the bound covers
 * the whole batch, not each file. A file that fails is shown as a warning and the loop goes on;
 * reaching the deadline, before a file or when one fails, throws with the count left unprinted.
 */
#include "autoprint/pdfsfatura.h"

#include "core/base/screenservices.h"

#include <QFileInfo>
#include <stdexcept>

namespace zk::autoprint {
namespace {

// impressos: the files printed before the bound came; cortado: the one it
// came in, or the first one not tried.
[[noreturn]] void cobrancasEsgotadas(const QStringList& pdfs, qsizetype impressos, qsizetype cortado,
                                     const LimitesFatura& limites)
{
    // The bound's count is divided by 1000 for the seconds shown: a count of 90000 with 5 PDFs and
    // 2 printed reads "90 s; 3 de 5".
    throw std::runtime_error(
        QStringLiteral("As cobranças da nota fiscal passaram de %1 s; %2 de %3 PDFs não foram impressos "
                       "(o tempo acabou em \"%4\").")
            .arg(QString::number(static_cast<double>(limites.total.count()) / 1000.0))
            .arg(pdfs.size() - impressos)
            .arg(pdfs.size())
            .arg(QFileInfo(pdfs[cortado]).fileName())
            .toStdString());
}

} // namespace

void ImprimirPdfsFatura(const QStringList& pdfs, const QString& impressora, const LimitesFatura& limites)
{
    const report::PdfFilePrinter pdfPrinter(limites.arquivo, report::PdfFilePrinter::rendererBesideProgram());
    const auto relogio = limites.arquivo.clock;
    // Fixed once here, so time spent on earlier files shortens what later ones get.
    const report::SteadyTime fim = relogio() + limites.total;
    qsizetype impressos = 0;
    for (qsizetype i = 0; i < pdfs.size(); ++i) {
        // Checked before each file, so none starts after time has run out; i names that file in
        // the message.
        if (relogio() >= fim)
            cobrancasEsgotadas(pdfs, impressos, i, limites);
        try {
            pdfPrinter.print(pdfs[i], impressora, fim);
            ++impressos;
        } catch (const std::exception& e) {
            // A failure that comes after the deadline is reported as the time bound, not as a bad
            // PDF.
            if (relogio() >= fim)
                cobrancasEsgotadas(pdfs, impressos, i, limites);
            // One charge that cannot print does not stop the next.
            screenServices().ExibirMensagemAviso(QStringLiteral("Não foi possível abrir o PDF!\r\n\r\n") +
                                                     QString::fromUtf8(e.what()),
                                                 QStringLiteral("erro"), QStringLiteral("TopCentro"), 4);
        }
    }
}

} // namespace zk::autoprint

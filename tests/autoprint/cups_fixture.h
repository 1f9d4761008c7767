#pragma once
// A private print system for the printing tests: a cupsd of its own (its own
// folder and socket, reached through CUPS_SERVER) with one queue, "ZK_PDF",
// whose jobs land as PDF files in a folder the test reads back.
//
// The queue passes each job through as it comes (Qt hands the print system
// PDF) to a small backend that writes job-N.pdf and job-N.title. A machine
// that cannot run cupsd fails the test with the reason: these tests never
// skip.
#include "support/event_wait.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace zk::test {

class PrivateCups
{
public:
    static constexpr const char* kFila = "ZK_PDF";
    // A second queue, made the print system's default by criarFilaPadrao():
    // a job there is a job that went to the default printer.
    static constexpr const char* kFilaPadrao = "ZK_PADRAO";

    // Starts cupsd and makes the queue; throws std::runtime_error with the
    // reason when it cannot.
    PrivateCups();
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Makes kFilaPadrao and the print system's default printer.
    void criarFilaPadrao();

    // kFila's state, as an administrator sets it: not accepting jobs
    // (cupsreject) or accepting them again; stopped (cupsdisable), which
    // keeps the jobs it accepts, or started again; deleted.
    void recusarTrabalhos();
    void aceitarTrabalhos();
    void parar();
    void iniciar();
    void remover();

    // The PDF files of the jobs done so far on kFila, in job order.
    QStringList trabalhos() const;
    // The same on kFilaPadrao.
    QStringList trabalhosNaPadrao() const;
    // Every job the print system has taken on any queue, whether done,
    // still printing or still being sent: a job counts from the moment a
    // program starts sending it.
    int trabalhosAceitos() const;
    // Waits until at least n jobs are done; false after timeoutMs. That no
    // further job came is trabalhosAceitos() once the printing returned.
    bool aguardarTrabalhos(int n, int timeoutMs = kEventWaitMs) const;
    // The title a job was sent with.
    QString titulo(const QString& pdf) const;

private:
    QStringList trabalhosEm(const QString& pasta) const;
    void administrar(const char* programa, const QStringList& args) const;

    QTemporaryDir dir_;
    QString lpadmin_;
    std::unique_ptr<QProcess> cupsd_;
    QByteArray previous_;
    bool hadPrevious_ = false;
};

} // namespace zk::test

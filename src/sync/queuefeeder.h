#pragma once
// What the two print-queue feeders (sales documents, invoices) share: the
// document filters the hub hands them, the company their rows are filed
// under, and the writing of a page of service records into the queue.
//
// Rows are filed under this client's company (the company the request was
// for), so a run over several companies files each one's documents under it.
// A record that cannot be queued is logged under the feeder's label and
// skipped, and the page goes on (see recordrefusals.h): a bad record of the
// service (no key, a date that does not convert) for good, since one bad
// record must not stop every later run; one the local database refused (a
// constraint of the local schema, a full disk) is counted against the run, so
// that the mark stays and the next run queues it. When SQLite ended the
// page's transaction on a failure, the page stops there and the feeder ends
// incomplete: nothing of the page is queued, and nothing after the failure
// is written outside the page's transaction.
#include "sync/clientbase.h"
#include "sync/documentfilters.h"
#include "sync/filaimpressao.h"
#include "sync/recordrefusals.h"

#include <functional>
#include <stdexcept>

namespace zk::sync {

class QueueFeeder : public TSincronizacaoPai
{
public:
    using TSincronizacaoPai::TSincronizacaoPai;

    // Installed by the hub; null (nothing is fetched) until the
    // automatic-printing module is there. The filters must outlive every run
    // that may read them.
    void setDocumentFilters(const IDocumentFilters* filters) { filters_.set(filters); }
    const IDocumentFilters* documentFilters() const { return filters_.get(); }

    // How one feeder reads its records.
    struct Documento
    {
        OrigemDocumento origem;
        const char* chave;  // member holding the document's key ("ven_idpk")
        const char* versao; // member holding its last-change time
        const char* label;  // operation named in the error log ("GetVenda")
    };

protected:
    // A value of a service record that cannot be stored.
    class ValorInvalido : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    // Fills the rest of a row whose key, version, origin and company are set.
    using MontarLinha = std::function<void(const Json& registro, LinhaFilaImpressao& linha)>;

    // The company of this client as a number; nothing when it is not one.
    std::optional<qint64> empresa() const;

    // Queues the records of one page ("registros" of answer) that the queue
    // does not hold yet, in one transaction on the hub's connection; the
    // records the local database refused join recusas. Incomplete only when
    // SQLite ended the page's transaction: the feeder stops there.
    RunResult enfileirarPagina(const Json& answer, qint64 empresa, const Documento& documento,
                               const MontarLinha& montar, RecordRefusals& recusas);

    // A date-time member stored as "YYYY-MM-DD HH:MM:SS": null for empty text,
    // ValorInvalido for text that is not a date-time.
    static QVariant dataHora(const QString& text, const char* member);
    // The first non-empty text of members, or null when all are empty.
    static QVariant primeiroPreenchido(const Json& registro, std::initializer_list<const char*> members);

private:
    LockedValue<const IDocumentFilters*> filters_;
};

} // namespace zk::sync

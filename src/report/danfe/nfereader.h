#pragma once
// Reads an NF-e XML file (an authorized "nfeProc" with its protocol, or a
// bare "NFe") into the fields its printed page shows.
//
// The file comes from outside: it is read only up to a size cap, a document
// type declaration is refused outright (so no entity is ever expanded and no
// external reference followed), and elements are matched by their local name,
// so "nfe:ide" and "ide" are the same element. The access key must have its
// 44 digits and a right check digit (module 11 over the first 43, weights 2 to
// 9 from the right: "3524 0512 3456 7800 0199 5500 1000 0000 0110 0000 0010"
// ends in 0).
//
// The groups the page shows must be there: emitter, recipient (a consumer
// invoice, model 65, may leave it out), totals (total/ICMSTot) with a total
// (vNF) that is a decimal number, the number and at least one item. A normal
// emission (tpEmis 1, or none) of the production environment needs its
// authorization protocol; an invoice of the test environment (tpAmb 2) prints
// without one, and so does a contingency (tpEmis 2 to 7 and 9), whose page
// then says it was issued in contingency. A protocol, when there is one, must
// name this invoice's key, be of its environment (its tpAmb, which it must
// carry, equal to the invoice's) and authorize its use (status 100 or 150):
// a denied or rejected invoice is refused, naming the status and its reason.
// A file with more than one protocol (protNFe or infProt), or with a field
// of the protocol or the invoice's environment written twice, is refused
// rather than read by its first copy. More items than an NF-e may hold are
// refused before any is read, and so are additional data longer than an NF-e
// may carry (counted in characters, not UTF-16 units).
#include "report/danfe/nfedocument.h"

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace zk::report {

class NfeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

constexpr qint64 kMaxNfeBytes = 10 * 1024 * 1024;
// The most items (det) one NF-e may carry.
constexpr qsizetype kMaxNfeItems = 990;
// The longest additional data (infCpl) and tax authority's data (infAdFisco).
constexpr qsizetype kMaxNfeComplementaryChars = 5000;
constexpr qsizetype kMaxNfeFiscalInfoChars = 2000;
// The contingency's start (dhCont, a date and time with its UTC offset) and
// its reason (xJust).
constexpr qsizetype kMaxNfeContingencyTimeChars = 25;
constexpr qsizetype kMaxNfeContingencyReasonChars = 256;

// Throws NfeError with a message that says what is wrong with the file.
NfeDocument readNfe(const QByteArray& xml);
NfeDocument readNfeFile(const QString& path);

// The check digit of the first 43 digits of an access key.
int nfeKeyCheckDigit(const QString& first43);

} // namespace zk::report

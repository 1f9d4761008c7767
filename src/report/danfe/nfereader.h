#pragma once
// Reads an NF-e XML file (an authorized "nfeProc" with its protocol, or a
// bare "NFe") into the fields its printed page shows.
//
// The file comes from outside: it is read only up to a size cap, a document
// type declaration is refused outright (so no entity is ever expanded and no
// external reference followed), and only elements of the NF-e's namespace
// are read, each element the layout allows once from its one copy: a file
// that writes one twice is refused rather than read by its first copy, and
// an element of another namespace is not the NF-e's, whatever its name
// (nfexml.h). "nfe:ide" and "ide" are the same element when both prefixes
// stand for the NF-e's namespace.
//
// The access key must have its 44 digits and a right check digit, and carry
// the fields the page prints beside it: cUF, the year and month of emission,
// the issuer's CNPJ or CPF, model, série, number, tpEmis, cNF and cDV
// (nfekey.h); a key that disagrees with one is refused naming the field. An
// issuer carries a CNPJ or a CPF: one with both is refused.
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
// More items than an NF-e may hold are refused before any is read, and so
// are additional data longer than an NF-e may carry (counted in characters,
// not UTF-16 units).
#include "report/danfe/nfedocument.h"
#include "report/danfe/nfekey.h"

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

} // namespace zk::report

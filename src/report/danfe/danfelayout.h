#pragma once
// The DANFE, the printed page of an NF-e, drawn by our own layout into the
// report layer's prepared pages (A4 portrait), so that it goes out through
// the same PDF writer, printer output and preview as every report.
//
// Page 1 holds the receipt stub, the identification (with "FOLHA 1/n", the
// access key as a Code 128 barcode and in groups of four, and the protocol),
// the recipient, the instalments, the taxes, the carrier and volumes, the
// first rows of products and the additional data; the pages after it repeat
// the identification and the products' header and go on with the rows. The
// additional data that do not fit their box on page 1 go on, whole, on pages
// after the rows, under the identification. An invoice of the test
// environment (tpAmb 2) is marked "SEM VALOR FISCAL"; a production invoice
// printed in contingency, without its protocol, says "EMITIDA EM
// CONTINGÊNCIA" in the protocol's box and, with the contingency's start and
// reason, first in the additional data.
//
// The pages are planned when the layout is made (only each row's height is
// kept) and drawn one at a time on request, so a long invoice is never held
// whole in memory.
#include "report/danfe/nfedocument.h"
#include "report/output.h"
#include "report/prepared.h"

#include <QString>
#include <memory>
#include <vector>

namespace zk::report {

struct BarcodeShape;

class DanfeLayout
{
public:
    // Throws std::runtime_error when the access key cannot be drawn.
    explicit DanfeLayout(NfeDocument nfe);

    const NfeDocument& document() const { return nfe_; }
    int pageCount() const { return static_cast<int>(firstItem_.size() + continuedInfo_.size()); }
    // The page, 0-based.
    PreparedPage page(int index) const;
    // Every page at once, for the preview.
    PreparedReport prepare() const;
    // The pages drawn one at a time, for writePdf and printPagesTo; the
    // layout must outlive the stream.
    PageStream pages() const;
    // "NF-e 000.000.001 série 1"
    QString title() const;

private:
    NfeDocument nfe_;
    std::shared_ptr<const BarcodeShape> keyBarcode_;
    std::vector<double> rowHeights_;
    std::vector<int> firstItem_; // index of the first item on each page of rows
    double firstPageRowsTop_ = 0;
    double otherPagesRowsTop_ = 0;
    // The additional data: what page 1 holds, then each page's part after
    // the pages of rows.
    QString firstInfo_;
    std::vector<QString> continuedInfo_;
    double continuedInfoTop_ = 0;

    void splitAdditionalInfo();
    int rowPages() const { return static_cast<int>(firstItem_.size()); }
};

} // namespace zk::report

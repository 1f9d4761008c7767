#pragma once
// The blocks of the DANFE, the printed page of an NF-e, each drawn from the
// top edge it is given and returning the edge below it. Page 1 carries every
// block; the pages after it repeat the identification and the products'
// header, and the rows of products go on under it; the additional data that
// do not fit page 1 go on under the identification on pages after those.
//
// Sizes are in millimetres on an A4 portrait sheet with 6 mm margins.
#include "report/danfe/danfecanvas.h"
#include "report/danfe/nfedocument.h"

#include <memory>

namespace zk::report::danfe {

constexpr double kPageWidthMm = 210;
constexpr double kPageHeightMm = 297;
constexpr double kMarginMm = 6;
constexpr double kContentWidthMm = kPageWidthMm - 2 * kMarginMm;
constexpr double kAdditionalDataHeightMm = 34;

struct PageInfo
{
    int number = 1;
    int count = 1;
};

double receiptStub(Canvas& c, const NfeDocument& nfe, double y);
double identification(Canvas& c, const NfeDocument& nfe,
                      const std::shared_ptr<const BarcodeShape>& keyBarcode, PageInfo page, double y);
double recipient(Canvas& c, const NfeDocument& nfe, double y);
// Nothing when the invoice carries no billing.
double billing(Canvas& c, const NfeDocument& nfe, double y);
double taxes(Canvas& c, const NfeDocument& nfe, double y);
double transport(Canvas& c, const NfeDocument& nfe, double y);
double productHeader(Canvas& c, double y);
// The height a product's row needs, its description wrapped.
double productRowHeight(const NfeItem& item);
double productRow(Canvas& c, const NfeItem& item, double height, double y);
// The column lines of the rows between top and bottom.
void productColumns(Canvas& c, double top, double bottom);
// The additional data (infCpl, then infAdFisco) as one text, after the
// contingency line of an invoice printed in contingency.
QString additionalInfo(const NfeDocument& nfe);
// Where that text goes in the box at the foot of page 1, and in the box of a
// page of its own whose block starts at top.
QRectF additionalDataTextRect();
QRectF continuedDataTextRect(double top);
// The box at the foot of page 1, with the part of the text it holds.
void additionalData(Canvas& c, const QString& text);
// The box that carries on the text, from top to the foot of the page.
void continuedData(Canvas& c, const QString& text, double top);
void testEnvironmentMark(Canvas& c);

} // namespace zk::report::danfe

/*
 * Plans the DANFE's pages once, in the constructor, and draws any page from that plan on request.
 * The constructor draws the fixed blocks on a scratch page to find where the rows start. It then
 * packs the row heights into page 1 and the pages after it, recording each page's first item in
 * firstItem_. splitAdditionalInfo breaks the additional data into the part page 1 holds and one
 * part per extra page. The pages of rows come first, then the pages of continued data, and
 * page(index) redraws everything from nfe_, so pages can be drawn in any order.
 */
#include "report/danfe/danfelayout.h"

#include "report/barcode.h"
#include "report/danfe/danfeblocks.h"
#include "report/danfe/danfetext.h"

namespace zk::report {
namespace {

using namespace danfe;

// Where the rows of products end on each kind of page.
constexpr double kFirstPageRowsBottom = kPageHeightMm - kMarginMm - kAdditionalDataHeightMm - 1;
// Pages after the first carry no additional-data box, so their rows run down to the bottom margin.
constexpr double kOtherPagesRowsBottom = kPageHeightMm - kMarginMm;

PreparedPage blankPage()
{
    PreparedPage page;
    page.sizeMm = QSizeF(kPageWidthMm, kPageHeightMm);
    return page;
}

} // namespace

DanfeLayout::DanfeLayout(NfeDocument nfe) : nfe_(std::move(nfe))
{
    // The key's barcode is built once and shared by the identification block of every page.
    keyBarcode_ = makeBarcode(zintSymbology(QStringLiteral("bcCode128C")), nfe_.chave, false, false);

    // The blocks above the rows have the same height on every page of their
    // kind: draw them once on a scratch page to learn where the rows start.
    PreparedPage scratch = blankPage();
    Canvas canvas(scratch);
    double y = receiptStub(canvas, nfe_, kMarginMm);
    y = identification(canvas, nfe_, keyBarcode_, {}, y);
    y = recipient(canvas, nfe_, y);
    y = billing(canvas, nfe_, y);
    y = taxes(canvas, nfe_, y);
    y = transport(canvas, nfe_, y);
    firstPageRowsTop_ = productHeader(canvas, y);
    // The identification drawn from the top margin ends where later pages start: their product
    // header, and the continued data on pages of their own.
    continuedInfoTop_ = identification(canvas, nfe_, keyBarcode_, {}, kMarginMm);
    otherPagesRowsTop_ = productHeader(canvas, continuedInfoTop_);

    rowHeights_.reserve(nfe_.itens.size());
    for (const auto& item : nfe_.itens)
        rowHeights_.push_back(productRowHeight(item));

    firstItem_.push_back(0);
    // Example: with 100 mm of room and rows of 40, 40 and 30 mm, the first two use 80 mm and 80 +
    // 30 > 100, so the third row opens page 2. With no items, firstItem_ stays {0} and the invoice
    // still has one page.
    double room = kFirstPageRowsBottom - firstPageRowsTop_;
    double used = 0;
    for (size_t i = 0; i < rowHeights_.size(); ++i) {
        // A page holds at least one row, so even the tallest row is placed.
        if (used > 0 && used + rowHeights_[i] > room) {
            firstItem_.push_back(static_cast<int>(i));
            room = kOtherPagesRowsBottom - otherPagesRowsTop_;
            used = 0;
        }
        used += rowHeights_[i];
    }
    // Runs last because it needs continuedInfoTop_.
    splitAdditionalInfo();
}

void DanfeLayout::splitAdditionalInfo()
{
    // Broken into lines as the boxes show them, so that what page 1 cannot
    // hold is carried on rather than cut at its frame.
    const QFont& font = Fonts::get().item;
    const QString info = additionalInfo(nfe_);
    const QRectF first = additionalDataTextRect();
    const std::vector<TextLine> lines = wrappedLines(info, font, first.width());
    const size_t firstLines = static_cast<size_t>(wholeLines(font, first.height()));
    firstInfo_ = joinedLines(info, lines, 0, firstLines);
    // Everything fits on page 1, so there are no pages of continued data.
    if (lines.size() <= firstLines)
        return;
    // The rest starts at the first line page 1 cannot show. It is wrapped again for the continued
    // box, whose width can differ.
    const QString rest = info.mid(lines[firstLines].start);
    const QRectF box = continuedDataTextRect(continuedInfoTop_);
    const std::vector<TextLine> restLines = wrappedLines(rest, font, box.width());
    const size_t perPage = static_cast<size_t>(wholeLines(font, box.height()));
    // The rest is cut into chunks of perPage lines, and the last chunk may be shorter; wholeLines
    // keeps perPage at 1 or more.
    for (size_t i = 0; i < restLines.size(); i += perPage)
        continuedInfo_.push_back(joinedLines(rest, restLines, i, i + perPage));
}

PreparedPage DanfeLayout::page(int index) const
{
    PreparedPage page = blankPage();
    // An index out of range gives a blank A4 page.
    if (index < 0 || index >= pageCount())
        return page;
    Canvas canvas(page);
    if (nfe_.semValorFiscal())
        testEnvironmentMark(canvas);
    // FOLHA numbers are 1-based, out of the total including continued-data pages.
    const PageInfo info{index + 1, pageCount()};
    double y = kMarginMm;
    // Indices from rowPages() on are continued-data pages; index - rowPages() picks their part of
    // the text.
    if (index >= rowPages()) {
        continuedData(canvas, continuedInfo_[static_cast<size_t>(index - rowPages())],
                      identification(canvas, nfe_, keyBarcode_, info, y));
        return page;
    }
    if (index == 0) {
        y = receiptStub(canvas, nfe_, y);
        y = identification(canvas, nfe_, keyBarcode_, info, y);
        y = recipient(canvas, nfe_, y);
        y = billing(canvas, nfe_, y);
        y = taxes(canvas, nfe_, y);
        y = transport(canvas, nfe_, y);
        y = productHeader(canvas, y);
    } else {
        y = productHeader(canvas, identification(canvas, nfe_, keyBarcode_, info, y));
    }
    const double top = y;
    // Items run up to the next page's first item, or to the last item on the last page of rows.
    const int end = index + 1 < rowPages() ? firstItem_[index + 1] : static_cast<int>(nfe_.itens.size());
    for (int i = firstItem_[index]; i < end; ++i)
        y = productRow(canvas, nfe_.itens[i], rowHeights_[i], y);
    // The column lines run to the foot of the rows' area, not just to the last row drawn.
    productColumns(canvas, top, index == 0 ? kFirstPageRowsBottom : kOtherPagesRowsBottom);
    if (index == 0)
        additionalData(canvas, firstInfo_);
    return page;
}

PreparedReport DanfeLayout::prepare() const
{
    PreparedReport report;
    report.title = title();
    report.pages.reserve(pageCount());
    for (int i = 0; i < pageCount(); ++i)
        report.pages.push_back(page(i));
    return report;
}

PageStream DanfeLayout::pages() const
{
    auto buffer = std::make_shared<PreparedPage>();
    // Each call overwrites the one shared buffer, so a returned page stays valid only until the
    // next call. The lambda holds this, so the layout must outlive the stream.
    return {pageCount(),
            [this, buffer](int i) -> const PreparedPage& {
                *buffer = page(i);
                return *buffer;
            },
            title()};
}

QString DanfeLayout::title() const
{
    return QStringLiteral("NF-e %1 série %2").arg(danfe::invoiceNumber(nfe_.numero), nfe_.serie);
}

} // namespace zk::report

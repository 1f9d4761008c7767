#pragma once
// Pieces of turning one template object into drawing primitives: text flags
// and measurement, frames and fills, the HTML subset of text objects, and
// barcodes (with a visible stand-in when a code cannot be drawn).
#include "report/diagnostics.h"
#include "report/prepared.h"
#include "report/reportmodel.h"

#include <QFont>
#include <QString>
#include <vector>

namespace zk::report {

// Qt alignment and wrap flags of a text object.
int textFlags(const ReportObject& o);

// The object's fill and the sides of its frame, in drawing order.
void addFrameAndFill(const ReportObject& o, const QRectF& rect, std::vector<Primitive>& out);

// Height a text needs inside a width, and the width of its longest line, in mm.
double textHeightMm(const QFont& font, const QString& text, double widthMm, int flags);
double textWidthMm(const QFont& font, const QString& text);

// Keeps only simple emphasis tags (b, i, u, s, sub, sup, br); anything else
// shows as text, so no tag can load a resource.
QString htmlLite(const QString& text);

// The barcode of value in the object's rectangle; when the value does not fit
// the symbology (or the type is unknown) an outlined box with the text, noted.
void addBarcode(const ReportObject& o, const QString& value, const QFont& font, std::vector<Primitive>& out,
                Diagnostics& diagnostics);

} // namespace zk::report

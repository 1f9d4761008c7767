#pragma once
// Barcodes through libzint: the symbol as vector rectangles, hexagons-free
// (all supported symbologies are bars or squares) plus its human-readable
// text, in the symbol's own units; the painter scales them to the object.
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

namespace zk::report {

struct BarcodeShape
{
    struct Text
    {
        double x = 0;    // anchor, symbol units
        double y = 0;    // baseline, symbol units
        double size = 0; // font size zint suggests, symbol units
        int halign = 0;  // 0 centre, 1 left, 2 right
        QString text;
    };
    double width = 0;
    double height = 0;
    std::vector<QRectF> bars;
    std::vector<Text> texts;
    bool twoDimensional = false;
};

// Maps the template's bar type name to a zint symbology; 0 when unsupported.
int zintSymbology(const QString& barType);

// Encodes data. Throws std::runtime_error with zint's message when the data
// does not fit the symbology (wrong length, wrong check digit...).
std::shared_ptr<const BarcodeShape> makeBarcode(int symbology, const QString& data, bool showText,
                                                bool calcCheckSum);

} // namespace zk::report

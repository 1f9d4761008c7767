/*
 * Turns a template's bar type name and data into a vector barcode shape through libzint.
 * zintSymbology normalises the name to a zint symbology number. makeBarcode then checks the data,
 * picks the check-digit variant for EAN/UPC codes, encodes it, renders zint's vector form and
 * copies the dark rectangles and human-readable strings into a BarcodeShape. Every failure, from
 * an unsupported type to zint rejecting the data, surfaces as std::runtime_error, and the zint
 * symbol is released on each path by its unique_ptr deleter.
 */
#include "report/barcode.h"

#include <QHash>
#include <stdexcept>
#include <zint.h>

namespace zk::report {
namespace {

// Lets unique_ptr free the zint symbol on every throw that follows its creation, as well as on
// return.
struct SymbolDeleter
{
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

// Two-dimensional symbols skip the added quiet zones and are flagged as such in the resulting
// shape.
bool isTwoDimensional(int symbology)
{
    return symbology == BARCODE_QRCODE || symbology == BARCODE_DATAMATRIX || symbology == BARCODE_PDF417;
}

// Covers both the plain and the check-digit variants, so a check-digit variant passed in directly
// still counts as EAN/UPC for the chop in makeBarcode.
bool isEanUpc(int symbology)
{
    return symbology == BARCODE_EANX || symbology == BARCODE_UPCA || symbology == BARCODE_UPCE ||
           symbology == BARCODE_EANX_CHK || symbology == BARCODE_UPCA_CHK || symbology == BARCODE_UPCE_CHK;
}

} // namespace

// Several template names share one symbology: EAN-13 and EAN-8 both map to BARCODE_EANX, and the
// data length then decides the variant in makeBarcode. Names are matched after trimming and
// lower-casing, so " BCCodeQR " finds the QR entry.
int zintSymbology(const QString& barType)
{
    static const QHash<QString, int> map = {
        {QStringLiteral("bccodeean13"), BARCODE_EANX},
        {QStringLiteral("bccodeean8"), BARCODE_EANX},
        {QStringLiteral("bccodeupc_a"), BARCODE_UPCA},
        {QStringLiteral("bccodeupc_e0"), BARCODE_UPCE},
        {QStringLiteral("bccodeupc_e1"), BARCODE_UPCE},
        {QStringLiteral("bccode128"), BARCODE_CODE128},
        {QStringLiteral("bccode128a"), BARCODE_CODE128},
        {QStringLiteral("bccode128b"), BARCODE_CODE128},
        {QStringLiteral("bccode128c"), BARCODE_CODE128},
        {QStringLiteral("bccodeean128"), BARCODE_GS1_128},
        {QStringLiteral("bccodeean128a"), BARCODE_GS1_128},
        {QStringLiteral("bccodeean128b"), BARCODE_GS1_128},
        {QStringLiteral("bccodeean128c"), BARCODE_GS1_128},
        {QStringLiteral("bccode39"), BARCODE_CODE39},
        {QStringLiteral("bccode39extended"), BARCODE_EXCODE39},
        {QStringLiteral("bccode2_5interleaved"), BARCODE_C25INTER},
        {QStringLiteral("bccode2_5industrial"), BARCODE_C25IND},
        {QStringLiteral("bccode2_5matrix"), BARCODE_C25STANDARD},
        {QStringLiteral("bccode93"), BARCODE_CODE93},
        {QStringLiteral("bccodecodabar"), BARCODE_CODABAR},
        {QStringLiteral("bccodeqr"), BARCODE_QRCODE},
        {QStringLiteral("bccodedatamatrix"), BARCODE_DATAMATRIX},
        {QStringLiteral("bccodepdf417"), BARCODE_PDF417},
    };
    // Unknown names yield 0, which makeBarcode rejects as unsupported.
    return map.value(barType.trimmed().toLower(), 0);
}

std::shared_ptr<const BarcodeShape> makeBarcode(int symbology, const QString& data, bool showText,
                                                bool calcCheckSum)
{
    // Both checks run before zint is touched, so an unmapped type and blank data each fail with a
    // message of their own.
    if (symbology == 0)
        throw std::runtime_error("tipo de código de barras não suportado");
    // Trimmed first so the length tests count only the code itself. Example: with calcCheckSum, a
    // 13-digit EAN is chopped to 12, stays BARCODE_EANX and zint appends its own digit; without
    // it, the 13 digits switch to BARCODE_EANX_CHK and zint rejects a wrong last digit.
    QString input = data.trimmed();
    if (input.isEmpty())
        throw std::runtime_error("código de barras vazio");
    // With the check digit asked to be computed, a full-length EAN/UPC code
    // drops its own last digit and zint computes it.
    if (calcCheckSum && isEanUpc(symbology) &&
        (input.size() == 13 || input.size() == 8 || (symbology == BARCODE_UPCA && input.size() == 12)))
        input.chop(1);
    // Full-length EAN and UPC codes carry their check digit: zint verifies it
    // (and keeps an 8-digit code an EAN-8 rather than padding it to EAN-13).
    if (symbology == BARCODE_EANX && (input.size() == 13 || input.size() == 8))
        symbology = BARCODE_EANX_CHK;
    else if (symbology == BARCODE_UPCA && input.size() == 12)
        symbology = BARCODE_UPCA_CHK;
    else if (symbology == BARCODE_UPCE && input.size() == 8)
        symbology = BARCODE_UPCE_CHK;
    const QByteArray bytes = input.toUtf8();
    // The cap counts UTF-8 bytes, not characters, and is checked before any zint allocation.
    if (bytes.size() > 4000)
        throw std::runtime_error("dados grandes demais para um código de barras");

    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        throw std::runtime_error("sem memória para o código de barras");
    symbol->symbology = symbology;
    symbol->show_hrt = showText ? 1 : 0;
    // UNICODE_MODE makes zint read the bytes as UTF-8 text.
    symbol->input_mode = UNICODE_MODE;
    if (!isTwoDimensional(symbology))
        symbol->output_options |= BARCODE_QUIET_ZONES;
    if (symbology == BARCODE_QRCODE)
        symbol->option_1 = 2; // error correction level M
    int rc = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                             static_cast<int>(bytes.size()));
    // Return codes below ZINT_ERROR are warnings and are let through; an error carries zint's own
    // message in errtxt.
    if (rc >= ZINT_ERROR)
        throw std::runtime_error(std::string("código de barras inválido: ") + symbol->errtxt);
    // The second argument 0 asks for no rotation; the vector's width and height are in zint's
    // symbol units, not millimetres.
    rc = ZBarcode_Buffer_Vector(symbol.get(), 0);
    if (rc >= ZINT_ERROR || !symbol->vector)
        throw std::runtime_error(std::string("código de barras inválido: ") + symbol->errtxt);

    auto shape = std::make_shared<BarcodeShape>();
    shape->width = symbol->vector->width;
    shape->height = symbol->vector->height;
    shape->twoDimensional = isTwoDimensional(symbology);
    // Only rectangles are read, and only those in the default foreground or black colour, so the
    // shape holds just the dark modules.
    for (auto* r = symbol->vector->rectangles; r; r = r->next) {
        if (r->colour == -1 || r->colour == 7) // foreground or black
            shape->bars.emplace_back(r->x, r->y, r->width, r->height);
    }
    // Strings are copied using their stored length rather than relying on a terminator.
    for (auto* s = symbol->vector->strings; s; s = s->next) {
        BarcodeShape::Text t;
        t.x = s->x;
        t.y = s->y;
        t.size = s->fsize;
        t.halign = s->halign;
        t.text = QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length);
        shape->texts.push_back(std::move(t));
    }
    return shape;
}

} // namespace zk::report

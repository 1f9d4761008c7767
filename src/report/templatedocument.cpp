/*
 * Loads a report template, possibly compressed, into a pugixml document, builds a ReportTemplate
 * model from it, and writes the document back with the same compression. fromBytes inflates and
 * parses; reload checks the root and runs Reader, which walks pages, bands and objects into the
 * model and adds a note to Diagnostics for each thing it skips. Bytes before and after the root
 * element are kept as read and put around the reprinted root on save, with any encoding
 * declaration turned to UTF-8.
 */
#include "report/templatedocument.h"

#include "report/units.h"
#include "report/xmlwalk.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <cmath>
#include <sstream>

namespace zk::report {
namespace {

// Whitespace inside attribute values is kept as written: memo texts carry
// their line breaks as character references.
constexpr unsigned kParseOptions = (pugi::parse_default | pugi::parse_declaration | pugi::parse_comments |
                                    pugi::parse_ws_pcdata | pugi::parse_doctype) &
                                   ~pugi::parse_wconv_attribute;

// A missing attribute gives the fallback; one that is present but empty gives an empty string.
QString attr(const pugi::xml_node& n, const char* name, const QString& fallback = {})
{
    const auto a = n.attribute(name);
    return a ? QString::fromUtf8(a.value()) : fallback;
}

// Parsing trims and uses the C locale, so "12.5" reads as 12.5 while "12,5", plain text, infinity
// or NaN give the fallback.
double attrNum(const pugi::xml_node& n, const char* name, double fallback = 0)
{
    const auto a = n.attribute(name);
    if (!a)
        return fallback;
    bool ok = false;
    const double v = QString::fromUtf8(a.value()).trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : fallback;
}

// An integer attribute clamped to [lo, hi] before conversion, so no written
// number can overflow the conversion.
int attrInt(const pugi::xml_node& n, const char* name, int fallback, int lo, int hi)
{
    // Non-finite values are turned away before the cast; after clamping the value is truncated
    // toward zero, so 12.7 gives 12 and 1e12 with hi 999 gives 999.
    const double v = attrNum(n, name, fallback);
    if (!std::isfinite(v))
        return fallback;
    return static_cast<int>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
}

bool attrBool(const pugi::xml_node& n, const char* name, bool fallback)
{
    const auto a = n.attribute(name);
    if (!a)
        return fallback;
    // Case is ignored for the words only: "TRUE" and "1" are true, "False" and "0" false, and
    // anything else, such as "yes", keeps the fallback.
    const QString v = QString::fromUtf8(a.value()).trimmed();
    if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1"))
        return true;
    if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || v == QLatin1String("0"))
        return false;
    return fallback;
}

// Colours are stored as the platform's 0x00BBGGRR integers; "none" and the
// system palette entries (negative numbers) give an invalid colour.
QColor tcolor(const pugi::xml_node& n, const char* name, QColor fallback)
{
    const auto a = n.attribute(name);
    if (!a)
        return fallback;
    const QString text = QString::fromUtf8(a.value()).trimmed();
    bool ok = false;
    // A leading $ marks hexadecimal; otherwise the text is read as decimal.
    qlonglong v = text.startsWith(QLatin1Char('$')) ? text.mid(1).toLongLong(&ok, 16) : text.toLongLong(&ok);
    if (!ok) {
        // Colour constants by name, as some writers store them.
        static const QHash<QString, qlonglong> named = {
            {QStringLiteral("clblack"), 0x000000},  {QStringLiteral("clwhite"), 0xFFFFFF},
            {QStringLiteral("clred"), 0x0000FF},    {QStringLiteral("clgreen"), 0x008000},
            {QStringLiteral("clblue"), 0xFF0000},   {QStringLiteral("clgray"), 0x808080},
            {QStringLiteral("clsilver"), 0xC0C0C0}, {QStringLiteral("clyellow"), 0x00FFFF},
            {QStringLiteral("clmaroon"), 0x000080}, {QStringLiteral("clnavy"), 0x800000},
            {QStringLiteral("clnone"), -1},         {QStringLiteral("cldefault"), -1}};
        // Names are matched lowercased, so "clRed" and "CLRED" both hit; an unknown name gives the
        // fallback, not an invalid colour.
        const auto it = named.constFind(text.toLower());
        if (it == named.cend())
            return fallback;
        v = *it;
    }
    // Negative and out-of-range values give a default-constructed, invalid QColor, which readFont
    // and readObject turn into black for text and frames.
    if (v < 0 || v == 0x1FFFFFFF || v > 0xFFFFFF)
        return {};
    // The low byte is red and the third byte blue: "$0000FF" gives red and "$FF0000" blue.
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
}

// Frame sides as a number (1 left, 2 right, 4 top, 8 bottom) or as a set of
// names such as "ftLeft, ftRight".
int frameSides(const QString& value)
{
    bool ok = false;
    // A number keeps only its low four bits, so 31 gives 15; text matches the names anywhere,
    // ignoring case, and an empty value gives 0.
    const int n = value.trimmed().toInt(&ok);
    if (ok)
        return n & 15;
    int sides = 0;
    const QString v = value.toLower();
    if (v.contains(QLatin1String("ftleft")))
        sides |= TemplateFrame::Left;
    if (v.contains(QLatin1String("ftright")))
        sides |= TemplateFrame::Right;
    if (v.contains(QLatin1String("fttop")))
        sides |= TemplateFrame::Top;
    if (v.contains(QLatin1String("ftbottom")))
        sides |= TemplateFrame::Bottom;
    return sides;
}

const QHash<QString, Band::Kind>& bandKinds()
{
    // Built once; the fourth to sixth data band classes share the SubdetailData kind, and only
    // dataLevel tells them apart.
    static const QHash<QString, Band::Kind> kinds = {
        {QStringLiteral("TfrxReportTitle"), Band::Kind::ReportTitle},
        {QStringLiteral("TfrxReportSummary"), Band::Kind::ReportSummary},
        {QStringLiteral("TfrxPageHeader"), Band::Kind::PageHeader},
        {QStringLiteral("TfrxPageFooter"), Band::Kind::PageFooter},
        {QStringLiteral("TfrxMasterData"), Band::Kind::MasterData},
        {QStringLiteral("TfrxDetailData"), Band::Kind::DetailData},
        {QStringLiteral("TfrxSubdetailData"), Band::Kind::SubdetailData},
        {QStringLiteral("TfrxDataBand4"), Band::Kind::SubdetailData},
        {QStringLiteral("TfrxDataBand5"), Band::Kind::SubdetailData},
        {QStringLiteral("TfrxDataBand6"), Band::Kind::SubdetailData},
        {QStringLiteral("TfrxHeader"), Band::Kind::Header},
        {QStringLiteral("TfrxFooter"), Band::Kind::Footer},
        {QStringLiteral("TfrxGroupHeader"), Band::Kind::GroupHeader},
        {QStringLiteral("TfrxGroupFooter"), Band::Kind::GroupFooter},
        {QStringLiteral("TfrxChild"), Band::Kind::Child},
        {QStringLiteral("TfrxColumnHeader"), Band::Kind::ColumnHeader},
        {QStringLiteral("TfrxColumnFooter"), Band::Kind::ColumnFooter},
    };
    return kinds;
}

// The nesting level of a data band's class; 0 for other bands.
int dataLevel(const QString& bandClass)
{
    static const QHash<QString, int> levels = {
        {QStringLiteral("TfrxMasterData"), 1},    {QStringLiteral("TfrxDetailData"), 2},
        {QStringLiteral("TfrxSubdetailData"), 3}, {QStringLiteral("TfrxDataBand4"), 4},
        {QStringLiteral("TfrxDataBand5"), 5},     {QStringLiteral("TfrxDataBand6"), 6},
    };
    // Non-data bands and unknown classes get 0.
    return levels.value(bandClass, 0);
}

const QHash<QString, ReportObject::Kind>& objectKinds()
{
    static const QHash<QString, ReportObject::Kind> kinds = {
        {QStringLiteral("TfrxMemoView"), ReportObject::Kind::Text},
        {QStringLiteral("TfrxSysMemoView"), ReportObject::Kind::Text},
        {QStringLiteral("TfrxDMPMemoView"), ReportObject::Kind::Text},
        {QStringLiteral("TfrxBarCodeView"), ReportObject::Kind::Barcode},
        {QStringLiteral("TfrxBarcode2DView"), ReportObject::Kind::Barcode},
        {QStringLiteral("TfrxPictureView"), ReportObject::Kind::Picture},
        {QStringLiteral("TfrxLineView"), ReportObject::Kind::Line},
        {QStringLiteral("TfrxDMPLineView"), ReportObject::Kind::Line},
        {QStringLiteral("TfrxShapeView"), ReportObject::Kind::Shape},
    };
    return kinds;
}

// Standard paper codes the service's templates use, in mm (portrait).
bool paperDimensions(int code, double& w, double& h)
{
    // A code not listed returns false and leaves w and h untouched, so readPage keeps the sizes it
    // read from the attributes.
    switch (code) {
    case 1:
        w = 215.9;
        h = 279.4;
        return true; // Letter
    case 5:
        w = 215.9;
        h = 355.6;
        return true; // Legal
    case 8:
        w = 297;
        h = 420;
        return true; // A3
    case 9:
        w = 210;
        h = 297;
        return true; // A4
    case 11:
        w = 148;
        h = 210;
        return true; // A5
    case 13:
        w = 182;
        h = 257;
        return true; // B5
    default:
        return false;
    }
}

// Templates nest a few levels (report, page, band, object, property); a tree
// far deeper is refused before anything walks it.
void checkDepth(const pugi::xml_node& root)
{
    // The first element deeper than kMaxElementDepth throws TemplateError naming the limit.
    forEachElement(root, [](const pugi::xml_node&, int depth) {
        if (depth > TemplateDocument::kMaxElementDepth)
            throw TemplateError(QStringLiteral("O modelo tem elementos aninhados demais (mais de %1 níveis).")
                                    .arg(TemplateDocument::kMaxElementDepth)
                                    .toStdString());
    });
}

// Fills one ReportTemplate from a parsed root and reports what it drops to Diagnostics; it only
// reads and changes nothing in the XML.
class Reader
{
public:
    Reader(ReportTemplate& model, Diagnostics& diagnostics) : model_(model), diag_(diagnostics) {}

    void read(const pugi::xml_node& root)
    {
        // The scan runs over the whole tree before any page is read, so its notes come first.
        scanUnsafe(root);
        // Copies are kept between 1 and 999; a missing or unreadable value gives 1.
        model_.copies = attrInt(root, "PrintOptions.Copies", 1, 1, 999);
        model_.printIfEmpty = attrBool(root, "EngineOptions.PrintIfEmpty", true);
        model_.title = attr(root, "ReportOptions.Name");
        // simplified joins whitespace runs and the remove drops the remaining spaces, so "begin",
        // a blank line and "end." compare as "beginend." and count as an empty script.
        const QString script = attr(root, "ScriptText.Text").simplified().remove(QLatin1Char(' '));
        if (!script.isEmpty() && script.compare(QLatin1String("beginend."), Qt::CaseInsensitive) != 0)
            diag_.note(QStringLiteral("Script do modelo ignorado (scripts não são executados)."));
        for (const auto& child : root.children()) {
            const QString name = QString::fromUtf8(child.name());
            if (child.type() != pugi::node_element)
                continue;
            if (name == QLatin1String("TfrxReportPage"))
                readPage(child);
            else if (name == QLatin1String("Variables"))
                readVariables(child);
            else if (name == QLatin1String("TfrxDialogPage"))
                diag_.note(QStringLiteral("Página de diálogo ignorada."));
            else if (name == QLatin1String("TfrxDataPage")) {
                // A data page holding any child node is noted; an empty one passes silently.
                if (child.first_child())
                    diag_.note(QStringLiteral("Componentes de dados do modelo ignorados."));
            } else if (name != QLatin1String("Datasets") && name != QLatin1String("Style") &&
                       name != QLatin1String("Styles") && !name.contains(QLatin1Char('.'))) {
                // Any other element gets a note with its name; Datasets, Style, Styles and dotted
                // property elements are skipped silently.
                diag_.note(QStringLiteral("Elemento não suportado ignorado: %1").arg(name));
            }
        }
    }

private:
    // Scripts, events and links are never run or followed; say so once.
    void scanUnsafe(const pugi::xml_node& root)
    {
        // Only notes are written; the attributes stay in the document. Empty values are ignored.
        forEachElement(root, [this](const pugi::xml_node& node, int) {
            for (const auto& a : node.attributes()) {
                const QString name = QString::fromUtf8(a.name());
                const QString value = QString::fromUtf8(a.value()).trimmed();
                if (value.isEmpty())
                    continue;
                // An event is "On" followed by an upper-case letter: "OnBeforePrint" matches,
                // "Online" does not.
                if (name.size() > 2 && name.startsWith(QLatin1String("On")) && name[2].isUpper())
                    diag_.note(QStringLiteral("Evento ignorado: %1").arg(name));
                else if (name == QLatin1String("FileLink") || name == QLatin1String("URL") ||
                         name.startsWith(QLatin1String("Hyperlink.")) ||
                         name == QLatin1String("Picture.URL") || name == QLatin1String("ImageURL"))
                    diag_.note(
                        QStringLiteral("Link ignorado (arquivos e endereços não são lidos): %1").arg(name));
            }
        });
    }

    void readVariables(const pugi::xml_node& node)
    {
        // Every item is kept in file order, duplicates included.
        for (const auto& item : node.children("item")) {
            const QString name = attr(item, "Name");
            // Category captions start with a blank and hold no value.
            if (name.isEmpty() || name.startsWith(QLatin1Char(' ')))
                continue;
            model_.variables.emplace_back(name, attr(item, "Value"));
        }
    }

    void readPage(const pugi::xml_node& node)
    {
        ReportPage page;
        page.node = node;
        page.name = attr(node, "Name");
        // 256 is the value when PaperSize is absent; paperDimensions does not know it, so the size
        // then comes from PaperWidth and PaperHeight or their 210 x 297 defaults.
        page.paperSize = attrInt(node, "PaperSize", 256, 0, 100000);
        page.landscape = attr(node, "Orientation") == QLatin1String("poLandscape");
        double w = attrNum(node, "PaperWidth", 210);
        double h = attrNum(node, "PaperHeight", 297);
        double pw = 0;
        double ph = 0;
        // An explicit PaperWidth wins over the code's standard size.
        if (!node.attribute("PaperWidth") && paperDimensions(page.paperSize, pw, ph)) {
            w = pw;
            h = ph;
        }
        // Standard sizes are portrait, so a landscape page swaps them: PaperSize 9 without
        // PaperWidth becomes 297 x 210.
        if (page.landscape && w < h)
            std::swap(w, h);
        // Page sizes and margins are read as mm directly, while band and object positions go
        // through pxToMm.
        page.paperWidthMm = std::clamp(w, 5.0, 5000.0);
        page.paperHeightMm = std::clamp(h, 5.0, 5000.0);
        // Each margin is clamped to half the paper side it lies on: a left margin of 150 on 210 mm
        // paper becomes 105.
        page.leftMarginMm = std::clamp(attrNum(node, "LeftMargin", 10), 0.0, page.paperWidthMm / 2);
        page.rightMarginMm = std::clamp(attrNum(node, "RightMargin", 10), 0.0, page.paperWidthMm / 2);
        page.topMarginMm = std::clamp(attrNum(node, "TopMargin", 10), 0.0, page.paperHeightMm / 2);
        page.bottomMarginMm = std::clamp(attrNum(node, "BottomMargin", 10), 0.0, page.paperHeightMm / 2);
        page.columns = attrInt(node, "Columns", 1, 1, 50);
        page.columnWidthMm = std::max(0.0, attrNum(node, "ColumnWidth", 0));
        page.endlessHeight = attrBool(node, "EndlessHeight", false);
        page.titleBeforeHeader = attrBool(node, "TitleBeforeHeader", true);
        page.visible = attrBool(node, "Visible", true);
        if (attrBool(node, "EndlessWidth", false))
            diag_.note(QStringLiteral("Largura infinita de página ignorada."));
        // The attribute's presence alone triggers the note, even with an empty value.
        if (node.attribute("DataSet") || node.attribute("DataSetName"))
            diag_.note(QStringLiteral("Página ligada a conjunto de dados ignorada (a página sai uma vez)."));

        for (const auto& child : node.children()) {
            if (child.type() != pugi::node_element)
                continue;
            const QString cls = QString::fromUtf8(child.name());
            const auto kind = bandKinds().constFind(cls);
            if (kind != bandKinds().cend()) {
                page.bands.push_back(readBand(child, *kind));
            } else if (cls == QLatin1String("TfrxOverlay")) {
                diag_.note(QStringLiteral("Banda de sobreposição ignorada."));
            } else if (!cls.contains(QLatin1Char('.'))) {
                diag_.note(QStringLiteral("Objeto fora de banda ignorado: %1").arg(cls));
            }
        }
        // Bands are ordered by their top; stable_sort keeps file order for equal tops.
        std::stable_sort(page.bands.begin(), page.bands.end(),
                         [](const Band& a, const Band& b) { return a.topMm < b.topMm; });
        model_.pages.push_back(std::move(page));
    }

    Band readBand(const pugi::xml_node& node, Band::Kind kind)
    {
        Band band;
        band.kind = kind;
        band.node = node;
        band.className = QString::fromUtf8(node.name());
        band.name = attr(node, "Name");
        // The band's top is not clamped; its height is limited to 0 to 5000 mm after conversion.
        band.topMm = pxToMm(attrNum(node, "Top", 0));
        band.heightMm = std::clamp(pxToMm(attrNum(node, "Height", 0)), 0.0, 5000.0);
        band.stretched = attrBool(node, "Stretched", false);
        band.startNewPage = attrBool(node, "StartNewPage", false);
        band.visible = attrBool(node, "Visible", true);
        band.childName = attr(node, "Child");
        band.columns = attrInt(node, "Columns", 1, 1, 50);
        band.columnWidthMm = std::max(0.0, pxToMm(attrNum(node, "ColumnWidth", 0)));
        band.columnGapMm = std::max(0.0, pxToMm(attrNum(node, "ColumnGap", 0)));
        // DataSetName is preferred, DataSet is the fallback, and the result is empty when neither
        // exists.
        band.dataSet = attr(node, "DataSetName", attr(node, "DataSet"));
        // dataLevel keeps the class's level, 1 to 6, which kind alone loses for levels 4 to 6.
        band.dataLevel = dataLevel(band.className);
        band.rowCount = attrInt(node, "RowCount", 0, 0, 100000000);
        band.condition = attr(node, "Condition");
        band.printOnFirstPage = attrBool(node, "PrintOnFirstPage", true);
        band.printOnLastPage = attrBool(node, "PrintOnLastPage", true);
        if (attrBool(node, "KeepTogether", false) || attrBool(node, "KeepChild", false))
            diag_.note(QStringLiteral("\"Manter junto\" ignorado."));
        // Objects are read with a zero offset, so their geometry is relative to the band.
        readObjects(node, band.objects, QPointF(0, 0));
        return band;
    }

    void readObjects(const pugi::xml_node& parent, std::vector<ReportObject>& out, QPointF offset)
    {
        for (const auto& child : parent.children()) {
            if (child.type() != pugi::node_element)
                continue;
            const QString cls = QString::fromUtf8(child.name());
            if (cls.contains(QLatin1Char('.')))
                continue; // a property written as an element
            const auto kind = objectKinds().constFind(cls);
            if (kind != objectKinds().cend()) {
                out.push_back(readObject(child, *kind, cls, offset));
                continue;
            }
            // Each unsupported object gets its own note; the Chart and Cross tests are
            // case-sensitive substring checks.
            if (cls == QLatin1String("TfrxSubreport"))
                diag_.note(QStringLiteral("Sub-relatório ignorado."));
            else if (cls == QLatin1String("TfrxRichView"))
                diag_.note(QStringLiteral("Texto formatado (RTF) ignorado."));
            else if (cls.contains(QLatin1String("Chart")))
                diag_.note(QStringLiteral("Gráfico ignorado."));
            else if (cls.contains(QLatin1String("Cross")))
                diag_.note(QStringLiteral("Tabela cruzada ignorada."));
            else
                diag_.note(QStringLiteral("Objeto não suportado ignorado: %1").arg(cls));
        }
    }

    void readFont(const pugi::xml_node& n, TemplateFont& font)
    {
        font.family = attr(n, "Font.Name", font.family);
        // Font.Height wins over Font.Size and is taken as pixels by absolute value, so -13 gives
        // 13; Font.Size is in points, 10 giving 10 * 96 / 72 = 13.33 px. With neither attribute,
        // the incoming pixelSize is kept.
        if (n.attribute("Font.Height")) {
            const double height = attrNum(n, "Font.Height", -13);
            font.pixelSize = std::abs(height);
        } else if (n.attribute("Font.Size")) {
            font.pixelSize = attrNum(n, "Font.Size", 10) * 96.0 / 72.0;
        }
        // The clamp applies whether or not either attribute was present.
        font.pixelSize = std::clamp(font.pixelSize, 1.0, 2000.0);
        // Style bits: 1 bold, 2 italic, 4 underline, 8 strike-out; a value above 15 clamps to 15,
        // setting all four.
        const int style = attrInt(n, "Font.Style", 0, 0, 15);
        font.bold = style & 1;
        font.italic = style & 2;
        font.underline = style & 4;
        font.strikeOut = style & 8;
        const QColor c = tcolor(n, "Font.Color", Qt::black);
        // An invalid colour, such as clNone, falls back to black.
        font.color = c.isValid() ? c : QColor(Qt::black);
    }

    ReportObject readObject(const pugi::xml_node& n, ReportObject::Kind kind, const QString& cls,
                            QPointF offset)
    {
        ReportObject o;
        o.kind = kind;
        o.className = cls;
        o.node = n;
        o.name = attr(n, "Name");
        const double left = pxToMm(attrNum(n, "Left", 0)) + offset.x();
        const double top = pxToMm(attrNum(n, "Top", 0)) + offset.y();
        // Width and height may be negative and are only bounded to ±5000 mm; left and top are not
        // clamped.
        const double width = std::clamp(pxToMm(attrNum(n, "Width", 0)), -5000.0, 5000.0);
        const double height = std::clamp(pxToMm(attrNum(n, "Height", 0)), -5000.0, 5000.0);
        o.geometry = QRectF(left, top, width, height);
        o.visible = attrBool(n, "Visible", true);
        o.frame.sides = frameSides(attr(n, "Frame.Typ"));
        o.frame.widthMm = std::clamp(pxToMm(attrNum(n, "Frame.Width", 1)), 0.0, 50.0);
        const QColor frameColor = tcolor(n, "Frame.Color", Qt::black);
        o.frame.color = frameColor.isValid() ? frameColor : QColor(Qt::black);
        // Fill.BackColor is tried first, then Color; with neither, the fill is an invalid QColor.
        o.fill = tcolor(n, "Fill.BackColor", tcolor(n, "Color", QColor()));
        // Rotation is clamped to ±3600 and folded into 0 to 359: -90 gives (-90 + 360) % 360 =
        // 270, and 450 gives 90.
        o.rotation = ((attrInt(n, "Rotation", 0, -3600, 3600) % 360) + 360) % 360;
        readFont(n, o.font);
        // Printable False hides the object even when Visible is True.
        if (attrBool(n, "Printable", true) == false)
            o.visible = false;
        if (n.attribute("Highlight.Condition") || n.child("TfrxHighlight"))
            diag_.note(QStringLiteral("Destaque condicional ignorado."));

        switch (kind) {
        case ReportObject::Kind::Text:
            readText(n, o);
            break;
        case ReportObject::Kind::Barcode:
            readBarcode(n, o);
            break;
        case ReportObject::Kind::Picture:
            readPicture(n, o);
            break;
        case ReportObject::Kind::Line:
            o.diagonal = attrBool(n, "Diagonal", false);
            break;
        case ReportObject::Kind::Shape:
            o.shape = attr(n, "Shape", QStringLiteral("skRectangle"));
            // Curve is scaled by 4 before conversion: the default 2 becomes 8 px.
            o.curveMm = pxToMm(attrNum(n, "Curve", 2) * 4);
            break;
        }
        return o;
    }

    static QString memoText(const pugi::xml_node& n)
    {
        // The first name present wins, even when its value is empty; the child elements are tried
        // only when no attribute exists.
        for (const char* name : {"Text", "Memo.UTF8W", "Memo.UTF8", "Memo.Text", "Lines.Text"}) {
            if (n.attribute(name))
                return QString::fromUtf8(n.attribute(name).value());
        }
        for (const char* name : {"Memo.UTF8W", "Memo.UTF8", "Memo"}) {
            const auto child = n.child(name);
            if (child)
                return QString::fromUtf8(child.child_value());
        }
        return {};
    }

    void readText(const pugi::xml_node& n, ReportObject& o)
    {
        o.text = memoText(n);
        // Stored CRLF pairs become single line feeds, so the text holds one kind of break.
        o.text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        o.dataSet = attr(n, "DataSetName", attr(n, "DataSet"));
        o.dataField = attr(n, "DataField");
        const QString h = attr(n, "HAlign", QStringLiteral("haLeft"));
        const QString v = attr(n, "VAlign", QStringLiteral("vaTop"));
        Qt::Alignment a;
        if (h == QLatin1String("haRight"))
            a |= Qt::AlignRight;
        else if (h == QLatin1String("haCenter"))
            a |= Qt::AlignHCenter;
        else
            a |= Qt::AlignLeft;
        // haBlock sets justify and falls into the left-aligned branch above, so justified text
        // still carries AlignLeft.
        o.justify = h == QLatin1String("haBlock");
        if (v == QLatin1String("vaBottom"))
            a |= Qt::AlignBottom;
        else if (v == QLatin1String("vaCenter"))
            a |= Qt::AlignVCenter;
        else
            a |= Qt::AlignTop;
        o.alignment = a;
        // Word wrap is on unless WordWrap says False.
        o.wordWrap = attrBool(n, "WordWrap", true);
        o.autoWidth = attrBool(n, "AutoWidth", false);
        const QString stretch = attr(n, "StretchMode");
        o.stretch = stretch == QLatin1String("smActualHeight") ? StretchMode::ActualHeight
                    : stretch == QLatin1String("smMaxHeight")  ? StretchMode::MaxHeight
                                                               : StretchMode::None;
        o.allowExpressions = attrBool(n, "AllowExpressions", true);
        o.allowHtml = attrBool(n, "AllowHTMLTags", false);
        o.hideZeros = attrBool(n, "HideZeros", false);
        // The value is split at a comma into opening and closing delimiters, by default "[" and
        // "]"; a value without exactly one comma, or with an empty part, keeps the object's own
        // delimiters.
        const QString delimiters = attr(n, "ExpressionDelimiters", QStringLiteral("[,]"));
        const auto parts = delimiters.split(QLatin1Char(','));
        if (parts.size() == 2 && !parts[0].isEmpty() && !parts[1].isEmpty()) {
            o.openDelimiter = parts[0];
            o.closeDelimiter = parts[1];
        }
        // Gaps are clamped in the stored units and then converted; the defaults are 2 horizontally
        // and 1 vertically.
        o.gapXmm = pxToMm(std::clamp(attrNum(n, "GapX", 2), 0.0, 500.0));
        o.gapYmm = pxToMm(std::clamp(attrNum(n, "GapY", 1), 0.0, 500.0));
        const QString kind = attr(n, "DisplayFormat.Kind", QStringLiteral("fkText"));
        o.format.pattern = attr(n, "DisplayFormat.FormatStr");
        o.format.decimalSeparator = attr(n, "DisplayFormat.DecimalSeparator");
        o.format.thousandSeparator = attr(n, "DisplayFormat.ThousandSeparator");
        // An unknown kind becomes Text only when a pattern is given.
        if (kind == QLatin1String("fkNumeric"))
            o.format.kind = DisplayFormat::Kind::Numeric;
        else if (kind == QLatin1String("fkDateTime"))
            o.format.kind = DisplayFormat::Kind::DateTime;
        else if (kind == QLatin1String("fkBoolean"))
            o.format.kind = DisplayFormat::Kind::Boolean;
        else if (!o.format.pattern.isEmpty())
            o.format.kind = DisplayFormat::Kind::Text;
        // A format without a pattern drops to None except Numeric, which works without one:
        // fkDateTime with no FormatStr ends up None.
        if (o.format.kind != DisplayFormat::Kind::None && o.format.pattern.isEmpty() &&
            o.format.kind != DisplayFormat::Kind::Numeric)
            o.format.kind = DisplayFormat::Kind::None;
    }

    void readBarcode(const pugi::xml_node& n, ReportObject& o)
    {
        o.barType = attr(n, "BarType", QStringLiteral("bcCode39"));
        o.expression = attr(n, "Expression");
        o.text = attr(n, "Text");
        o.dataSet = attr(n, "DataSetName", attr(n, "DataSet"));
        o.dataField = attr(n, "DataField");
        o.showText = attrBool(n, "ShowText", true);
        o.wideBarRatio = std::clamp(attrNum(n, "WideBarRatio", 2), 1.0, 10.0);
        o.zoom = std::clamp(attrNum(n, "Zoom", 1), 0.01, 100.0);
        o.calcCheckSum = attrBool(n, "CalcCheckSum", false);
    }

    void readPicture(const pugi::xml_node& n, ReportObject& o)
    {
        o.keepAspect = attrBool(n, "KeepAspectRatio", true);
        o.stretched = attrBool(n, "Stretched", true);
        o.center = attrBool(n, "Center", false);
        QByteArray hex;
        // The first attribute present wins; the child element is tried only when no attribute gave
        // data.
        for (const char* name : {"Picture.PropData", "Picture.Data", "PictureData"}) {
            if (n.attribute(name)) {
                hex = QByteArray(n.attribute(name).value());
                break;
            }
        }
        if (hex.isEmpty()) {
            const auto child = n.child("Picture.PropData");
            if (child)
                hex = QByteArray(child.child_value());
        }
        if (hex.isEmpty())
            return;
        // Two hex digits make one byte, so the limit is checked on the decoded size before any
        // decoding.
        if (hex.size() / 2 > kMaxPicture) {
            diag_.note(QStringLiteral("Imagem grande demais ignorada: %1").arg(o.name));
            return;
        }
        o.picture = decodePicture(QByteArray::fromHex(hex), o.name);
    }

    // The stored data may start with the picture class name (a length byte
    // and the name) and, for bitmaps, a 32-bit size; the image itself is
    // recognised by its signature.
    std::shared_ptr<const PictureData> decodePicture(const QByteArray& raw, const QString& objectName)
    {
        auto out = std::make_shared<PictureData>();
        qsizetype start = 0;
        // A first byte of 6 followed by six letters or digits starting with T is read as a class
        // name, and 7 bytes are skipped; anything else leaves the data as it is.
        const int nameLen = raw.isEmpty() ? 0 : static_cast<unsigned char>(raw[0]);
        if (nameLen > 0 && nameLen < 64 && raw.size() > nameLen) {
            const QByteArray cls = raw.mid(1, nameLen);
            bool letters = std::all_of(cls.cbegin(), cls.cend(),
                                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
            if (letters && cls.startsWith('T'))
                start = 1 + nameLen;
        }
        const QByteArray body = raw.mid(start);
        static const QList<QByteArray> rasterMagic = {QByteArray("\x89PNG", 4), QByteArray("\xFF\xD8\xFF", 3),
                                                      QByteArray("GIF8"), QByteArray("BM")};
        // Signatures are searched in the first 64 bytes; the earliest offset matching any of them
        // wins, raster signatures before SVG at the same offset, and the bytes before it, such as
        // a size field, are dropped.
        const qsizetype window = std::min<qsizetype>(body.size(), 64);
        for (qsizetype i = 0; i < window; ++i) {
            for (const auto& magic : rasterMagic) {
                if (body.mid(i, magic.size()) == magic) {
                    out->format = PictureData::Format::Raster;
                    out->bytes = body.mid(i);
                    return out;
                }
            }
            if (body.mid(i, 4) == "<svg" || body.mid(i, 5) == "<?xml") {
                out->format = PictureData::Format::Svg;
                out->bytes = body.mid(i);
                return out;
            }
        }
        diag_.note(QStringLiteral("Formato de imagem não suportado (metarquivo ou desconhecido): %1")
                       .arg(objectName));
        // nullptr leaves the object without a picture; the note names the object.
        return nullptr;
    }

    static constexpr qint64 kMaxPicture = TemplateDocument::kMaxPictureBytes;

    ReportTemplate& model_;
    Diagnostics& diag_;
};

} // namespace

std::unique_ptr<TemplateDocument> TemplateDocument::fromFile(const QString& path, Diagnostics& diagnostics)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TemplateError(QStringLiteral("Não foi possível abrir o modelo \"%1\": %2")
                                .arg(path, file.errorString())
                                .toStdString());
    // The size is checked before readAll, so an oversized file is never read into memory.
    if (file.size() > kMaxFileBytes)
        throw TemplateError("O arquivo do modelo é grande demais.");
    return fromBytes(file.readAll(), diagnostics);
}

std::unique_ptr<TemplateDocument> TemplateDocument::fromBytes(const QByteArray& stored,
                                                              Diagnostics& diagnostics)
{
    // Checked again here for bytes that did not come through fromFile.
    if (stored.size() > kMaxFileBytes)
        throw TemplateError("O arquivo do modelo é grande demais.");
    const Compression compression = detectCompression(stored);
    QByteArray bytes = stored;
    if (compression != Compression::None) {
        try {
            // inflateCapped is given kMaxInflatedBytes; a runtime_error from it becomes a
            // TemplateError with its message in parentheses.
            bytes = inflateCapped(stored, kMaxInflatedBytes);
        } catch (const std::runtime_error& e) {
            throw TemplateError(std::string("O arquivo não é um modelo de relatório (") + e.what() + ").");
        }
    }
    // The document stays private until parsing and reload succeed; on any throw the unique_ptr
    // frees it.
    std::unique_ptr<TemplateDocument> doc(new TemplateDocument());
    doc->compression_ = compression;
    const auto result = doc->doc_.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()),
                                              kParseOptions, pugi::encoding_auto);
    if (!result)
        throw TemplateError(std::string("O arquivo não é um modelo de relatório (XML inválido: ") +
                            result.description() + ").");
    // reload throws when the root is not TfrxReport or has no page, before prolog_ and epilog_ are
    // set.
    doc->reload(diagnostics);
    // A plain byte search, so the tags are found only in single-byte encodings; in UTF-16 both
    // stay empty and toBytes saves the whole document instead.
    const qsizetype rootStart = bytes.indexOf("<TfrxReport");
    const qsizetype rootEnd = bytes.lastIndexOf("</TfrxReport>");
    if (rootStart >= 0)
        doc->prolog_ = bytes.left(rootStart);
    if (rootEnd >= 0)
        doc->epilog_ = bytes.mid(rootEnd + static_cast<qsizetype>(qstrlen("</TfrxReport>")));
    // Only non-UTF-8 input needs its declaration rewritten.
    if (result.encoding != pugi::encoding_utf8)
        doc->declareUtf8(result.encoding == pugi::encoding_latin1);
    return doc;
}

void TemplateDocument::declareUtf8(bool latin1Around)
{
    // A save writes UTF-8 whatever the file was read in; a declaration still
    // naming Latin-1 or UTF-16 would make every accented letter read back
    // wrong. Only a Latin-1 file has text around its root found above.
    if (latin1Around) {
        // Latin-1 prolog and epilog bytes are recoded, so accented letters around the root stay
        // the same once the body is written as UTF-8.
        prolog_ = QString::fromLatin1(prolog_).toUtf8();
        epilog_ = QString::fromLatin1(epilog_).toUtf8();
    }
    // The pattern accepts either quote and requires the same one to close it:
    // encoding='ISO-8859-1' becomes encoding="utf-8".
    static const QRegularExpression encoding(QStringLiteral("encoding\\s*=\\s*([\"'])[^\"']*\\1"));
    prolog_ = QString::fromUtf8(prolog_).replace(encoding, QStringLiteral("encoding=\"utf-8\"")).toUtf8();
    // The parsed declaration node is also updated, since that node is what the whole-document save
    // in toBytes writes when no prolog was kept.
    for (auto node : doc_.children())
        if (node.type() == pugi::node_declaration && node.attribute("encoding"))
            node.attribute("encoding").set_value("utf-8");
}

void TemplateDocument::reload(Diagnostics& diagnostics)
{
    const auto root = doc_.document_element();
    if (!root || std::string_view(root.name()) != "TfrxReport")
        throw TemplateError("O arquivo não é um modelo de relatório (raiz inesperada).");
    if (!root.child("TfrxReportPage"))
        throw TemplateError("O modelo não tem nenhuma página de relatório.");
    checkDepth(root);
    // The model is built in a local and moved in only after Reader finishes, so a throw leaves
    // model_ as it was.
    ReportTemplate model;
    Reader(model, diagnostics).read(root);
    model_ = std::move(model);
}

QByteArray TemplateDocument::toBytes() const
{
    std::ostringstream out;
    // Only the root element is printed here, unformatted and in UTF-8; what surrounds it comes
    // from prolog_ and epilog_.
    doc_.document_element().print(out, "", pugi::format_raw, pugi::encoding_utf8);
    QByteArray body = QByteArray::fromStdString(out.str());
    QByteArray xml;
    if (prolog_.isEmpty() && epilog_.isEmpty()) {
        std::ostringstream whole;
        // format_no_declaration stops pugixml from adding its own declaration; one read from the
        // file is a node of doc_ and is still written.
        doc_.save(whole, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
        xml = QByteArray::fromStdString(whole.str());
    } else {
        xml = prolog_ + body + epilog_;
    }
    // The output is compressed the same way the file was when read.
    return deflateAs(xml, compression_);
}

void TemplateDocument::save(const QString& path) const
{
    // A file marked read-only is left alone even where the system would let
    // this process replace it (the new file is renamed over the old one,
    // which the file's own permissions do not prevent).
    const QFileInfo existing(path);
    constexpr QFileDevice::Permissions kAnyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // Only a file that exists and has no write bit for owner, group or others is refused; a new
    // path passes.
    if (existing.exists() && !(existing.permissions() & kAnyWrite))
        throw TemplateError("Não foi possível gravar o modelo: o arquivo está marcado como somente leitura.");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw TemplateError(
            QStringLiteral("Não foi possível gravar o modelo: %1").arg(file.errorString()).toStdString());
    const QByteArray bytes = toBytes();
    // QSaveFile writes to a temporary file and replaces the target only on commit; a short write
    // or a failed commit throws and leaves the old file in place.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw TemplateError(
            QStringLiteral("Não foi possível gravar o modelo: %1").arg(file.errorString()).toStdString());
}

} // namespace zk::report

#pragma once
// The typed view of a template: pages, bands and the objects in them, with
// every geometry already converted to millimetres.
//
// The model is read from the template's XML and points back at the nodes it
// came from, so an editor can change a node and write the document back with
// everything else untouched.
#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <memory>
#include <pugixml.hpp>
#include <utility>
#include <vector>

namespace zk::report {

struct TemplateFont
{
    QString family = QStringLiteral("Arial");
    double pixelSize = 13; // at 96 pixels per inch
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color = Qt::black;
};

struct TemplateFrame
{
    enum Side
    {
        Left = 1,
        Right = 2,
        Top = 4,
        Bottom = 8
    };
    int sides = 0;
    double widthMm = 25.4 / 96.0;
    QColor color = Qt::black;
};

struct DisplayFormat
{
    enum class Kind
    {
        None,
        Text,
        Numeric,
        DateTime,
        Boolean
    };
    Kind kind = Kind::None;
    QString pattern;
    QString decimalSeparator; // empty: the regional one
    QString thousandSeparator;
};

enum class StretchMode
{
    None,
    ActualHeight,
    MaxHeight
};

// Decoded picture bytes of an embedded picture, shared by every copy printed.
struct PictureData
{
    enum class Format
    {
        None,
        Raster,
        Svg
    };
    Format format = Format::None;
    QByteArray bytes;
};

struct ReportObject
{
    enum class Kind
    {
        Text,
        Barcode,
        Picture,
        Line,
        Shape
    };
    Kind kind = Kind::Text;
    QString className;
    QString name;
    QRectF geometry; // mm, relative to the band
    bool visible = true;
    TemplateFrame frame;
    QColor fill; // invalid: no fill
    int rotation = 0;
    TemplateFont font;

    // Text
    QString text;
    QString dataSet;
    QString dataField;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool justify = false;
    bool wordWrap = true;
    bool autoWidth = false;
    StretchMode stretch = StretchMode::None;
    bool allowExpressions = true;
    bool allowHtml = false;
    QString openDelimiter = QStringLiteral("[");
    QString closeDelimiter = QStringLiteral("]");
    DisplayFormat format;
    double gapXmm = 2 * 25.4 / 96.0;
    double gapYmm = 1 * 25.4 / 96.0;
    bool hideZeros = false;

    // Barcode
    QString barType;
    QString expression;
    bool showText = true;
    double wideBarRatio = 2;
    double zoom = 1;
    bool calcCheckSum = false;

    // Picture
    std::shared_ptr<const PictureData> picture;
    bool keepAspect = true;
    bool stretched = true;
    bool center = false;

    // Line and shape
    bool diagonal = false;
    QString shape; // skRectangle, skRoundRectangle, skEllipse, ...
    double curveMm = 0;

    pugi::xml_node node;
};

struct Band
{
    enum class Kind
    {
        ReportTitle,
        ReportSummary,
        PageHeader,
        PageFooter,
        MasterData,
        DetailData,
        SubdetailData,
        Header,
        Footer,
        GroupHeader,
        GroupFooter,
        Child,
        ColumnHeader,
        ColumnFooter
    };
    Kind kind = Kind::MasterData;
    QString className;
    QString name;
    double topMm = 0; // design position: orders the bands
    double heightMm = 0;
    bool stretched = false;
    bool startNewPage = false;
    bool visible = true;
    QString childName;
    int columns = 1;
    double columnWidthMm = 0;
    double columnGapMm = 0;
    QString dataSet;
    // Nesting level of a data band: 1 master, 2 detail, 3 subdetail, 4 to 6
    // the deeper data bands; 0 for other bands (dataplan.h).
    int dataLevel = 0;
    int rowCount = 0;
    QString condition;
    bool printOnFirstPage = true;
    bool printOnLastPage = true;
    std::vector<ReportObject> objects;
    pugi::xml_node node;

    bool isData() const
    {
        return kind == Kind::MasterData || kind == Kind::DetailData || kind == Kind::SubdetailData;
    }
};

struct ReportPage
{
    QString name;
    double paperWidthMm = 210;
    double paperHeightMm = 297;
    int paperSize = 9;
    bool landscape = false;
    double leftMarginMm = 10;
    double topMarginMm = 10;
    double rightMarginMm = 10;
    double bottomMarginMm = 10;
    int columns = 1;
    double columnWidthMm = 0;
    bool endlessHeight = false;
    bool titleBeforeHeader = true;
    bool visible = true;
    std::vector<Band> bands; // in design order (top to bottom)
    pugi::xml_node node;
};

struct ReportTemplate
{
    std::vector<ReportPage> pages;
    std::vector<std::pair<QString, QString>> variables; // name -> expression text
    int copies = 1;
    bool printIfEmpty = true;
    QString title;
};

} // namespace zk::report

#pragma once
// The edits the template editor makes, on a loaded template's XML in place:
// object geometry, text, font, alignment, format, barcode, visibility and
// frame; band height, columns and dataset; page paper, orientation and
// margins; adding, duplicating and deleting objects.
//
// Only the attributes an edit names are written; every other element,
// attribute, script and the order of the document stay as they were read, so
// a saved file differs from the loaded one only where the user changed it.
//
// Elements are addressed by their XML node, which an edit never moves; the
// typed model is read again from the XML when it is next asked for. Values
// outside the bounds below are refused with TemplateEditError, whose message
// is fit for the user; nothing is written then.
//
// Geometry follows the file format: objects and bands in screen pixels of 96
// per inch (Left="37.795275591" is 10 mm), paper and margins in millimetres.
#include "report/templatedocument.h"

#include <QRectF>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zk::report {

class TemplateEditError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Bounds of what an edit may write, in mm; the reader clamps to the same.
constexpr double kMaxEditMm = 5000;
constexpr double kMinPaperMm = 5;
constexpr int kMaxBandColumns = 50;

enum class NewObject
{
    Text,
    Barcode,
    Line,
    Rectangle
};

enum class PaperChoice
{
    A4,
    A5,
    Custom
};

// Where an element sits in the model: indices of page, band and object
// (-1 where the element is not of that level).
struct ModelPlace
{
    int page = -1;
    int band = -1;
    int object = -1;
};

// What one user action wrote to the XML, so that it can be taken back and
// done again (the editor's undo and redo). Steps name their nodes by place
// (child indices from the document), which undo and redo, taken in order
// as an undo stack takes them, always find as they were recorded; a node
// removed and put back is a copy, at the same place.
class TemplateChange
{
public:
    bool empty() const { return steps_.empty(); }

    struct Step
    {
        enum Kind
        {
            Attribute, // name: before and after (none: absent)
            Text,      // the element's character data (none: no data node)
            Insert,    // node: the subtree inserted at path
            Remove,    // node: the subtree removed from path
        } kind = Attribute;
        std::vector<int> path;
        QByteArray name;
        std::optional<QByteArray> before;
        std::optional<QByteArray> after;
        int position = -1; // of an attribute that existed before
        std::shared_ptr<pugi::xml_document> node;
    };

private:
    friend class TemplateEdit;
    std::vector<Step> steps_;
};

class TemplateEdit
{
public:
    TemplateEdit(TemplateDocument& document, Diagnostics& diagnostics);

    // The model as the XML now reads.
    const ReportTemplate& model();
    std::optional<ModelPlace> find(const pugi::xml_node& node);
    const ReportPage* page(const pugi::xml_node& node);
    const Band* band(const pugi::xml_node& node);
    const ReportObject* object(const pugi::xml_node& node);
    // The band that holds an object node (its nearest band ancestor).
    pugi::xml_node bandOf(const pugi::xml_node& objectNode);

    // Objects. A rectangle is (x, y, width, height) in mm relative to the band.
    void setGeometry(const pugi::xml_node& node, const QRectF& mm);
    void setText(const pugi::xml_node& node, const QString& text);
    void setFont(const pugi::xml_node& node, const QString& family, double pixelSize, bool bold, bool italic);
    void setAlignment(const pugi::xml_node& node, Qt::Alignment horizontal, bool justify,
                      Qt::Alignment vertical);
    void setWordWrap(const pugi::xml_node& node, bool wrap);
    void setDisplayFormat(const pugi::xml_node& node, DisplayFormat::Kind kind, const QString& pattern,
                          const QString& decimalSeparator);
    void setBarcode(const pugi::xml_node& node, const QString& barType, const QString& expression,
                    const QString& text, bool showText);
    void setVisible(const pugi::xml_node& node, bool visible);
    void setFrame(const pugi::xml_node& node, int sides, double widthMm);

    // Bands.
    void setBandHeight(const pugi::xml_node& node, double heightMm);
    void setBandColumns(const pugi::xml_node& node, int columns, double columnWidthMm, double gapMm);
    // An empty name unbinds the band. A new name is also listed among the
    // report's datasets, where the format declares what a report reads.
    void setBandDataSet(const pugi::xml_node& node, const QString& dataSet);

    // Pages. Width and height are taken only for a custom paper; A4 and A5
    // have their own, turned for landscape.
    void setPaper(const pugi::xml_node& node, PaperChoice paper, double widthMm, double heightMm,
                  bool landscape);
    void setMargins(const pugi::xml_node& node, double left, double top, double right, double bottom);

    // Adds an object to a band, with a name no other element of the report
    // has; returns its node.
    pugi::xml_node addObject(const pugi::xml_node& bandNode, NewObject kind, const QString& text = {});
    // A copy right after the original, under a new name, moved 2 mm down and right.
    pugi::xml_node duplicate(const pugi::xml_node& objectNode);
    void remove(const pugi::xml_node& objectNode);

    // Recording for undo: the writes between beginChange and takeChange make
    // one change; cancelChange takes them back instead (an edit refused half
    // way leaves the XML as it was). Nothing is recorded outside a change.
    void beginChange();
    TemplateChange takeChange();
    void cancelChange();
    // Takes a change back, or does it again; the model is read afresh.
    void undo(const TemplateChange& change);
    void redo(const TemplateChange& change);
    // A node's place in the document, and the node at a place (null when
    // there is none): selections survive an undo that put a copy back.
    std::vector<int> pathOf(const pugi::xml_node& node) const;
    pugi::xml_node nodeAt(const std::vector<int>& path) const;

    // `[DataSet."field"]`, the text that shows a field.
    static QString fieldText(const QString& dataSet, const QString& field);
    static PaperChoice paperChoiceOf(const ReportPage& page);

private:
    void refresh();
    void edited() { stale_ = true; }
    const ReportObject& requireObject(const pugi::xml_node& node);
    const Band& requireBand(const pugi::xml_node& node);
    const ReportPage& requirePage(const pugi::xml_node& node);
    QString uniqueName(const QString& prefix);
    void declareDataSet(const QString& dataSet);

    // Every write to the XML goes through these, so a change records it.
    void setAttr(pugi::xml_node node, const char* name, const QByteArray& value);
    void setAttr(pugi::xml_node node, const char* name, const QString& value);
    void setNumber(pugi::xml_node node, const char* name, double value);
    void setBool(pugi::xml_node node, const char* name, bool value);
    void removeAttr(pugi::xml_node node, const char* name);
    void setElementText(pugi::xml_node element, const QByteArray& text);
    void writeMemoText(pugi::xml_node node, const QString& text);
    pugi::xml_node inserted(pugi::xml_node node);
    void removeNode(pugi::xml_node node);
    void apply(const TemplateChange::Step& step, bool forward);

    TemplateDocument& document_;
    Diagnostics& diagnostics_;
    bool stale_ = true;
    bool recording_ = false;
    TemplateChange change_;
    std::vector<std::pair<pugi::xml_node_struct*, ModelPlace>> places_; // sorted by node
};

} // namespace zk::report

/*
 * Edits a template's XML in place and keeps the typed model in step with it. Every write goes
 * through a few primitives: setAttr, removeAttr, setElementText, inserted and removeNode. Between
 * beginChange and takeChange, each primitive records a step holding the node's child-index path
 * and its value before and after. undo and redo then replay those steps backward or forward. The
 * public setters first find the object, band or page in the model; refresh rebuilds the model
 * lazily from the XML and indexes it by node pointer. The setters then check their input, throwing
 * TemplateEditError with a message for the user, and write attributes in the format's units.
 */
#include "report/templateedit.h"

#include "report/units.h"
#include "report/xmlwalk.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <cstring>
#include <utility>

namespace zk::report {
namespace {

// Numbers as the format writes them: a dot, no exponent, no trailing zeros
// ("37.795275591", "100").
QByteArray number(double v)
{
    // Nine decimals, then the zeros are trimmed: 100.0 gives "100.000000000", then "100." and
    // finally "100".
    QByteArray text = QByteArray::number(v, 'f', 9);
    // The trimming runs only on a fractional part, so the zeros of an integer such as "100" are
    // never cut.
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    // A tiny negative such as -1e-10 prints as "-0.000000000" and trims to "-0"; it is written as
    // "0".
    return text == "-0" ? QByteArray("0") : text;
}

// A number attribute read as the format writes it, with a dot whatever the
// process locale (pugixml's own reading follows the C library's locale).
double numberAttr(const pugi::xml_node& node, const char* name)
{
    bool ok = false;
    const double v = QByteArray(node.attribute(name).value()).trimmed().toDouble(&ok);
    // A missing attribute, text that does not parse, and an infinite or NaN value all read as 0.
    return ok && std::isfinite(v) ? v : 0;
}

// XML 1.0 cannot carry control characters other than tab and line breaks,
// even escaped: a file holding one would no longer load here or in any
// other reader of the format. Line breaks are written as the format does.
QString plainText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Drops every C0 control character except tab, LF and CR.
        if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        // U+FFFE and U+FFFF are not XML characters either and are dropped.
        if (c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
            continue;
        out += c;
    }
    // The order matters: CRLF pairs are folded first, so they do not become two breaks.
    // "a\rb\nc\r\nd" ends as "a\r\nb\r\nc\r\nd".
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    out.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return out;
}

// A bound in a message, with the decimal comma the editor shows.
QString bound(double mm)
{
    QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Six significant digits with a comma, so 148.5 shows as "148,5".
    return locale.toString(mm, 'g', 6);
}

void checkRange(double value, double lo, double hi, const QString& what)
{
    // The isfinite test is needed because every comparison with NaN is false, so a NaN would
    // otherwise pass the range check.
    if (!std::isfinite(value) || value < lo || value > hi)
        throw TemplateEditError(
            QStringLiteral("%1 deve ficar entre %2 e %3 mm.").arg(what, bound(lo), bound(hi)).toStdString());
}

// Names end in a number the editor counts up ("Memo12" -> "Memo").
QString namePrefix(const QString& name, const QString& fallback)
{
    // Strips trailing digits only: "Memo12" gives "Memo" and "A1B2" gives "A1B". A name made only
    // of digits, or an empty one, gives the fallback.
    QString prefix = name;
    while (!prefix.isEmpty() && prefix.back().isDigit())
        prefix.chop(1);
    return prefix.isEmpty() ? fallback : prefix;
}

} // namespace

TemplateEdit::TemplateEdit(TemplateDocument& document, Diagnostics& diagnostics)
    : document_(document), diagnostics_(diagnostics)
{}

// --- the writes, each one recorded while a change is open -----------------------------

namespace {

// Counts siblings of every node type, text nodes included, because nodeAt also walks all children
// when it resolves a path.
int childIndex(const pugi::xml_node& node)
{
    int index = 0;
    for (auto n = node.previous_sibling(); n; n = n.previous_sibling())
        ++index;
    return index;
}

// Returns the attribute's position among the node's attributes, or -1 when it is absent.
int attributeIndex(const pugi::xml_node& node, const char* name)
{
    int index = 0;
    for (auto a = node.first_attribute(); a; a = a.next_attribute(), ++index)
        if (std::strcmp(a.name(), name) == 0)
            return index;
    return -1;
}

// Builds a step with only its kind, path and name set. before, after, position and node are left
// at their defaults for the caller to fill.
TemplateChange::Step newStep(TemplateChange::Step::Kind kind, std::vector<int> path, QByteArray name = {})
{
    TemplateChange::Step step;
    step.kind = kind;
    step.path = std::move(path);
    step.name = std::move(name);
    return step;
}

// Finds the first PCDATA or CDATA child, where the element keeps its text; returns a null node
// when there is none.
pugi::xml_node dataChild(const pugi::xml_node& element)
{
    for (auto c = element.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            return c;
    return {};
}

} // namespace

// Builds the child index at each level from the document's top child down to node, so {0, 3, 1}
// means the first top-level node, then its fourth child, then that child's second child.
std::vector<int> TemplateEdit::pathOf(const pugi::xml_node& node) const
{
    std::vector<int> path;
    for (auto n = node; n && n.type() != pugi::node_document; n = n.parent())
        path.push_back(childIndex(n));
    std::reverse(path.begin(), path.end());
    return path;
}

// Walks the path back down from the document. A path that no longer fits the tree yields a null
// node.
pugi::xml_node TemplateEdit::nodeAt(const std::vector<int>& path) const
{
    pugi::xml_node n = document_.xml();
    for (int index : path) {
        n = n.first_child();
        for (int i = 0; n && i < index; ++i)
            n = n.next_sibling();
        if (!n)
            return {};
    }
    return n;
}

// Starting a change discards any steps not yet taken.
void TemplateEdit::beginChange()
{
    recording_ = true;
    change_ = {};
}

// Stops recording and hands the steps over, leaving change_ empty.
TemplateChange TemplateEdit::takeChange()
{
    recording_ = false;
    return std::exchange(change_, {});
}

// Rolls back the writes recorded since beginChange; undo also calls edited().
void TemplateEdit::cancelChange()
{
    undo(takeChange());
}

// The first of the recorded write primitives. A new attribute goes at the end of the list; an
// existing one keeps its place.
void TemplateEdit::setAttr(pugi::xml_node node, const char* name, const QByteArray& value)
{
    auto a = node.attribute(name);
    if (recording_) {
        // The step is recorded before the write, so before holds the old value.
        TemplateChange::Step step = newStep(TemplateChange::Step::Attribute, pathOf(node), QByteArray(name));
        // For an attribute that did not exist, before stays unset, so undoing the step removes it
        // again.
        if (a) {
            step.before = QByteArray(a.value());
            // The position lets undo put a removed or replaced attribute back at the same place.
            step.position = attributeIndex(node, name);
        }
        step.after = value;
        change_.steps_.push_back(std::move(step));
    }
    if (!a)
        a = node.append_attribute(name);
    a.set_value(value.constData());
}

void TemplateEdit::setAttr(pugi::xml_node node, const char* name, const QString& value)
{
    setAttr(node, name, value.toUtf8());
}

void TemplateEdit::setNumber(pugi::xml_node node, const char* name, double value)
{
    setAttr(node, name, number(value));
}

void TemplateEdit::setBool(pugi::xml_node node, const char* name, bool value)
{
    setAttr(node, name, QByteArray(value ? "True" : "False"));
}

// An absent attribute is a no-op, and no step is recorded for it.
void TemplateEdit::removeAttr(pugi::xml_node node, const char* name)
{
    const auto a = node.attribute(name);
    if (!a)
        return;
    // after stays unset, so redo removes the attribute and undo restores it at its old position.
    if (recording_) {
        TemplateChange::Step step = newStep(TemplateChange::Step::Attribute, pathOf(node), QByteArray(name));
        step.before = QByteArray(a.value());
        step.position = attributeIndex(node, name);
        change_.steps_.push_back(std::move(step));
    }
    node.remove_attribute(a);
}

// The old text is taken from the first data child; without one, before stays unset and undo
// removes the text added here.
void TemplateEdit::setElementText(pugi::xml_node element, const QByteArray& text)
{
    if (recording_) {
        TemplateChange::Step step = newStep(TemplateChange::Step::Text, pathOf(element));
        if (const auto data = dataChild(element))
            step.before = QByteArray(data.value());
        step.after = text;
        change_.steps_.push_back(std::move(step));
    }
    // text().set replaces the content of the existing data child, or adds one.
    element.text().set(text.constData());
}

// Records a copy of the node as it is at this moment. Callers pass a freshly added, still empty
// node, so the setAttr steps that follow replay into that copy on redo. The path is taken after
// insertion, so it points at the node itself.
pugi::xml_node TemplateEdit::inserted(pugi::xml_node node)
{
    if (recording_) {
        TemplateChange::Step step = newStep(TemplateChange::Step::Insert, pathOf(node));
        step.node = std::make_shared<pugi::xml_document>();
        step.node->append_copy(node);
        change_.steps_.push_back(std::move(step));
    }
    return node;
}

void TemplateEdit::removeNode(pugi::xml_node node)
{
    if (recording_) {
        // The copy and the path are taken before the removal, so undo can put the whole subtree
        // back at the same index.
        TemplateChange::Step step = newStep(TemplateChange::Step::Remove, pathOf(node));
        step.node = std::make_shared<pugi::xml_document>();
        step.node->append_copy(node);
        change_.steps_.push_back(std::move(step));
    }
    node.parent().remove_child(node);
}

// The attribute or element a text object keeps its text in, as the reader
// looks for it; a text object without one gets "Text".
void TemplateEdit::writeMemoText(pugi::xml_node node, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // The first attribute found wins, so a text object that holds both "Text" and "Memo.UTF8W" has
    // only "Text" changed.
    for (const char* name : {"Text", "Memo.UTF8W", "Memo.UTF8", "Memo.Text", "Lines.Text"}) {
        if (node.attribute(name)) {
            setAttr(node, name, bytes);
            return;
        }
    }
    // Child elements are tried only when no text attribute exists.
    for (const char* name : {"Memo.UTF8W", "Memo.UTF8", "Memo"}) {
        if (auto child = node.child(name)) {
            setElementText(child, bytes);
            return;
        }
    }
    setAttr(node, "Text", bytes);
}

// --- undo and redo ------------------------------------------------------------------------

void TemplateEdit::apply(const TemplateChange::Step& step, bool forward)
{
    using Step = TemplateChange::Step;
    // Redo applies after and undo applies before; an unset value means the attribute or text did
    // not exist on that side.
    const std::optional<QByteArray>& value = forward ? step.after : step.before;
    if (step.kind == Step::Attribute) {
        pugi::xml_node node = nodeAt(step.path);
        auto a = node.attribute(step.name.constData());
        // Removing through a null attribute is expected here, since the attribute may already be
        // gone.
        if (!value) {
            node.remove_attribute(a);
            return;
        }
        if (!a) {
            // Back at its place, so the file is written as it was read.
            const char* name = step.name.constData();
            pugi::xml_attribute previous;
            // To land at index p the attribute is inserted after index p - 1. For p = 3 the loop
            // stops on the third attribute and the new one becomes the fourth.
            if (step.position > 0) {
                previous = node.first_attribute();
                for (int i = 1; previous && i < step.position; ++i)
                    previous = previous.next_attribute();
            }
            // A position of 0 prepends. Any other position with no attribute found before it,
            // including the -1 recorded for a new attribute, appends.
            a = step.position == 0 ? node.prepend_attribute(name)
                : previous         ? node.insert_attribute_after(name, previous)
                                   : node.append_attribute(name);
        }
        a.set_value(value->constData());
        return;
    }
    // Without a value, the data child is removed, so an element that had no text goes back to
    // having none.
    if (step.kind == Step::Text) {
        pugi::xml_node element = nodeAt(step.path);
        if (value) {
            element.text().set(value->constData());
        } else if (const auto data = dataChild(element)) {
            element.remove_child(data);
        }
        return;
    }
    // An Insert undone and a Remove redone both take the node out; the other two cases put the
    // stored copy back.
    const bool insert = (step.kind == Step::Insert) == forward;
    if (!insert) {
        pugi::xml_node node = nodeAt(step.path);
        node.parent().remove_child(node);
        return;
    }
    // The last index is the node's own place under its parent. A parent with fewer children than
    // that index gets the copy appended.
    std::vector<int> parentPath(step.path.begin(), step.path.end() - 1);
    pugi::xml_node parent = nodeAt(parentPath);
    pugi::xml_node at = parent.first_child();
    for (int i = 0; at && i < step.path.back(); ++i)
        at = at.next_sibling();
    const pugi::xml_node copy = step.node->first_child();
    if (at)
        parent.insert_copy_before(copy, at);
    else
        parent.append_copy(copy);
}

void TemplateEdit::undo(const TemplateChange& change)
{
    // Steps run last to first, so each path is resolved against the tree as it stood right after
    // that step.
    for (auto it = change.steps_.rbegin(); it != change.steps_.rend(); ++it)
        apply(*it, false);
    edited();
}

void TemplateEdit::redo(const TemplateChange& change)
{
    for (const auto& step : change.steps_)
        apply(step, true);
    edited();
}

void TemplateEdit::refresh()
{
    // Only a stale model is rebuilt; stale_ is cleared once the rebuild ends.
    if (!stale_)
        return;
    // The reload replaces the model, so the indices and node pointers in places_ are dropped and
    // rebuilt.
    document_.reload(diagnostics_);
    places_.clear();
    const auto& pages = document_.model().pages;
    for (int p = 0; p < static_cast<int>(pages.size()); ++p) {
        // An entry with band -1 is a page, and one with object -1 is a band; page(), band() and
        // object() tell them apart by these values.
        places_.emplace_back(pages[p].node.internal_object(), ModelPlace{p, -1, -1});
        const auto& bands = pages[p].bands;
        for (int b = 0; b < static_cast<int>(bands.size()); ++b) {
            places_.emplace_back(bands[b].node.internal_object(), ModelPlace{p, b, -1});
            const auto& objects = bands[b].objects;
            for (int o = 0; o < static_cast<int>(objects.size()); ++o)
                places_.emplace_back(objects[o].node.internal_object(), ModelPlace{p, b, o});
        }
    }
    // std::less gives a total order on unrelated pointers, which the binary search in find relies
    // on.
    std::sort(places_.begin(), places_.end(),
              [](const auto& a, const auto& b) { return std::less<>()(a.first, b.first); });
    stale_ = false;
}

const ReportTemplate& TemplateEdit::model()
{
    refresh();
    return document_.model();
}

// Takes O(log n) through the sorted places_. A null node, or one the model does not hold (a
// skipped element, say), gives no place.
std::optional<ModelPlace> TemplateEdit::find(const pugi::xml_node& node)
{
    refresh();
    const auto key = node.internal_object();
    const auto it = std::lower_bound(places_.begin(), places_.end(), key, [](const auto& entry, auto* k) {
        return std::less<>()(entry.first, k);
    });
    if (!key || it == places_.end() || it->first != key)
        return std::nullopt;
    return it->second;
}

const ReportPage* TemplateEdit::page(const pugi::xml_node& node)
{
    const auto place = find(node);
    if (!place || place->band >= 0)
        return nullptr;
    // The returned pointer points into the model, so a later reload can leave it dangling.
    return &document_.model().pages[place->page];
}

const Band* TemplateEdit::band(const pugi::xml_node& node)
{
    const auto place = find(node);
    if (!place || place->band < 0 || place->object >= 0)
        return nullptr;
    return &document_.model().pages[place->page].bands[place->band];
}

const ReportObject* TemplateEdit::object(const pugi::xml_node& node)
{
    const auto place = find(node);
    if (!place || place->object < 0)
        return nullptr;
    return &document_.model().pages[place->page].bands[place->band].objects[place->object];
}

// Starts at the parent and returns the nearest ancestor the model knows as a band, skipping
// containers between.
pugi::xml_node TemplateEdit::bandOf(const pugi::xml_node& objectNode)
{
    for (auto n = objectNode.parent(); n; n = n.parent()) {
        if (band(n))
            return n;
    }
    return {};
}

// Throws when the node is no longer part of the model, for example after an undo removed it. The
// same holds for requireBand and requirePage.
const ReportObject& TemplateEdit::requireObject(const pugi::xml_node& node)
{
    const ReportObject* o = object(node);
    if (!o)
        throw TemplateEditError("O objeto não faz mais parte do modelo.");
    return *o;
}

const Band& TemplateEdit::requireBand(const pugi::xml_node& node)
{
    const Band* b = band(node);
    if (!b)
        throw TemplateEditError("A banda não faz mais parte do modelo.");
    return *b;
}

const ReportPage& TemplateEdit::requirePage(const pugi::xml_node& node)
{
    const ReportPage* p = page(node);
    if (!p)
        throw TemplateEditError("A página não faz mais parte do modelo.");
    return *p;
}

void TemplateEdit::setGeometry(const pugi::xml_node& node, const QRectF& mm)
{
    const ReportObject& o = requireObject(node);
    const bool line = o.kind == ReportObject::Kind::Line;
    checkRange(mm.x(), -kMaxEditMm, kMaxEditMm, QStringLiteral("A posição X"));
    checkRange(mm.y(), -kMaxEditMm, kMaxEditMm, QStringLiteral("A posição Y"));
    // Only a line may have a negative width or height; every other object needs a size from 0 up.
    checkRange(mm.width(), line ? -kMaxEditMm : 0, kMaxEditMm, QStringLiteral("A largura"));
    checkRange(mm.height(), line ? -kMaxEditMm : 0, kMaxEditMm, QStringLiteral("A altura"));
    // Left and Top may be relative to a container inside the band: move by
    // the difference, so the container's offset stays out of the sum.
    const QRectF was = o.geometry;
    // For example, moving from x = 10 mm to 12 mm adds mmToPx(2) to whatever Left holds, whether
    // that value is relative to the band or to a container.
    const double leftPx = numberAttr(node, "Left") + mmToPx(mm.x() - was.x());
    const double topPx = numberAttr(node, "Top") + mmToPx(mm.y() - was.y());
    // Each attribute is written only when its value changed, so the others keep their exact text
    // in the file.
    if (mm.x() != was.x())
        setNumber(node, "Left", std::isfinite(leftPx) ? leftPx : mmToPx(mm.x()));
    if (mm.y() != was.y())
        setNumber(node, "Top", std::isfinite(topPx) ? topPx : mmToPx(mm.y()));
    if (mm.width() != was.width())
        setNumber(node, "Width", mmToPx(mm.width()));
    if (mm.height() != was.height())
        setNumber(node, "Height", mmToPx(mm.height()));
    edited();
}

void TemplateEdit::setText(const pugi::xml_node& node, const QString& text)
{
    const ReportObject& o = requireObject(node);
    // Only text objects take text; any other kind throws.
    if (o.kind != ReportObject::Kind::Text)
        throw TemplateEditError("Só objetos de texto têm texto.");
    writeMemoText(node, plainText(text));
    edited();
}

void TemplateEdit::setFont(const pugi::xml_node& node, const QString& family, double pixelSize, bool bold,
                           bool italic)
{
    const ReportObject& o = requireObject(node);
    // The name is cleaned, then its whitespace is collapsed, and it must hold 1 to 64 characters.
    const QString name = plainText(family).simplified();
    if (name.isEmpty() || name.size() > 64)
        throw TemplateEditError("Informe o nome da fonte.");
    if (!std::isfinite(pixelSize) || pixelSize < 1 || pixelSize > 2000)
        throw TemplateEditError("O tamanho da fonte deve ficar entre 1 e 2000 px.");
    // Style bits: 1 bold, 2 italic, 4 underline, 8 strike-out. Underline and strike-out are kept
    // from the model; bold and italic come from the caller.
    int style = (o.font.underline ? 4 : 0) | (o.font.strikeOut ? 8 : 0);
    style |= (bold ? 1 : 0) | (italic ? 2 : 0);
    setAttr(node, "Font.Name", name);
    // The height is written as a negative pixel size: 16 px gives "-16".
    setNumber(node, "Font.Height", -pixelSize);
    // Font.Size is updated only when the file already has it, as points at 96 px per inch: 16 px
    // gives 12.
    if (node.attribute("Font.Size"))
        setNumber(node, "Font.Size", pixelSize * 72.0 / 96.0);
    setAttr(node, "Font.Style", QByteArray::number(style));
    // Otherwise the format's own engine would take the band's font instead.
    setBool(node, "ParentFont", false);
    edited();
}

void TemplateEdit::setAlignment(const pugi::xml_node& node, Qt::Alignment horizontal, bool justify,
                                Qt::Alignment vertical)
{
    requireObject(node);
    // Justify wins over any horizontal flag, and right wins over center, so
    // AlignRight|AlignHCenter gives "haRight". With no flag the result is "haLeft".
    const char* h = justify                           ? "haBlock"
                    : (horizontal & Qt::AlignRight)   ? "haRight"
                    : (horizontal & Qt::AlignHCenter) ? "haCenter"
                                                      : "haLeft";
    // Bottom wins over vertical center; with no flag the result is "vaTop".
    const char* v = (vertical & Qt::AlignBottom)    ? "vaBottom"
                    : (vertical & Qt::AlignVCenter) ? "vaCenter"
                                                    : "vaTop";
    setAttr(node, "HAlign", QByteArray(h));
    setAttr(node, "VAlign", QByteArray(v));
    edited();
}

void TemplateEdit::setWordWrap(const pugi::xml_node& node, bool wrap)
{
    requireObject(node);
    setBool(node, "WordWrap", wrap);
    edited();
}

void TemplateEdit::setDisplayFormat(const pugi::xml_node& node, DisplayFormat::Kind kind,
                                    const QString& pattern, const QString& decimalSeparator)
{
    requireObject(node);
    const QString separator = plainText(decimalSeparator);
    // The separator holds zero or one character once cleaned; an empty one removes the attribute.
    if (separator.size() > 1)
        throw TemplateEditError("O separador decimal é um único caractere.");
    if (kind == DisplayFormat::Kind::None) {
        // Kind is reset to "fkText" only when the file has the attribute, so a file without it
        // gains nothing.
        if (node.attribute("DisplayFormat.Kind"))
            setAttr(node, "DisplayFormat.Kind", QByteArray("fkText"));
        removeAttr(node, "DisplayFormat.FormatStr");
        removeAttr(node, "DisplayFormat.DecimalSeparator");
        edited();
        return;
    }
    // Any kind not listed here is written as "fkText".
    const char* name = kind == DisplayFormat::Kind::Numeric    ? "fkNumeric"
                       : kind == DisplayFormat::Kind::DateTime ? "fkDateTime"
                       : kind == DisplayFormat::Kind::Boolean  ? "fkBoolean"
                                                               : "fkText";
    setAttr(node, "DisplayFormat.Kind", QByteArray(name));
    setAttr(node, "DisplayFormat.FormatStr", plainText(pattern));
    if (separator.isEmpty())
        removeAttr(node, "DisplayFormat.DecimalSeparator");
    else
        setAttr(node, "DisplayFormat.DecimalSeparator", separator);
    edited();
}

void TemplateEdit::setBarcode(const pugi::xml_node& node, const QString& barType, const QString& expression,
                              const QString& text, bool showText)
{
    const ReportObject& o = requireObject(node);
    if (o.kind != ReportObject::Kind::Barcode)
        throw TemplateEditError("O objeto não é um código de barras.");
    // The bar type must be "bc" followed by 1 to 40 letters, digits or underscores; anything else
    // is rejected before any write.
    static const QRegularExpression typeName(QStringLiteral("^bc[A-Za-z0-9_]{1,40}$"));
    if (!typeName.match(barType).hasMatch())
        throw TemplateEditError("Tipo de código de barras inválido.");
    setAttr(node, "BarType", barType);
    setAttr(node, "Expression", plainText(expression));
    setAttr(node, "Text", plainText(text));
    setBool(node, "ShowText", showText);
    edited();
}

void TemplateEdit::setVisible(const pugi::xml_node& node, bool visible)
{
    requireObject(node);
    setBool(node, "Visible", visible);
    // An object that is not printable is hidden too; showing it clears both.
    if (visible && node.attribute("Printable"))
        setBool(node, "Printable", true);
    edited();
}

void TemplateEdit::setFrame(const pugi::xml_node& node, int sides, double widthMm)
{
    requireObject(node);
    // sides must be a value from 0 to 15, and the width is limited to 50 mm.
    if (sides < 0 || sides > 15)
        throw TemplateEditError("Lados da moldura inválidos.");
    checkRange(widthMm, 0, 50, QStringLiteral("A espessura da moldura"));
    setAttr(node, "Frame.Typ", QByteArray::number(sides));
    setNumber(node, "Frame.Width", mmToPx(widthMm));
    edited();
}

void TemplateEdit::setBandHeight(const pugi::xml_node& node, double heightMm)
{
    requireBand(node);
    // The height is checked only against 0 and kMaxEditMm, not against the objects inside the
    // band.
    checkRange(heightMm, 0, kMaxEditMm, QStringLiteral("A altura da banda"));
    setNumber(node, "Height", mmToPx(heightMm));
    edited();
}

void TemplateEdit::setBandColumns(const pugi::xml_node& node, int columns, double columnWidthMm, double gapMm)
{
    requireBand(node);
    if (columns < 1 || columns > kMaxBandColumns)
        throw TemplateEditError(QStringLiteral("O número de colunas deve ficar entre 1 e %1.")
                                    .arg(kMaxBandColumns)
                                    .toStdString());
    checkRange(columnWidthMm, 0, kMaxEditMm, QStringLiteral("A largura da coluna"));
    checkRange(gapMm, 0, kMaxEditMm, QStringLiteral("O espaço entre colunas"));
    setAttr(node, "Columns", QByteArray::number(columns));
    setNumber(node, "ColumnWidth", mmToPx(columnWidthMm));
    setNumber(node, "ColumnGap", mmToPx(gapMm));
    edited();
}

void TemplateEdit::setBandDataSet(const pugi::xml_node& node, const QString& dataSet)
{
    requireBand(node);
    const QString name = dataSet.trimmed();
    // Blank input clears both attributes. The report's Datasets list keeps its entry.
    if (name.isEmpty()) {
        removeAttr(node, "DataSet");
        removeAttr(node, "DataSetName");
        edited();
        return;
    }
    // The name must be an identifier of 1 to 100 characters: a letter or underscore, then letters,
    // digits or underscores.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,99}$"));
    if (!identifier.match(name).hasMatch())
        throw TemplateEditError("Nome de conjunto de dados inválido.");
    // Both attributes get the same name, since a reader may look at either one.
    setAttr(node, "DataSet", name);
    setAttr(node, "DataSetName", name);
    declareDataSet(name);
    edited();
}

void TemplateEdit::declareDataSet(const QString& dataSet)
{
    // The whole report must list every data set it uses, so each band's data set is added to that
    // list.
    auto root = document_.xml().document_element();
    auto list = root.child("Datasets");
    if (!list) {
        // A new Datasets element goes before the first report page, or at the end when there is
        // none. It is recorded while still empty, so the item steps that follow replay into it.
        auto firstPage = root.child("TfrxReportPage");
        list = inserted(firstPage ? root.insert_child_before("Datasets", firstPage)
                                  : root.append_child("Datasets"));
    }
    for (const auto& item : list.children("item")) {
        const QString listed = QString::fromUtf8(item.attribute("DataSetName").value());
        const QString listedAlt = QString::fromUtf8(item.attribute("DataSet").value());
        // Names are matched without regard to case, on either attribute, so "orders" already
        // covers "Orders" and adds no second item.
        if (listed.compare(dataSet, Qt::CaseInsensitive) == 0 ||
            listedAlt.compare(dataSet, Qt::CaseInsensitive) == 0)
            return;
    }
    auto item = inserted(list.append_child("item"));
    setAttr(item, "DataSet", dataSet);
    setAttr(item, "DataSetName", dataSet);
}

PaperChoice TemplateEdit::paperChoiceOf(const ReportPage& page)
{
    // Only codes 9 and 11 map to A4 and A5; every other code, a missing one included, is Custom.
    if (page.paperSize == 9)
        return PaperChoice::A4;
    if (page.paperSize == 11)
        return PaperChoice::A5;
    return PaperChoice::Custom;
}

void TemplateEdit::setPaper(const pugi::xml_node& node, PaperChoice paper, double widthMm, double heightMm,
                            bool landscape)
{
    requirePage(node);
    // 256 is written for any custom size.
    int code = 256;
    if (paper == PaperChoice::A4) {
        code = 9;
        widthMm = 210;
        heightMm = 297;
    } else if (paper == PaperChoice::A5) {
        code = 11;
        widthMm = 148;
        heightMm = 210;
    } else {
        // Only a custom size is range-checked; the fixed sizes replace whatever the caller passed.
        checkRange(widthMm, kMinPaperMm, kMaxEditMm, QStringLiteral("A largura do papel"));
        checkRange(heightMm, kMinPaperMm, kMaxEditMm, QStringLiteral("A altura do papel"));
    }
    // Landscape swaps only the fixed sizes, so A4 becomes 297 by 210. A custom size is written as
    // given, with just the orientation changed.
    if (paper != PaperChoice::Custom && landscape)
        std::swap(widthMm, heightMm);
    setAttr(node, "PaperSize", QByteArray::number(code));
    // Paper sizes are written in millimetres, unlike object geometry, which is converted with
    // mmToPx.
    setNumber(node, "PaperWidth", widthMm);
    setNumber(node, "PaperHeight", heightMm);
    setAttr(node, "Orientation", QByteArray(landscape ? "poLandscape" : "poPortrait"));
    edited();
}

void TemplateEdit::setMargins(const pugi::xml_node& node, double left, double top, double right,
                              double bottom)
{
    const ReportPage& p = requirePage(node);
    // Each margin is limited to half of the paper dimension it runs along, taken from the page as
    // the model last read it.
    checkRange(left, 0, p.paperWidthMm / 2, QStringLiteral("A margem esquerda"));
    checkRange(right, 0, p.paperWidthMm / 2, QStringLiteral("A margem direita"));
    checkRange(top, 0, p.paperHeightMm / 2, QStringLiteral("A margem superior"));
    checkRange(bottom, 0, p.paperHeightMm / 2, QStringLiteral("A margem inferior"));
    setNumber(node, "LeftMargin", left);
    setNumber(node, "TopMargin", top);
    setNumber(node, "RightMargin", right);
    setNumber(node, "BottomMargin", bottom);
    edited();
}

QString TemplateEdit::uniqueName(const QString& prefix)
{
    // Collects every Name in the document, lowercased, so the check ignores case.
    QSet<QString> taken;
    forEachElement(document_.xml().document_element(), [&taken](const pugi::xml_node& n, int) {
        if (const auto a = n.attribute("Name"))
            taken.insert(QString::fromUtf8(a.value()).toLower());
    });
    // Picks the first free number from 1: with "Memo1" and "memo2" taken, "Memo" gives "Memo3".
    for (int i = 1;; ++i) {
        const QString name = prefix + QString::number(i);
        if (!taken.contains(name.toLower()))
            return name;
    }
}

pugi::xml_node TemplateEdit::addObject(const pugi::xml_node& bandNode, NewObject kind, const QString& text)
{
    const Band& b = requireBand(bandNode);
    const char* cls = kind == NewObject::Text      ? "TfrxMemoView"
                      : kind == NewObject::Barcode ? "TfrxBarCodeView"
                      : kind == NewObject::Line    ? "TfrxLineView"
                                                   : "TfrxShapeView";
    const QString prefix = kind == NewObject::Text      ? QStringLiteral("Memo")
                           : kind == NewObject::Barcode ? QStringLiteral("BarCode")
                           : kind == NewObject::Line    ? QStringLiteral("Line")
                                                        : QStringLiteral("Shape");
    // Sizes are in millimetres, and a new line has no height.
    QSizeF size = kind == NewObject::Text      ? QSizeF(40, 6)
                  : kind == NewObject::Barcode ? QSizeF(40, 15)
                  : kind == NewObject::Line    ? QSizeF(40, 0)
                                               : QSizeF(30, 15);
    // New objects start 1 mm from the band's left edge, and 1 mm from its top only if the band is
    // taller than 2 mm.
    const double top = b.heightMm > 2 ? 1 : 0;
    // The empty element is recorded before its attributes are set, so redo rebuilds it attribute
    // by attribute.
    pugi::xml_node node = inserted(pugi::xml_node(bandNode).append_child(cls));
    setAttr(node, "Name", uniqueName(prefix));
    setNumber(node, "Left", mmToPx(1));
    setNumber(node, "Top", mmToPx(top));
    setNumber(node, "Width", mmToPx(size.width()));
    setNumber(node, "Height", mmToPx(size.height()));
    switch (kind) {
    case NewObject::Text:
    case NewObject::Barcode:
        setAttr(node, "Font.Charset", QByteArray("1"));
        setAttr(node, "Font.Color", QByteArray("0"));
        setAttr(node, "Font.Height", QByteArray("-13"));
        setAttr(node, "Font.Name", QByteArray("Arial"));
        setAttr(node, "Font.Style", QByteArray("0"));
        setAttr(node, "Frame.Typ", QByteArray("0"));
        if (kind == NewObject::Text) {
            setAttr(node, "ParentFont", QByteArray("False"));
            setAttr(node, "Text", plainText(text.isEmpty() ? QStringLiteral("Texto") : text));
        } else {
            setAttr(node, "BarType", QByteArray("bcCode128"));
            setAttr(node, "Expression", plainText(text));
            setAttr(node, "Text", QByteArray("12345678"));
            setAttr(node, "ShowText", QByteArray("True"));
            setAttr(node, "Rotation", QByteArray("0"));
            setAttr(node, "WideBarRatio", QByteArray("2"));
            setAttr(node, "Zoom", QByteArray("1"));
        }
        break;
    case NewObject::Line:
        setAttr(node, "Color", QByteArray("0"));
        setAttr(node, "Frame.Typ", QByteArray("4"));
        break;
    case NewObject::Rectangle:
        setAttr(node, "Shape", QByteArray("skRectangle"));
        setAttr(node, "Frame.Typ", QByteArray("0"));
        break;
    }
    edited();
    return node;
}

pugi::xml_node TemplateEdit::duplicate(const pugi::xml_node& objectNode)
{
    const ReportObject& o = requireObject(objectNode);
    // The prefix comes from the model's name, "Memo3" giving "Memo". With no digits-free part
    // left, it falls back to "Objeto".
    const QString prefix = namePrefix(o.name, QStringLiteral("Objeto"));
    auto parent = objectNode.parent();
    // The copy goes right after the original, under the same parent, and the full subtree is
    // recorded.
    pugi::xml_node copy = inserted(parent.insert_copy_after(objectNode, objectNode));
    // Names are unique in the whole report, nested objects' too.
    forEachElement(copy, [this, &prefix](const pugi::xml_node& n, int) {
        if (auto a = n.attribute("Name")) {
            const QString own = namePrefix(QString::fromUtf8(a.value()), prefix);
            setAttr(n, "Name", uniqueName(own));
        }
    });
    // An object without a Name attribute gets one built from the prefix.
    if (!copy.attribute("Name"))
        setAttr(copy, "Name", uniqueName(prefix));
    // The copy is shifted 2 mm right and down, relative to whatever Left and Top held, so it does
    // not sit exactly on the original.
    setNumber(copy, "Left", numberAttr(copy, "Left") + mmToPx(2));
    setNumber(copy, "Top", numberAttr(copy, "Top") + mmToPx(2));
    edited();
    return copy;
}

void TemplateEdit::remove(const pugi::xml_node& objectNode)
{
    // Only nodes the model knows as objects are removed; bands and pages throw.
    requireObject(objectNode);
    removeNode(objectNode);
    edited();
}

QString TemplateEdit::fieldText(const QString& dataSet, const QString& field)
{
    // Builds a field reference: data set "Orders" with field "Total" gives [Orders."Total"].
    return QStringLiteral("[%1.\"%2\"]").arg(dataSet, field);
}

} // namespace zk::report

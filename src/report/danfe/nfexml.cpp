/*
 * Wraps pugixml nodes in NfeElement, which carries a path for error messages and finds children by
 * local name, taking only elements whose prefix resolves to the NF-e namespace. Lookups scan every
 * child, so one, group, text, attribute and onlyChild can count copies and throw NfeError on more
 * than one; count reports them without refusing. A missing element is a null node, and its text
 * reads as empty.
 */
#include "report/danfe/nfexml.h"

#include "report/danfe/nfereader.h"

#include <cstring>
#include <string>

namespace zk::report {
namespace {

// "nfe:ide" is the element "ide" under the prefix "nfe"; "ide" has none.
struct QualifiedName
{
    std::string prefix;
    const char* local;
};

QualifiedName splitName(const char* name)
{
    const char* colon = std::strchr(name, ':');
    if (!colon)
        return {{}, name};
    return {std::string(name, static_cast<size_t>(colon - name)), colon + 1};
}

[[noreturn]] void refuseCopies(qsizetype count, const QString& what, const QString& path)
{
    throw NfeError(QStringLiteral("O XML traz %1 %2 %3, onde a NF-e tem um só; não se sabe qual vale.")
                       .arg(count)
                       .arg(what, path)
                       .toStdString());
}

// The namespace a prefix (empty: the default one) stands for at node: the
// nearest declaration of it, on the node or an ancestor. An element that
// declares it twice has no namespace one can tell.
bool declaresNfeNamespace(pugi::xml_node node, const std::string& prefix)
{
    const std::string declaration = prefix.empty() ? std::string("xmlns") : "xmlns:" + prefix;
    // The first element on the way up that declares the prefix decides, so an inner declaration
    // overrides an outer one; with none up to the document, even an unprefixed element is outside
    // the namespace.
    for (pugi::xml_node e = node; e && e.type() == pugi::node_element; e = e.parent()) {
        int found = 0;
        const char* value = nullptr;
        for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
            if (declaration == a.name()) {
                ++found;
                value = a.value();
            }
        }
        if (found == 1)
            return std::strcmp(value, kNfeNamespace) == 0;
        // Two declarations of one prefix on one element leave it undecided, and the element is
        // read as outside the namespace.
        if (found > 1)
            return false;
    }
    return false;
}

bool elementOfNfe(pugi::xml_node node)
{
    return node.type() == pugi::node_element && declaresNfeNamespace(node, splitName(node.name()).prefix);
}

// The first child of parent that pred takes, and how many it takes.
struct Children
{
    pugi::xml_node first;
    qsizetype count = 0;
};

template <typename Pred> Children childrenWhere(pugi::xml_node parent, Pred pred)
{
    Children found;
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (pred(c)) {
            found.first = found.count == 0 ? c : found.first;
            ++found.count;
        }
    }
    return found;
}

} // namespace

NfeElement NfeElement::root(const pugi::xml_document& doc)
{
    // Only elements count: the XML declaration, comments and processing instructions beside the
    // root are skipped.
    const Children found =
        childrenWhere(doc, [](pugi::xml_node c) { return c.type() == pugi::node_element; });
    if (found.count > 1)
        refuseCopies(found.count, QStringLiteral("elementos"), QStringLiteral("na raiz"));
    return {found.first, QString::fromUtf8(splitName(found.first.name()).local)};
}

QString NfeElement::localName() const
{
    return QString::fromUtf8(splitName(node_.name()).local);
}

bool NfeElement::inNfeNamespace() const
{
    return elementOfNfe(node_);
}

bool NfeElement::matches(pugi::xml_node candidate, const char* name)
{
    // The local name is compared first, so a sibling of another name never starts the ancestor
    // walk.
    return candidate.type() == pugi::node_element &&
           std::strcmp(splitName(candidate.name()).local, name) == 0 && elementOfNfe(candidate);
}

NfeElement NfeElement::find(const char* name, QString path) const
{
    const Children found = childrenWhere(node_, [name](pugi::xml_node c) { return matches(c, name); });
    if (found.count > 1)
        refuseCopies(found.count, QStringLiteral("elementos"),
                     path_ + QLatin1Char('/') + QLatin1String(name));
    return {found.first, std::move(path)};
}

NfeElement NfeElement::one(const char* name) const
{
    return find(name, path_ + QLatin1Char('/') + QLatin1String(name));
}

NfeElement NfeElement::group(const char* name) const
{
    // The path restarts at the group's name, so fields read as infNFe/ide rather than
    // nfeProc/NFe/infNFe/ide.
    return find(name, QString::fromUtf8(name));
}

QString NfeElement::text(const char* name) const
{
    const NfeElement field = one(name);
    std::string whole;
    // Text and CDATA pieces are joined in order, so "<![CDATA[12]]>34" reads as "1234".
    for (pugi::xml_node c = field.node_.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            whole += c.value();
        if (c.type() == pugi::node_element)
            throw NfeError(
                QStringLiteral("O campo %1 da NF-e traz o elemento \"%2\" dentro do seu valor; não "
                               "se sabe o que vale.")
                    .arg(field.path(), QString::fromUtf8(c.name()).left(60))
                    .toStdString());
    }
    // Surrounding whitespace goes, so a value on its own indented line equals the bare digits.
    return QString::fromUtf8(whole).trimmed();
}

QString NfeElement::attribute(const char* name) const
{
    const char* value = "";
    qsizetype count = 0;
    for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute()) {
        // Names compare whole, prefix included, with no namespace check, unlike elements.
        if (std::strcmp(a.name(), name) == 0) {
            value = count == 0 ? a.value() : value;
            ++count;
        }
    }
    // A missing attribute keeps the initial empty value, so the result is empty text.
    if (count > 1)
        refuseCopies(count, QStringLiteral("atributos"), path_ + QStringLiteral("/@") + QLatin1String(name));
    return QString::fromUtf8(value).trimmed();
}

NfeElement NfeElement::onlyChild() const
{
    const Children found = childrenWhere(node_, elementOfNfe);
    // Any NF-e element counts, whatever its name, as the ICMS group's one child is named after its
    // tax situation.
    if (found.count > 1)
        refuseCopies(found.count, QStringLiteral("grupos em"), path_);
    return {found.first, path_ + QLatin1Char('/') + QString::fromUtf8(splitName(found.first.name()).local)};
}

qsizetype NfeElement::count(const char* name) const
{
    // Unlike one, duplicates are not refused here; repeated elements such as det are sized this
    // way.
    return childrenWhere(node_, [name](pugi::xml_node c) { return matches(c, name); }).count;
}

} // namespace zk::report

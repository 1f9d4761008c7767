#pragma once
// How the NF-e reader walks the invoice's XML: by local name within the
// NF-e's namespace only, every element the layout allows once read from its
// one copy, each element carrying the path that names it in a refusal.
//
// pugixml knows nothing of namespaces, so an element's namespace is resolved
// here from the xmlns declarations of it and its ancestors: "nfe:ide" under
// xmlns:nfe="http://www.portalfiscal.inf.br/nfe" and "ide" under that default
// namespace are the same element, while an "ide" of any other namespace (or
// of none, or under an undeclared prefix) is not the NF-e's and is never read.
//
// An element the layout allows once, written twice, is refused rather than
// read by its first copy: whoever reads the file otherwise could take the
// other (a number 9999 followed by 4321, an emission type 9 followed by 1).
// Lists (det, vol, dup) are read whole. Paths start at the two groups the
// layout's manual names fields from, infNFe and protNFe
// ("infNFe/ide/nNF", "protNFe/infProt/cStat"); a second copy of one of those
// groups is named from where it was found ("nfeProc/protNFe").
//
// A field's text is all of its text, as XML means it: every character-data
// and CDATA piece of the element, joined, with the comments and processing
// instructions between them left out. "<vNF>1<!-- x -->12345.67</vNF>" is
// 112345.67, the value a schema check of the file sees; read by its first
// piece it would print as 1,00. A field with an element inside its value is
// refused, naming the field: any reading of it would be a guess.
#include <QString>
#include <pugixml.hpp>

namespace zk::report {

inline constexpr char kNfeNamespace[] = "http://www.portalfiscal.inf.br/nfe";

class NfeElement
{
public:
    NfeElement() = default;

    // The document's one element, whatever its name or namespace; throws
    // NfeError when there is a second.
    static NfeElement root(const pugi::xml_document& doc);

    // False for an element the file does not have; looking into it finds
    // nothing, so optional groups read as empty fields.
    explicit operator bool() const { return static_cast<bool>(node_); }
    const QString& path() const { return path_; }
    QString localName() const;
    bool inNfeNamespace() const;

    // The child of that name in the NF-e's namespace, or none; throws
    // NfeError when there are two.
    NfeElement one(const char* name) const;
    // The same, for the groups whose paths start afresh (infNFe, protNFe).
    NfeElement group(const char* name) const;
    // The trimmed whole text of one(name); empty when there is none.
    QString text(const char* name) const;
    // The trimmed value of an attribute written at most once.
    QString attribute(const char* name) const;
    // The one child element of the NF-e's namespace whatever its name (the
    // ICMS group is named after its tax situation: ICMS00, ICMSSN102...).
    NfeElement onlyChild() const;

    qsizetype count(const char* name) const;
    // Calls visit with every child of that name, numbered in its path
    // ("infNFe/det[2]").
    template <typename Visit> void each(const char* name, Visit visit) const
    {
        int n = 0;
        for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling()) {
            if (matches(c, name))
                visit(NfeElement(c, path_ + QLatin1Char('/') + QLatin1String(name) +
                                        QStringLiteral("[%1]").arg(++n)));
        }
    }

private:
    NfeElement(pugi::xml_node node, QString path) : node_(node), path_(std::move(path)) {}
    static bool matches(pugi::xml_node candidate, const char* name);
    NfeElement find(const char* name, QString path) const;

    pugi::xml_node node_;
    QString path_;
};

} // namespace zk::report

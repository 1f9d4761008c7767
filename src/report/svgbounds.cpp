/*
 * Parses the SVG with pugixml, indexes every id, then counts the elements drawn with each <use>
 * expanded, using an explicit stack of frames instead of recursion. A frame first follows its
 * element's <use> target, then its child elements; when both are done its total is cached in
 * expanded, so each shared target is counted once and later uses add its cached total. open holds
 * the elements now on the stack, which is how a cycle is caught.
 */
#include "report/svgbounds.h"

#include "report/xmlwalk.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zk::report {
namespace {

using NodeKey = const void*;

NodeKey key(const pugi::xml_node& n)
{
    // The node's internal pointer serves as its identity for hashing while doc lives.
    return n.internal_object();
}

// The element a <use> draws: its href (with or without a namespace prefix)
// names an id in the same file as "#id".
pugi::xml_node useTarget(const pugi::xml_node& n,
                         const std::unordered_map<std::string_view, pugi::xml_node>& ids)
{
    const std::string_view name = n.name();
    // A prefixed name such as svg:use also counts; a bare ":use" does not, since the prefix must
    // be non-empty.
    if (name != "use" && !(name.size() > 4 && name.substr(name.size() - 4) == ":use"))
        return {};
    for (const auto& a : n.attributes()) {
        const std::string_view attr = a.name();
        if (attr != "href" && !(attr.size() > 5 && attr.substr(attr.size() - 5) == ":href"))
            continue;
        const std::string_view value = a.value();
        // Only a local reference counts: "#a" looks up a, while "#" alone, an outside file or an
        // unknown id goes on to the next href attribute.
        if (value.size() > 1 && value.front() == '#') {
            const auto it = ids.find(value.substr(1));
            if (it != ids.end())
                return it->second;
        }
    }
    return {};
}

pugi::xml_node nextElement(pugi::xml_node n)
{
    // Skips text, comments and other non-element nodes; the result is a null node when none is
    // left.
    while (n && n.type() != pugi::node_element)
        n = n.next_sibling();
    return n;
}

} // namespace

bool svgWithinBounds(const QByteArray& svg, long long maxElements, int maxDepth)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(svg.constData(), static_cast<size_t>(svg.size()), pugi::parse_default))
        return false;
    const pugi::xml_node root = doc.document_element();
    if (!root)
        return false;

    std::unordered_map<std::string_view, pugi::xml_node> ids;
    bool tooDeep = false;
    forEachElement(root, [&](const pugi::xml_node& n, int depth) {
        if (depth > maxDepth)
            tooDeep = true;
        if (const auto id = n.attribute("id"))
            ids.emplace(id.value(), n);
    });
    if (tooDeep)
        return false;

    // Depth-first over "draws": an element draws its child elements and, for
    // a <use>, its target. Each frame sums what its element expands to.
    struct Frame
    {
        pugi::xml_node node;
        pugi::xml_node nextChild;
        bool targetSeen = false;
        long long sum = 1;
    };
    std::unordered_map<NodeKey, long long> expanded;
    std::unordered_set<NodeKey> open;
    std::vector<Frame> stack;
    auto push = [&](const pugi::xml_node& n) {
        if (static_cast<int>(stack.size()) >= maxDepth || !open.insert(key(n)).second)
            return false; // too deep, or a <use> cycle
        stack.push_back({n, nextElement(n.first_child())});
        return true;
    };
    // Adds a known size to the frame on top; false past the bound.
    auto add = [&](long long size) {
        stack.back().sum += size;
        return stack.back().sum <= maxElements;
    };
    if (!push(root))
        return false;
    while (!stack.empty()) {
        // top is not used after push, which may move the stack's storage.
        Frame& top = stack.back();
        pugi::xml_node next;
        if (!top.targetSeen) {
            top.targetSeen = true;
            next = useTarget(top.node, ids);
        }
        if (!next && top.nextChild) {
            next = top.nextChild;
            top.nextChild = nextElement(top.nextChild.next_sibling());
        }
        if (next) {
            const auto known = expanded.find(key(next));
            if (known != expanded.end()) {
                if (!add(known->second))
                    return false;
            } else if (!push(next)) {
                return false;
            }
            continue;
        }
        // Example: an svg holding a g with id a and one rect, then a use with href #a: rect 1, g
        // 1+1=2, use 1+2=3, svg 1+2+3=6.
        const long long size = top.sum;
        expanded.emplace(key(top.node), size);
        open.erase(key(top.node));
        stack.pop_back();
        if (!stack.empty() && !add(size))
            return false;
    }
    return true;
}

} // namespace zk::report

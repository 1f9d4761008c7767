#pragma once
// A walk over an XML element tree without recursion. Templates and the
// pictures inside them come from outside and may nest deeper than any stack,
// so nothing in the report layer walks such a tree by recursing.
#include <pugixml.hpp>

namespace zk::report {

// Calls visit(element, depth) for every element from root down, in document
// order; root has depth 0.
template <typename Visit> void forEachElement(const pugi::xml_node& root, Visit visit)
{
    pugi::xml_node node = root;
    int depth = 0;
    while (node) {
        const bool element = node.type() == pugi::node_element;
        if (element)
            visit(node, depth);
        if (element && node.first_child()) {
            node = node.first_child();
            ++depth;
            continue;
        }
        while (node != root && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        if (node == root)
            break;
        node = node.next_sibling();
    }
}

} // namespace zk::report

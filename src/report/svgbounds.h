#pragma once
// How much drawing an SVG picture asks for, measured before it is drawn.
//
// A <use> element draws its target again, so a small file can ask for an
// enormous picture: 26 groups that each use the one before twice expand to
// 2^26 elements from 7 KB, and drawing that takes a minute with no growth in
// memory to catch it. The count here follows every <use> without expanding
// anything (each element's expanded size is computed once), stops at the
// bound, and never recurses.
#include <QByteArray>

namespace zk::report {

// Elements an embedded SVG may expand to, and how deep the expansion may nest.
constexpr long long kMaxSvgElements = 100000;
constexpr int kMaxSvgDepth = 256;

// True when the SVG, with every <use> expanded, holds at most maxElements
// elements nested at most maxDepth deep. A <use> cycle, or text that is not
// XML, is not within bounds.
bool svgWithinBounds(const QByteArray& svg, long long maxElements = kMaxSvgElements,
                     int maxDepth = kMaxSvgDepth);

} // namespace zk::report

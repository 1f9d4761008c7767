#pragma once
// Paints prepared pages with QPainter, on any device: printer, PDF, image.
#include "report/prepared.h"

#include <QPainter>

namespace zk::report {

// Scales the painter so that one unit is 1/100 mm on the device, with the
// page's top-left corner at the origin.
void setMillimetreUnits(QPainter& painter, double deviceDpiX, double deviceDpiY);

// Paints a page; the painter must use the units of setMillimetreUnits.
void paintPage(QPainter& painter, const PreparedPage& page);

} // namespace zk::report

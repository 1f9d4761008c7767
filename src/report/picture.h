#pragma once
// Embedded pictures decoded for printing, with bounds on their size: a
// picture too large to decode safely, or an SVG that expands to more than
// it may draw (svgbounds.h), is left out and noted.
#include "report/diagnostics.h"
#include "report/reportmodel.h"

#include <QByteArray>
#include <QImage>
#include <memory>

namespace zk::report {

constexpr qint64 kMaxPicturePixels = 40LL * 1000 * 1000;

struct DecodedPicture
{
    std::shared_ptr<const QImage> image;
    std::shared_ptr<const QByteArray> svg;
};

DecodedPicture decodePicture(const PictureData& data, const QString& objectName, Diagnostics& diagnostics);

} // namespace zk::report

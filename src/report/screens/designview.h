#pragma once
// The editor's picture of one template page: every band once, at its design
// place, with its objects drawn by the report engine itself from the first
// row of the datasets registered with the report, hidden objects included.
// A band whose dataset has no row (none registered, or an empty one) shows
// its fields and expressions as written instead of drawing them empty; so
// does a field or an expression that reads no value from its row or prints
// nothing (the numbers of a sample that holds only texts); and every
// object's place is outlined, so a model is never shown blank. Band names
// sit in a gutter left of the paper.
//
// Each band is laid out on its own (as a band printed once, without
// stretching), so what a band shows is what one of its rows prints. The
// layout of a band is kept until that band is marked changed.
#include "report/datasource.h"
#include "report/diagnostics.h"
#include "report/prepared.h"
#include "report/reportmodel.h"

#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSet>
#include <vector>

class QPainter;

namespace zk::report {

class DesignView
{
public:
    // Width of the gutter with the band names, in mm.
    static constexpr double kGutterMm = 24;

    // Lays the page out again where it changed: bands marked changed, and
    // every band when the page's own geometry changed.
    void update(const ReportPage& page, const DataSourceSet& data, Diagnostics& diagnostics);
    void bandChanged(const pugi::xml_node& band) { stale_.insert(band.internal_object()); }
    void allChanged() { cache_.clear(); }

    // The whole picture in mm, gutter included.
    QSizeF sizeMm() const { return size_; }
    // Where a band or an object of the page last given to update() lies, in mm.
    QRectF bandRect(const pugi::xml_node& band) const;
    QRectF objectRect(const pugi::xml_node& object) const;
    // The topmost object under a point (mm), else the band, else a null node.
    pugi::xml_node hit(const QPointF& mm) const;
    // The top left of the band an object sits in (its geometry's origin), in mm.
    QPointF objectOrigin(const pugi::xml_node& object) const;
    // The sides along which an object may be resized by hand: none for a
    // slanted line drawn backwards, only its length for a straight line.
    Qt::Orientations resizable(const pugi::xml_node& object) const;
    // The paper, top to bottom of the picture, in mm: what a moved or resized
    // object must stay within.
    QRectF paperRect() const { return QRectF(paper_.left(), 0, paper_.width(), size_.height()); }
    // delta, shortened so that rect moved by it stays on the paper, or at
    // least goes no further off it.
    QPointF keptOnPaper(const QRectF& rect, QPointF delta) const;

    QImage render(double pixelsPerMm) const;
    // The same picture on any device (a PDF, to read its texts back); the
    // painter must use the units of setMillimetreUnits.
    void paint(QPainter& painter) const;

private:
    struct Placed
    {
        pugi::xml_node node;
        QRectF rect;
        QPointF origin;
        Qt::Orientations resizable;
        bool line = false; // drawn as itself: no outline
    };
    struct BandPicture
    {
        pugi::xml_node node;
        QString caption;
        QRectF rect;
        PreparedPage page;
        bool visible = true;
    };

    PreparedPage layoutBand(const ReportPage& page, const Band& band, const DataSourceSet& data,
                            Diagnostics& diagnostics) const;

    QSizeF size_;
    QRectF paper_;
    QRectF printable_;
    std::vector<BandPicture> bands_;
    std::vector<Placed> objects_; // in drawing order
    QHash<const void*, PreparedPage> cache_;
    QSet<const void*> stale_;
};

// The band's kind as the editor names it ("Dados", "Cabeçalho de página"...).
QString bandKindName(Band::Kind kind);

} // namespace zk::report

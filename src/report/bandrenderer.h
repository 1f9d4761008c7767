#pragma once
// One band's objects turned into drawing primitives, placed relative to the
// band's top left corner, with the band's height after stretching.
//
// A band renders in two steps: first its stretching texts are measured, to
// know how far the band grows; then each object is drawn by the function of
// its kind. Expressions and pictures are prepared once per renderer (one
// preparation) and evaluated against the context's current rows each time.
#include "report/datasource.h"
#include "report/diagnostics.h"
#include "report/expression.h"
#include "report/prepared.h"
#include "report/reportmodel.h"

#include <map>
#include <vector>

namespace zk::report {

struct BandInstance
{
    double height = 0;
    std::vector<Primitive> items;
};

// Moves a primitive by (dx, dy) millimetres.
void translate(Primitive& p, double dx, double dy);

class BandRenderer
{
public:
    // unfilledAsWritten: texts that print nothing from their row show their
    // fields and expressions as written (LayoutOptions::unfilledAsWritten).
    BandRenderer(EvalContext& context, const DataSourceSet& data, Diagnostics& diagnostics,
                 bool unfilledAsWritten = false);
    ~BandRenderer();
    BandRenderer(const BandRenderer&) = delete;
    BandRenderer& operator=(const BandRenderer&) = delete;

    BandInstance render(const Band& band);

private:
    struct Compiled;
    struct MeasuredText;

    Compiled& compiled(const ReportObject& o);
    std::vector<MeasuredText> measureTexts(const Band& band, double& height);
    QString objectText(Compiled& c);
    QString evaluateToText(const Expression& e, const ReportObject& o);
    DisplayFormat fieldFormat(const ReportObject& o) const;
    QString boundFieldText(const ReportObject& o);
    QString partText(Compiled& c, size_t part);

    void renderText(const MeasuredText& m, std::vector<Primitive>& out);
    void renderBarcode(const ReportObject& o, std::vector<Primitive>& out);
    void renderPicture(const ReportObject& o, std::vector<Primitive>& out);
    static void renderLine(const ReportObject& o, std::vector<Primitive>& out);
    static void renderShape(const ReportObject& o, std::vector<Primitive>& out);

    EvalContext& context_;
    const DataSourceSet& data_;
    Diagnostics& diag_;
    bool unfilledAsWritten_;
    std::map<const ReportObject*, Compiled> compiled_;
};

} // namespace zk::report

/*
 * Turns the flat, design-ordered band list of a page into a tree of data plans. planDataBands
 * feeds every band to a Planner, which keeps a stack of open data bands plus the header and group
 * headers waiting for the next data band. A data band closes every open band of its level or
 * deeper, then becomes a root or a detail of the band left on top; group footers and footers
 * attach to open plans and close what nests inside them. finish empties the stack and take hands
 * over the roots, in that order.
 */
#include "report/dataplan.h"

#include <algorithm>

namespace zk::report {
namespace {

class Planner
{
public:
    // Moves the roots out, leaving the planner empty; meant to be called once, after finish.
    std::vector<std::unique_ptr<DataPlan>> take() { return std::move(roots_); }

    void add(const Band& band)
    {
        switch (band.kind) {
        case Band::Kind::MasterData:
        case Band::Kind::DetailData:
        case Band::Kind::SubdetailData:
            openData(band);
            break;
        case Band::Kind::Header:
            // A second header before the next data band replaces the first: only the last one is
            // attached.
            pendingHeader_ = &band;
            break;
        case Band::Kind::GroupHeader:
            // Group headers pile up outer first, in design order, until a data band takes them
            // all.
            pendingGroups_.push_back(&band);
            break;
        case Band::Kind::GroupFooter:
            groupFooter(band);
            break;
        case Band::Kind::Footer:
            footer(band);
            break;
        default:
            break; // page-level bands and children take no part in nesting
        }
    }

    void finish()
    {
        // Closing only pops the stack: every plan is already linked into the tree, so bands left
        // open keep what they collected.
        while (!open_.empty())
            close();
    }

private:
    // An entry of the open stack; groupFootersSeen counts the footers already matched to this
    // plan's group headers, counted from the innermost group outward.
    struct Open
    {
        DataPlan* plan;
        int level;
        size_t groupFootersSeen = 0;
    };

    void openData(const Band& band)
    {
        // A level below 1 counts as a master band. With open levels [1, 2], a new level-2 band
        // closes the old one and nests under the level-1 band; a new level-1 band closes both and
        // becomes another root.
        const int level = std::max(1, band.dataLevel);
        while (!open_.empty() && open_.back().level >= level)
            close();
        auto plan = std::make_unique<DataPlan>();
        plan->data = &band;
        plan->header = pendingHeader_;
        plan->groupHeaders = std::move(pendingGroups_);
        // One footer slot per group header, null until its footer arrives.
        plan->groupFooters.assign(plan->groupHeaders.size(), nullptr);
        pendingHeader_ = nullptr;
        // pendingGroups_ was moved from, which leaves it valid but unspecified; clear makes it
        // surely empty for the next data band.
        pendingGroups_.clear();
        DataPlan* raw = plan.get();
        // Plans are held by pointer, so the parent's list may grow while
        // the plans on the open stack stay where they are.
        (open_.empty() ? roots_ : open_.back().plan->details).push_back(std::move(plan));
        open_.push_back({raw, level});
    }

    void groupFooter(const Band& band)
    {
        // Group footers come inner first below the data band: the first
        // closes the innermost group.
        for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
            // Searches from the innermost open band outward for one with a group header still
            // lacking its footer; a group footer that finds none is dropped.
            DataPlan& plan = *it->plan;
            if (it->groupFootersSeen < plan.groupHeaders.size()) {
                // Slots fill from the back: with group headers [G1, G2] the first footer goes to
                // G2's slot 1, the second to G1's slot 0. Every band nested deeper than this plan
                // is then closed, since the footer follows them.
                plan.groupFooters[plan.groupHeaders.size() - 1 - it->groupFootersSeen++] = &band;
                while (open_.back().plan != &plan)
                    close();
                return;
            }
        }
    }

    void footer(const Band& band)
    {
        // A footer with no open data band is dropped.
        if (open_.empty())
            return;
        // The footer goes to the innermost open band, and closing it makes the next footer belong
        // to its parent.
        open_.back().plan->footer = &band;
        close();
    }

    void close() { open_.pop_back(); }

    std::vector<std::unique_ptr<DataPlan>> roots_;
    std::vector<Open> open_;
    const Band* pendingHeader_ = nullptr;
    std::vector<const Band*> pendingGroups_;
};

} // namespace

std::vector<std::unique_ptr<DataPlan>> planDataBands(const ReportPage& page)
{
    Planner planner;
    for (const auto& band : page.bands)
        planner.add(band);
    planner.finish();
    return planner.take();
}

} // namespace zk::report

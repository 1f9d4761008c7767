#pragma once
// Which bands of a page belong to which data band, and how data bands nest.
//
// The template format gives no explicit links: it orders bands by their
// design position and gives each data band a level by its kind (master 1,
// detail 2, subdetail 3, the fourth to sixth data bands 4 to 6). The rules,
// read top to bottom over the page's bands:
// - a data band nests under the nearest data band above it of a lower
//   level; a band of the same or a lower level closes the ones above it;
// - a header, and any group headers, belong to the next data band below;
// - a group footer belongs to the innermost open data band that still has a
//   group header without its footer; a footer closes the innermost open data
//   band (and whatever nests in it).
// Each nested band prints under every row of its parent, over every row of
// its own dataset: the caller fills a detail's dataset with the rows of the
// master's current row where the document calls for it (the format's own
// filtering lives in its datasets, which the report layer does not have).
//
// Worked example, bands in design order:
//   Header "Pedidos"            -> header of Venda
//   MasterData Venda (2 rows)   -> level 1
//   Header "Itens"              -> header of Itens
//   DetailData Itens (3 rows)   -> level 2, nested in Venda
//   Footer "Total itens"        -> footer of Itens (closes it)
//   Footer "Total geral"        -> footer of Venda (closes it)
// prints: Pedidos, Venda 1, Itens, item 1, item 2, item 3, Total itens,
// Venda 2, Itens, item 1, item 2, item 3, Total itens, Total geral.
// With only one footer below Itens, that footer is Itens' own.
#include "report/reportmodel.h"

#include <memory>
#include <vector>

namespace zk::report {

struct DataPlan
{
    const Band* data = nullptr;
    const Band* header = nullptr;
    const Band* footer = nullptr;
    std::vector<const Band*> groupHeaders;          // outer to inner
    std::vector<const Band*> groupFooters;          // one per group header; null when it has none
    std::vector<std::unique_ptr<DataPlan>> details; // nested, in design order
};

// The page's top-level data bands, each with what nests in it.
std::vector<std::unique_ptr<DataPlan>> planDataBands(const ReportPage& page);

} // namespace zk::report

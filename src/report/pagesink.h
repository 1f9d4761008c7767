#pragma once
// Where laid-out pages go, one at a time, as the layout finishes each: a
// printer or PDF file paints and forgets it, the preview keeps it.
#include "report/prepared.h"

namespace zk::report {

class IPageSink
{
public:
    virtual ~IPageSink() = default;
    // Takes a finished page, valid only during the call. Throws to stop the
    // layout; the exception passes through it.
    virtual void addPage(const PreparedPage& page) = 0;
};

} // namespace zk::report

#pragma once
// What every benchmark executable shares: running without a display, and
// the median of its timed runs.
#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <vector>

namespace zk::bench {

// Benchmarks draw with QtGui; on a machine without a display they use the
// offscreen platform.
inline void useOffscreenWhenHeadless()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace zk::bench

#pragma once

#include <QList>

#include <algorithm>

namespace QwBench {

// The value below which `fraction` of the samples lie (nearest rank): 0.5 the median, 1 the largest.
inline double percentile(QList<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const qsizetype index = std::min(values.size() - 1, qsizetype(fraction * double(values.size() - 1) + 0.5));
    return values[index];
}

} // namespace QwBench

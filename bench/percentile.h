#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace bench {

// The time at `quantile` (0 to 1) of a series, by nearest rank: the 99th percentile of a hundred
// times is the 99th fastest, never one between two; 0 for no times.
inline double percentile(std::vector<double> times, double quantile)
{
    if (times.empty())
        return 0;
    std::sort(times.begin(), times.end());
    const auto rank = static_cast<std::size_t>(std::ceil(quantile * double(times.size())));
    return times[std::clamp<std::size_t>(rank, 1, times.size()) - 1];
}

} // namespace bench

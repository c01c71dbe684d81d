#pragma once

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

// The nearest-rank percentile: the smallest value that at least `fraction` of
// the values do not exceed.
template <typename T>
T Percentile(std::vector<T> values, double fraction)
{
    if (values.empty())
        throw std::invalid_argument("a percentile of no values");
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

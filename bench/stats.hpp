#pragma once
// Summaries of the benches' samples.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench {

// The sample below which a fraction `q` of them lie (nearest rank); 0 for no samples.
inline double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(static_cast<double>(v.size()) * q))];
}

} // namespace bench

/*
 * Works out how far a picture is stretched to cover the screen in proportion, and limits the pan
 * to match: fit feeds each axis's stretch into that axis's clamp.
 */
#include "render/Frame.hpp"

#include <algorithm>

namespace render {

std::pair<double, double> stretch_factors(double source_ratio, double screen_ratio, bool maximize)
{
    if (!maximize)
        return {1, 1};
    if (source_ratio > screen_ratio)
        return {source_ratio / screen_ratio, 1};
    return {1, screen_ratio / source_ratio};
}

double clamp_pan(double pan, double zoom, double k)
{
    // Zoom 2 with k = 1 gives 0.25, zoom 1 gives 0. Both need zoom >= 1, or the limit can turn
    // negative.
    const double limit = (zoom - 1) / (2 * zoom) + (k - 1) / (2 * zoom);
    return std::max(std::min(limit, pan), -limit);
}

Pan fit(double x, double y, double w, double h, double zoom, bool maximize, double screen_ratio)
{
    const auto [kx, ky] = stretch_factors(h != 0 ? w / h : 1.0, screen_ratio, maximize);
    return {clamp_pan(x, zoom, kx), clamp_pan(y, zoom, ky), kx, ky};
}

} // namespace render

#include "render/Sampling.hpp"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

constexpr double one = 4294967296.0; // 2^32: the fixed point's unit
// Coordinates beyond this many half-pixels or texels show nothing new: the quad covers the screen,
// or the texel is clamped or wrapped, either way the same; kept there, no product overflows.
constexpr double far_away = 1 << 29;

__int128 fixed(double v)
{
    return static_cast<__int128>(std::llround(std::clamp(v, -far_away, far_away) * one));
}

std::int32_t wrap(__int128 t, int n, Edge edge)
{
    if (edge == Edge::Clamp)
        return static_cast<std::int32_t>(std::clamp<__int128>(t, 0, n - 1));
    const __int128 m = t % n;
    return static_cast<std::int32_t>(m < 0 ? m + n : m);
}

} // namespace

AxisSampling sample_axis(double start, double end, double t0, int texels, int screen, Edge edge)
{
    AxisSampling out;
    if (texels <= 0 || screen <= 0 || !std::isfinite(start) || !std::isfinite(end) || !std::isfinite(t0))
        return out;
    start = std::clamp(start, -far_away, far_away);
    end = std::clamp(end, -far_away, far_away);
    if (!(end - start > 1.0 / 1024))
        return out;
    // The centre of pixel p lies 2p + 1 half-pixels in; its texel is floor(a + s * (2p + 1)).
    const double per_half_pixel = texels / (end - start);
    const __int128 s = fixed(per_half_pixel);
    const __int128 a = fixed(t0 * texels - start * per_half_pixel);
    const __int128 from = fixed(start);
    const __int128 to = fixed(end);
    out.texel.assign(static_cast<std::size_t>(screen), 0);
    out.first = screen;
    out.last = 0;
    for (int p = 0; p < screen; ++p) {
        const __int128 c = 2 * p + 1;
        if (c * static_cast<__int128>(one) < from || c * static_cast<__int128>(one) >= to)
            continue;
        out.first = std::min(out.first, p);
        out.last = p + 1;
        out.texel[static_cast<std::size_t>(p)] = wrap((a + s * c) >> 32, texels, edge);
    }
    if (out.first >= out.last)
        out.first = out.last = 0;
    return out;
}

QuadEdges quad_edges(const Placement& at, int screen_w, int screen_h)
{
    const double w = screen_w;
    const double h = screen_h;
    return {(-at.zoom * at.kx + at.ox + 1) * w, (at.zoom * at.kx + at.ox + 1) * w, (1 - (at.zoom * at.ky + at.oy)) * h,
            (1 - (-at.zoom * at.ky + at.oy)) * h};
}

Sampling sample(const Placement& at, int texture_w, int texture_h, Edge edge, int screen_w, int screen_h)
{
    const QuadEdges e = quad_edges(at, screen_w, screen_h);
    return {sample_axis(e.left, e.right, at.x, texture_w, screen_w, edge),
            sample_axis(e.top, e.bottom, at.y, texture_h, screen_h, edge)};
}

} // namespace render

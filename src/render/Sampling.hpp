#pragma once
// Which texel each screen pixel of a layer shows, by the game's own rule: the texel under the pixel's
// centre. The placement is turned once into fixed-point numbers (32 fractional bits), and every
// pixel's texel follows from them by integer arithmetic alone, so every build on every machine shows
// the same texels. Where a centre lies on a texel edge to within rounding, either texel is right: no
// renderer agrees with another there, nor with itself between a quad's two triangles.
#include "render/Frame.hpp"

#include <cstdint>
#include <vector>

namespace render {

// The texel a pixel centre on a texel edge may show must lie within this much of the edge (in
// texels); the tests' oracle counts a pixel as on an edge within it. The fixed-point rule is much
// closer than this to the exact value, and so is any renderer's float arithmetic.
constexpr double edge_band = 1.0 / 1024;

// One axis of a layer: the screen pixels whose centres the quad covers, first..last-1, and the texel
// each shows, already clamped or wrapped into the picture.
struct AxisSampling {
    int first = 0;
    int last = 0;
    std::vector<std::int32_t> texel; // indexed by screen pixel; meaningful on first..last-1
    bool empty() const { return first >= last; }
};

// `start` and `end` are the quad's edges in half-pixels from the screen's first pixel edge, `t0` the
// texture coordinate at `start` (in picture units), `texels` the picture's size on this axis.
AxisSampling sample_axis(double start, double end, double t0, int texels, int screen, Edge edge);

struct Sampling {
    AxisSampling columns;
    AxisSampling rows; // counted from the top
    bool empty() const { return columns.empty() || rows.empty(); }
};

Sampling sample(const Placement& at, int texture_w, int texture_h, Edge edge, int screen_w, int screen_h);

// The quad's edges on a screen of `screen` pixels, in half-pixels from the screen's first pixel edge
// (its left edge, or its top one for rows).
struct QuadEdges {
    double left, right, top, bottom;
};
QuadEdges quad_edges(const Placement& at, int screen_w, int screen_h);

} // namespace render

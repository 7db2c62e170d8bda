#pragma once
// What a frame shows: a list of layers, bottom first, over black. Each layer is one picture drawn as
// one textured quad. The game builds the list once per frame; every backend, and the tests' oracle,
// reads that list and nothing else, so a new layer is one more entry.
#include "platform/Surface.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace render {

// How a picture lies on a screen, in the screen's normalised coordinates (-1..1, y up): the quad spans
// x from -zoom * kx + ox to zoom * kx + ox and y from zoom * ky + oy (its top) to -zoom * ky + oy; its
// texture coordinates run from (x, y) at the top-left corner to (x + 1, y + 1) at the bottom-right, in
// units of the picture's size, the picture's top row first.
struct Placement {
    double x = 0;
    double y = 0;
    double zoom = 1;
    double kx = 1;
    double ky = 1;
    double ox = 0;
    double oy = 0;

    bool operator==(const Placement&) const = default;
};

// The placement that spans the screen exactly with the whole picture.
constexpr Placement whole_screen{};

enum class Blend : std::uint8_t {
    Replace, // the texel as it is
    Alpha,   // the texel over what is under it, by its alpha
};

// What a placement shows outside the picture's texture coordinates 0..1.
enum class Edge : std::uint8_t {
    Clamp,  // the nearest edge texel
    Repeat, // the picture again
};

struct Layer {
    const plat::Surface* picture = nullptr; // RGBA (has_alpha) for Blend::Alpha
    Placement at;
    Blend blend = Blend::Alpha;
    Edge edge = Edge::Clamp;
};

struct Frame {
    std::vector<Layer> layers; // bottom first
};

// A pan clamped to what the view may show, and the stretch that keeps a picture's proportions.
struct Pan {
    double x = 0;
    double y = 0;
    double kx = 1;
    double ky = 1;

    Placement at(double zoom, double ox = 0, double oy = 0) const { return {x, y, zoom, kx, ky, ox, oy}; }
};

// How much larger than the screen a quad is drawn at zoom 1 so that a source of ratio w / h keeps its
// proportions when `maximize` is on (it then covers the screen); off, the source fills the screen.
std::pair<double, double> stretch_factors(double source_ratio, double screen_ratio, bool maximize);
// The pan limit on one axis keeps the view on the picture (a little past it when k > 1).
double clamp_pan(double pan, double zoom, double k);
// The pan clamped and the stretch for a source of w x h on a screen of ratio `screen_ratio`.
Pan fit(double x, double y, double w, double h, double zoom, bool maximize, double screen_ratio);

} // namespace render

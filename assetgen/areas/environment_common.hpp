#pragma once
// Pixel tools shared by the island, sky and sea pictures: a plain RGBA canvas that is fast to fill,
// ordered dithering between palette colours (our only way to make gradients), cheap hashing for
// per-pixel variation, and a guard that refuses any colour outside the palette.
#include "assetgen/Manifest.hpp"
#include "assetgen/Paint.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace assetgen::env {

constexpr double kPi = 3.14159265358979323846;

struct Canvas {
    int w = 0, h = 0;
    std::vector<Color> px;

    Canvas() = default;
    Canvas(int width, int height, Color fill = pal::clear)
        : w(width), h(height), px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill)
    {
    }
    bool in(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    Color& at(int x, int y) { return px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)]; }
    const Color& at(int x, int y) const
    {
        return px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
    }
    void set(int x, int y, Color c)
    {
        if (in(x, y))
            at(x, y) = c;
    }
    // Paints only over pixels that are already opaque (decals on a shape).
    void paint(int x, int y, Color c)
    {
        if (in(x, y) && at(x, y).a != 0)
            at(x, y) = c;
    }
    void blit(const Canvas& src, int x0, int y0)
    {
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x)
                if (src.at(x, y).a != 0)
                    set(x0 + x, y0 + y, src.at(x, y));
    }
    Surface surface(bool alpha = true) const
    {
        Surface s(w, h, alpha);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                s.set_at(x, y, at(x, y));
        return s;
    }
};

inline const std::array<Color, 32>& palette()
{
    static const std::array<Color, 32> all{
        pal::rust,   pal::orange_brown, pal::sand_light, pal::sand,       pal::clay,      pal::brown,     pal::dark_brown,
        pal::red_dark, pal::red,        pal::orange,     pal::gold,       pal::yellow,    pal::green_light, pal::green,
        pal::green_dark, pal::teal_dark, pal::blue_dark, pal::blue,       pal::cyan,      pal::white,     pal::grey_light,
        pal::grey,   pal::grey_dark,    pal::slate,      pal::navy,       pal::ink,       pal::magenta,   pal::purple,
        pal::pink_dark, pal::pink,      pal::skin_light, pal::skin};
    return all;
}

// Every visible pixel must be one of the 32 palette colours; a slip in a maker fails the build here.
inline void require_palette(const Canvas& c, const std::string& what)
{
    for (const Color& p : c.px) {
        if (p.a == 0)
            continue;
        bool ok = false;
        for (const Color& q : palette())
            ok = ok || (q.r == p.r && q.g == p.g && q.b == p.b);
        if (!ok)
            throw std::logic_error(what + ": colour off the palette (" + std::to_string(p.r) + ", " +
                                   std::to_string(p.g) + ", " + std::to_string(p.b) + ")");
    }
}

inline void save(const Canvas& c, const Context& ctx, bool alpha = true)
{
    require_palette(c, ctx.out.filename().string());
    save_png(c.surface(alpha), ctx.out);
}

// 4 x 4 Bayer threshold in (0, 1).
inline double bayer(int x, int y)
{
    static constexpr int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (m[y & 3][x & 3] + 0.5) / 16.0;
}

// a where t = 0, b where t = 1, an ordered checker mix between.
inline Color dither(Color a, Color b, double t, int x, int y) { return t > bayer(x, y) ? b : a; }

// A dithered walk along palette colours; sharp > 1 keeps flat bands with a narrow dithered seam.
inline Color ramp(const std::vector<Color>& stops, double t, int x, int y, double sharp = 1.0)
{
    const double p = std::clamp(t, 0.0, 1.0) * static_cast<double>(stops.size() - 1);
    const std::size_t i = std::min(static_cast<std::size_t>(p), stops.size() - 2);
    const double f = std::clamp((p - static_cast<double>(i) - 0.5) * sharp + 0.5, 0.0, 1.0);
    return dither(stops[i], stops[i + 1], f, x, y);
}

inline std::uint32_t hash3(int x, int y, std::uint32_t seed)
{
    std::uint32_t h = seed * 0x9E3779B1u ^ static_cast<std::uint32_t>(x) * 0x85EBCA77u ^
                      static_cast<std::uint32_t>(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}
inline double hash01(int x, int y, std::uint32_t seed) { return hash3(x, y, seed) / 4294967296.0; }

inline double uniform(std::mt19937& rng, double lo, double hi)
{
    return lo + (hi - lo) * (static_cast<double>(rng()) / 4294967296.0);
}
inline int uniform_int(std::mt19937& rng, int lo, int hi) // both included
{
    return lo + static_cast<int>(rng() % static_cast<std::uint32_t>(hi - lo + 1));
}

// Voronoi stones: the nearest and second-nearest site of a jittered grid, for rock walls and faces.
struct Cell {
    double d1 = 1e9, d2 = 1e9; // distances to the two nearest sites
    double sx = 0, sy = 0;     // the nearest site
    std::uint32_t id = 0;
};
inline Cell voronoi(double x, double y, double size, std::uint32_t seed, double squash = 1.0)
{
    Cell c;
    const double ys = y * squash;
    const int gx = static_cast<int>(std::floor(x / size)), gy = static_cast<int>(std::floor(ys / size));
    for (int j = gy - 1; j <= gy + 1; ++j)
        for (int i = gx - 1; i <= gx + 1; ++i) {
            const double px = (i + 0.15 + 0.7 * hash01(i, j, seed)) * size;
            const double py = (j + 0.15 + 0.7 * hash01(i, j, seed + 1)) * size;
            const double d = std::hypot(x - px, ys - py);
            if (d < c.d1) {
                c.d2 = c.d1;
                c.d1 = d;
                c.sx = px;
                c.sy = py / squash;
                c.id = hash3(i, j, seed + 2);
            } else if (d < c.d2) {
                c.d2 = d;
            }
        }
    return c;
}

} // namespace assetgen::env

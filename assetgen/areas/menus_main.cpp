// Pictures of the main menu, the team choice and the end screen: a dusk cove behind wooden signs,
// plank buttons with carved letters, chained title boards, name plates and the winners' stage.
// Every picture is drawn at its own pixel grid and sized so that, at the scale the menu gives it,
// it lands where the menu layout expects it.
#include "assetgen/Manifest.hpp"
#include "assetgen/Paint.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace assetgen {
namespace {

namespace fs = std::filesystem;

// Three shades and an outline: light (upper left), body, shade (lower right), edge.
struct Ramp {
    Color hi, mid, lo, edge;
};

const Ramp kWood{pal::sand, pal::clay, pal::brown, pal::dark_brown};
const Ramp kDarkWood{pal::clay, pal::brown, pal::dark_brown, pal::ink};
const Ramp kIron{pal::grey_light, pal::grey, pal::grey_dark, pal::navy};
const Ramp kRope{pal::sand_light, pal::sand, pal::clay, pal::brown};
const Ramp kBrass{pal::yellow, pal::gold, pal::orange, pal::dark_brown};
const Ramp kParchment{pal::sand_light, pal::skin_light, pal::sand, pal::clay};

// Crew colours for lettering, in team order.
const std::array<Ramp, 4> kCrew{{
    {pal::cyan, pal::blue, pal::blue_dark, pal::navy},          // Captain Clown Nose: his blue coat
    {pal::orange, pal::red, pal::red_dark, pal::dark_brown},    // Crabby: a red shell
    {pal::green_light, pal::green, pal::green_dark, pal::teal_dark}, // Fierce Tooth: sea-green
    {pal::pink, pal::pink_dark, pal::purple, pal::dark_brown},  // Pink Star
}};
const std::array<const char*, 4> kCrewName{"Captain Clown Nose", "Crabby", "Fierce Tooth", "Pink Star"};

// ---- Small pixel tools -------------------------------------------------------------------------

bool on(const Surface& s, int x, int y)
{
    return x >= 0 && y >= 0 && x < s.width() && y < s.height() && s.get_at(x, y).a > 0;
}

void dot(Surface& s, int x, int y, Color c)
{
    if (x >= 0 && y >= 0 && x < s.width() && y < s.height())
        s.set_at(x, y, c);
}

Surface trimmed(const Surface& s)
{
    int x0 = s.width(), y0 = s.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.get_at(x, y).a > 0) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0)
        return Surface(1, 1);
    return s.copy_rect(plat::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1));
}

// Overwrites dst with every opaque pixel of src (no blending: pixel art stays on the palette).
void stamp(Surface& dst, const Surface& src, int ox, int oy)
{
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            const Color c = src.get_at(x, y);
            if (c.a > 0)
                dot(dst, ox + x, oy + y, c);
        }
}

// Each pixel of a becomes a k x k block: the picture keeps its art grid when shown larger.
Surface blocks(const Surface& s, int k) { return upscale(s, k); }

// The game font as hard-edged glyphs: anti-aliasing would smear at the sizes the menus blow them up to.
Surface glyph_mask(const fs::path& font, int size, const std::string& words)
{
    const Surface t = text(font, size, words, pal::white);
    Surface m(t.width(), t.height());
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x)
            if (t.get_at(x, y).a >= 120)
                m.set_at(x, y, pal::white);
    return trimmed(m);
}

// The font size at which the words' glyphs fit in w x h (glyphs grow with the size, so a binary search).
int fitted_size(const fs::path& font, const std::string& words, int w, int h)
{
    int lo = 6, hi = h * 2 + 2; // lo always fits (or is the floor), hi never does
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        const Surface m = glyph_mask(font, mid, words);
        (m.width() <= w && m.height() <= h ? lo : hi) = mid;
    }
    return lo;
}

// The largest glyphs of the words that fit in w x h.
Surface fitted_mask(const fs::path& font, const std::string& words, int w, int h)
{
    return glyph_mask(font, fitted_size(font, words, w, h), words);
}

// Title letters: a lit top, a shaded foot, an outline `edge_px` thick and a hard drop shadow down-right.
Surface big_letters(const Surface& mask, const Ramp& r, Color shadow, int drop = 1, int edge_px = 1)
{
    const int pad = edge_px;
    const int w = mask.width() + 2 * pad + drop, h = mask.height() + 2 * pad + drop;
    auto in = [&](int x, int y) { return on(mask, x - pad, y - pad); };
    Surface body(w, h); // letters and their outline
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int dy = -edge_px; dy <= edge_px && body.get_at(x, y).a == 0; ++dy)
                for (int dx = -edge_px; dx <= edge_px; ++dx)
                    if ((edge_px == 1 || dx * dx + dy * dy <= edge_px * edge_px + 1) && in(x + dx, y + dy)) {
                        body.set_at(x, y, pal::white);
                        break;
                    }
    Surface out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (on(body, x - drop, y - drop))
                out.set_at(x, y, shadow);
    const int height = mask.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!on(body, x, y))
                continue;
            if (!in(x, y)) {
                out.set_at(x, y, r.edge);
                continue;
            }
            const double t = static_cast<double>(y - pad) / std::max(1, height - 1);
            Color c = t < 0.36 ? r.hi : (t > 0.7 ? r.lo : r.mid);
            if (!in(x, y - 1) && t < 0.6)
                c = r.hi;
            else if (!in(x, y + 1) && t > 0.45)
                c = r.lo;
            out.set_at(x, y, c);
        }
    return out;
}

// Letters cut into wood: a dark groove whose lower-right wall catches the light, and a pale lip
// where the cut meets the surface below it.
void carve(Surface& s, const Surface& mask, int ox, int oy, const Ramp& wood)
{
    auto m = [&](int x, int y) { return on(mask, x, y); };
    for (int y = -1; y <= mask.height(); ++y)
        for (int x = -1; x <= mask.width(); ++x) {
            if (m(x, y)) {
                const bool lit_wall = !m(x + 1, y) || !m(x, y + 1);
                const bool dark_wall = !m(x - 1, y) || !m(x, y - 1);
                dot(s, ox + x, oy + y, lit_wall && !dark_wall ? wood.lo : wood.edge);
            } else if (m(x, y - 1) || m(x - 1, y - 1)) {
                if (on(s, ox + x, oy + y))
                    dot(s, ox + x, oy + y, wood.hi);
            }
        }
}

// Fills a shape with wood grain and shades it: an outline on its own border, the next ring lit where
// it faces up or left and shaded where it faces down or right.
void shade_wood(Surface& s, const Surface& mask, int ox, int oy, const Ramp& r, int seed, double grain = 1.0)
{
    auto m = [&](int x, int y) { return on(mask, x, y); };
    auto border = [&](int x, int y) {
        return m(x, y) && (!m(x - 1, y) || !m(x + 1, y) || !m(x, y - 1) || !m(x, y + 1));
    };
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x) {
            if (!m(x, y))
                continue;
            Color c = r.mid;
            const double n = fractal(x * 0.06 * grain + seed * 3.7, y * 0.55 + seed * 1.3, 3, seed);
            if (n > 0.3)
                c = r.lo;
            else if (n < -0.36)
                c = r.hi;
            if (border(x, y))
                c = r.edge;
            else if (border(x - 1, y) || border(x, y - 1))
                c = r.hi;
            else if (border(x + 1, y) || border(x, y + 1))
                c = r.lo;
            dot(s, ox + x, oy + y, c);
        }
}

Surface rect_mask(int w, int h, int clip = 1)
{
    Surface m(w, h);
    rect(m, 0, 0, w, h, pal::white);
    for (int i = 0; i < clip; ++i)
        for (int j = 0; j < clip - i; ++j) {
            m.set_at(i, j, pal::clear);
            m.set_at(w - 1 - i, j, pal::clear);
            m.set_at(i, h - 1 - j, pal::clear);
            m.set_at(w - 1 - i, h - 1 - j, pal::clear);
        }
    return m;
}

// A board of horizontal planks, each with its own lit top row, shaded bottom row and grain.
Surface board(int w, int h, int planks, const Ramp& r, int seed)
{
    Surface s(w, h);
    shade_wood(s, rect_mask(w, h), 0, 0, r, seed);
    const int inner = h - 2;
    for (int p = 1; p < planks; ++p) {
        const int y = 1 + inner * p / planks;
        for (int x = 1; x < w - 1; ++x) {
            dot(s, x, y, r.edge);
            dot(s, x, y - 1, r.lo);
            dot(s, x, y + 1, r.hi);
        }
    }
    return s;
}

void nail(Surface& s, int x, int y)
{
    dot(s, x, y, pal::grey_light);
    dot(s, x + 1, y, pal::grey);
    dot(s, x, y + 1, pal::grey);
    dot(s, x + 1, y + 1, pal::slate);
}

// Rope wound round a board: diagonal strands between two dark edges, standing one pixel proud.
void lashing(Surface& s, int x0, int y0, int y1, int bw)
{
    for (int y = y0 - 1; y <= y1 + 1; ++y)
        for (int x = x0; x < x0 + bw; ++x) {
            Color c;
            if (x == x0 || x == x0 + bw - 1 || y == y0 - 1 || y == y1 + 1)
                c = kRope.edge;
            else {
                const int k = ((x - x0) + (y - y0)) % 3;
                c = k == 0 ? kRope.lo : (k == 1 ? kRope.hi : kRope.mid);
            }
            dot(s, x, y, c);
        }
    // Round the band's corners.
    for (int y : {y0 - 1, y1 + 1}) {
        s.set_at(x0, y, pal::clear);
        s.set_at(x0 + bw - 1, y, pal::clear);
    }
}

// A small iron ring, for chains to hang from.
void ring_bolt(Surface& s, int cx, int cy)
{
    static const std::vector<std::string> g = {
        ".oooo.",
        "ohhmlo",
        "oho.lo",
        "omo.lo",
        "olllmo",
        ".oooo.",
    };
    draw_grid(s, cx - 3, cy - 3, g, {{'o', kIron.edge}, {'h', kIron.hi}, {'m', kIron.mid}, {'l', kIron.lo}});
}

// A vertical iron chain: face-on rings threaded on edge-on links.
Surface chain(int w, int h)
{
    Surface s(w, h);
    const int cx = w / 2;
    static const std::vector<std::string> face = {
        "..oooo..",
        ".ohhhmo.",
        "ohmoomlo",
        "ohmo.olo",
        "ohmo.olo",
        "ohmo.olo",
        "ohmo.olo",
        "ommoollo",
        ".olllmo.",
        "..oooo..",
    };
    static const std::vector<std::string> side = {
        ".oo.",
        "ohmo",
        "ohmo",
        "ohlo",
        "ohlo",
        "omlo",
        "omlo",
        "omlo",
        "omlo",
        ".oo.",
    };
    const std::map<char, Color> key{{'o', kIron.edge}, {'h', kIron.hi}, {'m', kIron.mid}, {'l', kIron.lo}};
    for (int y = -4; y < h; y += 16)
        draw_grid(s, cx - 4, y, face, key);
    for (int y = 4; y < h; y += 16)
        draw_grid(s, cx - 2, y, side, key);
    return s;
}

// ---- The cove behind every menu ----------------------------------------------------------------

Surface cove_backdrop(std::mt19937& rng)
{
    const int W = 480, H = 270, horizon = 178;
    Surface s(W, H, false);
    // Dusk sky in bands, each seam dithered over a few rows so the steps read as a gradient.
    const std::vector<std::pair<int, Color>> sky = {
        {0, pal::navy},  {52, pal::purple}, {98, pal::pink_dark},
        {132, pal::pink}, {158, pal::sand},  {horizon, pal::sand}};
    auto banded = [](const std::vector<std::pair<int, Color>>& bands, int x, int y) {
        std::size_t b = 0;
        while (b + 1 < bands.size() && y >= bands[b + 1].first)
            ++b;
        if (b + 1 < bands.size()) {
            const int to_next = bands[b + 1].first - y;
            if (to_next == 1 || (to_next == 2 && (x + y) % 2 == 0) || (to_next == 3 && x % 4 == (y % 2) * 2))
                return bands[b + 1].second;
        }
        return bands[b].second;
    };
    for (int y = 0; y < horizon; ++y)
        for (int x = 0; x < W; ++x)
            s.set_at(x, y, banded(sky, x, y));
    // Stars in the deep blue.
    std::uniform_int_distribution<int> sx(0, W - 1), sy(2, 64);
    for (int i = 0; i < 50; ++i) {
        const int x = sx(rng), y = sy(rng);
        s.set_at(x, y, y < 46 ? (i % 3 ? pal::grey : pal::grey_light) : pal::pink_dark);
        if (i % 9 == 0 && y < 40) {
            s.set_at(x, y, pal::white);
            for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
                dot(s, x + dx, y + dy, pal::grey);
        }
    }
    // The low sun, half sunk, crossed by bars of haze.
    const double sun_x = 318, sun_r = 26;
    for (int y = horizon - 30; y < horizon; ++y)
        for (int x = static_cast<int>(sun_x - 30); x < sun_x + 30; ++x) {
            const double d = std::hypot(x + 0.5 - sun_x, y + 0.5 - horizon);
            if (d > sun_r)
                continue;
            Color c = d < sun_r - 4 ? pal::yellow : pal::gold;
            if (y == horizon - 5 || y == horizon - 10 || y == horizon - 15)
                c = pal::orange;
            s.set_at(x, y, c);
        }
    // Heaped clouds, dark on top and lit from below by the sun.
    auto cloud = [&](int cx, int cy, int len, Color top, Color body, Color lit, int seed) {
        std::mt19937 local(static_cast<unsigned>(seed));
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        std::vector<std::array<double, 3>> puffs;
        const int n = 3 + len / 14;
        for (int i = 0; i < n; ++i) {
            const double t = n > 1 ? static_cast<double>(i) / (n - 1) * 2 - 1 : 0;
            const double r = (4.0 + 7.0 * (1 - t * t)) * (0.85 + 0.25 * u(local)) * len / 44.0 + 2;
            puffs.push_back({cx + t * len * 0.9, cy + 2.0, r});
            if (i + 1 < n) // a smaller puff riding between two big ones
                puffs.push_back({cx + (t + 1.0 / (n - 1)) * len * 0.9, cy - r * 0.35, r * 0.7});
        }
        auto inside = [&](int x, int y) {
            if (y > cy + 1)
                return false; // flat base
            for (const auto& p : puffs) {
                const double dx = (x + 0.5 - p[0]) / (p[2] * 1.3), dy = (y + 0.5 - p[1]) / p[2];
                if (dx * dx + dy * dy <= 1)
                    return true;
            }
            return false;
        };
        for (int y = cy - len; y <= cy + 1; ++y)
            for (int x = cx - 2 * len; x <= cx + 2 * len; ++x) {
                if (x < 0 || x >= W || y < 0 || !inside(x, y))
                    continue;
                Color c = body;
                if (!inside(x, y + 2))
                    c = lit;
                else if (!inside(x, y - 1) || !inside(x - 1, y - 1))
                    c = top;
                s.set_at(x, y, c);
            }
    };
    cloud(118, 74, 44, pal::purple, pal::pink_dark, pal::pink, 1);
    cloud(250, 62, 20, pal::purple, pal::pink_dark, pal::pink, 6);
    cloud(404, 112, 40, pal::purple, pal::purple, pal::pink, 2);
    cloud(60, 146, 24, pal::pink_dark, pal::pink_dark, pal::sand, 4);
    cloud(446, 158, 20, pal::pink_dark, pal::pink_dark, pal::sand_light, 5);

    // A ship at anchor on the horizon, dark against the glow.
    static const std::vector<std::string> ship = {
        "........o...........",
        "........o.....o.....",
        ".......ooo....o.....",
        "......ooooo..ooo....",
        ".....oooooo.ooooo...",
        "....ooooooo.ooooo...",
        "........o..oooooo...",
        "..o.....o.....o.....",
        "..oooooooooooooooo..",
        "...ooooooooooooooo..",
        "....ooooooooooooo...",
    };
    draw_grid(s, 168, horizon - 11, ship, {{'o', pal::purple}});
    // A far island with two palms.
    for (int x = 196; x < 250; ++x) {
        const double u = (x - 223) / 27.0;
        const int top = horizon - static_cast<int>(std::round(6 * (1 - u * u)));
        for (int y = top; y < horizon; ++y)
            s.set_at(x, y, pal::pink_dark);
    }
    static const std::vector<std::string> far_palm = {
        ".oo.oo.",
        "o..o..o",
        "...o...",
        "...o...",
        "....o..",
        "....o..",
    };
    draw_grid(s, 212, horizon - 11, far_palm, {{'o', pal::pink_dark}});
    draw_grid(s, 224, horizon - 10, far_palm, {{'o', pal::pink_dark}});

    // The sea: pale at the horizon, teal and deep below, combed by short wave strokes.
    const std::vector<std::pair<int, Color>> sea = {
        {horizon, pal::pink_dark},
        {horizon + 2, pal::slate},
        {horizon + 10, pal::blue_dark},
        {horizon + 42, pal::teal_dark}};
    for (int y = horizon; y < H; ++y)
        for (int x = 0; x < W; ++x)
            s.set_at(x, y, banded(sea, x, y));
    std::uniform_int_distribution<int> wx(0, W - 1), wy(horizon + 4, H - 1);
    for (int i = 0; i < 260; ++i) {
        const int x = wx(rng), y = wy(rng);
        const int len = 2 + (y - horizon) / 10;
        const Color c = y < horizon + 42 ? pal::blue : pal::green_dark;
        for (int k = 0; k < len; ++k)
            dot(s, x + k, y, c);
        if (y > horizon + 34 && i % 3 == 0)
            dot(s, x + len / 2, y - 1, pal::blue_dark);
    }
    // The sun's glitter, widening toward us.
    for (int y = horizon + 1; y < H; y += 2) {
        const int spread = 6 + (y - horizon) / 2;
        std::uniform_int_distribution<int> gx(static_cast<int>(sun_x) - spread, static_cast<int>(sun_x) + spread);
        const int n = 3 + (y - horizon) / 16;
        for (int i = 0; i < n; ++i) {
            const int x = gx(rng);
            const int len = 1 + (y - horizon) / 22 + i % 3;
            const Color c = (i + y) % 4 == 0 ? pal::yellow : pal::gold;
            for (int k = 0; k < len; ++k)
                dot(s, x + k, y, c);
        }
    }

    // A beach curving round the foot of the cove, foam along its edge.
    for (int x = 0; x < W; ++x) {
        const double u = (x - 250) / 250.0;
        const int shore =
            257 - static_cast<int>(std::round(12 * u * u - noise(x * 0.08, 0.2, 0, 13)));
        for (int y = shore; y < H; ++y) {
            Color c = fractal(x * 0.07, y * 0.3, 2, 15) > 0.2 ? pal::clay : pal::sand;
            if (y == shore)
                c = (x / 3) % 4 == 0 ? pal::grey_light : pal::white;
            else if (y == shore + 1)
                c = pal::clay;
            else if (y == shore + 2 && x % 2 == 0)
                c = pal::clay;
            s.set_at(x, y, c);
        }
        if ((x / 5) % 3 != 0)
            dot(s, x, shore - 3, pal::grey);
        if ((x / 7) % 4 == 1)
            dot(s, x, shore - 6, pal::blue);
    }

    // Cliffs framing the cove: layered rock in shadow, a warm rim where the sunset catches it,
    // grass along the top.
    auto is_rock = [](Color c) {
        return c == pal::ink || c == pal::navy || c == pal::slate || c == pal::rust || c == pal::orange_brown ||
               c == pal::green_dark || c == pal::green;
    };
    Surface rock(W, H);
    // Rock as stacked boulders: cells around scattered seeds, wider than tall, with dark cracks
    // between them and their upper-left faces catching the last light.
    std::vector<std::array<double, 2>> seeds;
    std::uniform_real_distribution<double> jitter(-4.0, 4.0);
    for (int gy = -1; gy < H / 11 + 2; ++gy)
        for (int gx = -1; gx < W / 20 + 2; ++gx)
            seeds.push_back({gx * 20.0 + (gy % 2) * 10.0 + jitter(rng) * 1.5, gy * 11.0 + jitter(rng)});
    auto boulder = [&](int x, int y) {
        double d1 = 1e9, d2 = 1e9;
        std::array<double, 2> best{};
        for (const auto& sd : seeds) {
            const double dx = x + 0.5 - sd[0], dy = (y + 0.5 - sd[1]) * 1.6;
            if (std::abs(dx) > 34 || std::abs(dy) > 34)
                continue;
            const double d = std::hypot(dx, dy);
            if (d < d1) {
                d2 = d1;
                d1 = d;
                best = sd;
            } else if (d < d2) {
                d2 = d;
            }
        }
        if (d2 - d1 < 1.3)
            return pal::ink;
        const double lx = x + 0.5 - best[0], ly = (y + 0.5 - best[1]) * 1.6;
        const double toward_light = -(lx + ly) / std::max(1.0, d2);
        if (toward_light > 0.32)
            return pal::slate;
        if (toward_light < -0.38 && d2 - d1 < 3.5)
            return pal::ink;
        return pal::navy;
    };
    auto cliff = [&](bool left) {
        const double reach = left ? 126 : 104, high = left ? 38 : 86;
        std::vector<int> tops(W, H);
        for (int d = 0; d < W; ++d) {
            const double t = d / reach;
            const double top = high + (horizon + 70 - high) * std::pow(t, 2.2) +
                               14 * fractal(d * 0.035, left ? 1.3 : 4.1, 3, 3);
            tops[static_cast<std::size_t>(d)] = static_cast<int>(top);
        }
        for (int d = 0; d < W; ++d) {
            const int top = tops[static_cast<std::size_t>(d)];
            if (top >= H)
                continue;
            const int px = left ? d : W - 1 - d;
            const bool flat = d + 1 < W && tops[static_cast<std::size_t>(d + 1)] - top <= 1;
            for (int y = std::max(0, top); y < H; ++y) {
                Color c = boulder(px, y);
                // Moss on the lit faces near the top.
                if (c == pal::slate && y - top < 40 && fractal(px * 0.09, y * 0.09, 2, 14) > 0.12 - (y - top) * 0.006)
                    c = y - top < 20 ? pal::green : pal::green_dark;
                if (y - top < 2)
                    c = flat ? (y == top ? pal::green : pal::green_dark) : pal::slate;
                rock.set_at(px, y, c);
            }
            // Grass hanging over the edge.
            if (flat && (d * 7) % 5 < 2)
                for (int k = 2; k < 2 + (d * 3) % 4; ++k)
                    dot(rock, px, top + k, pal::green_dark);
        }
    };
    cliff(true);
    cliff(false);
    // The rim facing the open sea, two pixels wide, brightest on the edge.
    for (int y = 0; y < H; ++y)
        for (int x = 1; x < W - 1; ++x) {
            if (!on(rock, x, y))
                continue;
            const bool left_side = x < W / 2;
            const int out = left_side ? x + 1 : x - 1, in = left_side ? x - 1 : x + 1;
            const Color c = rock.get_at(x, y);
            if (c == pal::green || c == pal::green_dark)
                continue;
            if (!on(rock, out, y))
                rock.set_at(x, y, y < horizon ? pal::orange_brown : pal::slate);
            else if (!on(rock, left_side ? x + 2 : x - 2, y) && on(rock, in, y))
                rock.set_at(x, y, y < horizon ? pal::rust : pal::navy);
        }
    stamp(s, rock, 0, 0);
    // Foam where the sea meets the rock.
    for (int y = horizon + 1; y < H; ++y)
        for (int x = 1; x < W - 1; ++x) {
            if (is_rock(s.get_at(x, y)) || on(rock, x, y))
                continue;
            if ((on(rock, x - 1, y) || on(rock, x + 1, y)) && (y + x / 3) % 5 < 3)
                s.set_at(x, y, y < horizon + 30 ? pal::grey : pal::grey_light);
        }
    // Palms on the cliff tops, in silhouette against the sky.
    static const std::vector<std::string> crown = {
        "..........xxx.......xxx..........",
        "......xxxxxxxxx...xxxxxxxxx......",
        "...xxxxxxxxxxxxx.xxxxxxxxxxxxx...",
        ".xxxxxx.x.x..xxxxxxx..x.x.xxxxxx.",
        "xxxx.x.x.....xxxxxxx.....x.x.xxxx",
        "xxx.........xxxxxxxxx.........xxx",
        "xx.........xxxx.x.xxxx.........xx",
        "x.........xxx.x...x.xxx.........x",
        "x........xxx..........xxx.......x",
        "........xx.x..........x.xx.......",
        ".......xx...............xx.......",
        ".......x.................x.......",
        "......x...................x......",
    };
    auto palm_silhouette = [&](int bx, int by, int lean, int height) {
        int tx = bx, ty = by;
        for (int i = 0; i < height; ++i) {
            tx = bx + lean * i * i / (height * 4);
            ty = by - i;
            for (int k = 0; k < (i < height / 2 ? 3 : 2); ++k)
                dot(s, tx + k - 1, ty, pal::ink);
        }
        draw_grid(s, tx - 16, ty - 5, crown, {{'x', pal::ink}});
    };
    palm_silhouette(20, 44, 3, 30);
    palm_silhouette(50, 56, 5, 24);
    palm_silhouette(W - 30, 92, -4, 28);
    return s;
}

// ---- Plank buttons -----------------------------------------------------------------------------

// A hard shadow one pixel down and right, so a button stands off whatever it is drawn on.
Surface with_shadow(const Surface& s)
{
    Surface out(s.width() + 1, s.height() + 1);
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.get_at(x, y).a > 0)
                out.set_at(x + 1, y + 1, pal::ink);
    stamp(out, s, 0, 0);
    return out;
}

// A plank with its words carved in the middle and rope wound round both ends.
Surface carved_plank(const fs::path& font, const std::string& words, int w, int h, int seed)
{
    Surface s = board(w, h, 1, kWood, seed);
    const int rope_w = std::max(4, h / 5), inset = std::max(3, w / 20), gap = std::max(2, w / 32);
    lashing(s, inset, 1, h - 2, rope_w);
    lashing(s, w - inset - rope_w, 1, h - 2, rope_w);
    const int left = inset + rope_w + gap, right = w - inset - rope_w - gap;
    const Surface mask = fitted_mask(font, words, right - left, h - 6);
    carve(s, mask, left + (right - left - mask.width()) / 2, (h - mask.height()) / 2, kWood);
    return with_shadow(s);
}

// A signpost plank pointing left.
Surface pointing_plank(const fs::path& font, const std::string& words, int w, int h, int seed)
{
    Surface mask(w, h);
    const int tip = h / 2 + 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double mid = (h - 1) / 2.0;
            const bool head = x < tip && std::abs(y - mid) <= (x + 0.5) * (mid + 0.5) / tip;
            const bool shaft = x >= tip && y >= 2 && y < h - 2 && x < w;
            if (head || shaft)
                mask.set_at(x, y, pal::white);
        }
    mask.set_at(w - 1, 2, pal::clear);
    mask.set_at(w - 1, h - 3, pal::clear);
    Surface s(w, h);
    shade_wood(s, mask, 0, 0, kWood, seed);
    nail(s, tip + 1, h / 2 - 1);
    const int rope_w = std::max(4, h / 6);
    lashing(s, w - 4 - rope_w, 3, h - 4, rope_w);
    const int left = tip + 5, right = w - 4 - rope_w - 3;
    const Surface m = fitted_mask(font, words, right - left, h - 10);
    carve(s, m, left + (right - left - m.width()) / 2, (h - m.height()) / 2, kWood);
    return with_shadow(s);
}

// A stubby wooden arrow; the light stays upper left whichever way it points.
Surface arrow(bool right)
{
    const int w = 24, h = 22;
    Surface mask(w, h);
    const double mid = (h - 1) / 2.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool head = x < 12 && std::abs(y - mid) <= x * 0.95 + 0.6;
            const bool shaft = x >= 11 && y >= 6 && y <= 15;
            if (head || shaft)
                mask.set_at(right ? w - 1 - x : x, y, pal::white);
        }
    Surface s(w, h);
    shade_wood(s, mask, 0, 0, kBrass, 11, 0.0);
    // A groove along the shaft, as on a cast brass pointer.
    for (int x = 9; x < 21; ++x) {
        dot(s, right ? w - 1 - x : x, 10, kBrass.lo);
        dot(s, right ? w - 1 - x : x, 11, kBrass.hi);
    }
    return s;
}

// The game's name in big gold letters with a gull wheeling off its last letter.
Surface game_title(const fs::path& font)
{
    static const std::vector<std::string> gull = {
        "kk..........................kk....",
        "okkk......................kkko....",
        ".okwwo..................owwko.....",
        "..owwwwo..............owwwwo......",
        "...owwwwwo..........owwwwwo.......",
        "....oowwwwwo......owwwwwoo........",
        "......oowwwwwo..owwwwwoo..oooo....",
        "........oowwwwoowwwwoo...owwwwo...",
        "..........owwwwwwwwwwooooowwewwoo.",
        "..........ogwwwwwwwwwwwwwwwwwwwyyy",
        "...........oggwwwwwwwwwwwwwwwoyyo.",
        "............ooggggwwwwwwggggoo....",
        "..............oooooggggoooooo.....",
        "...................oooo...........",
    };
    const Surface letters = big_letters(fitted_mask(font, "Gullstrike", 150, 26), kBrass, pal::ink, 2);
    const int gw = static_cast<int>(gull[0].size());
    Surface s(letters.width() + gw - 16, letters.height() + 6);
    stamp(s, letters, 0, 6);
    draw_grid(s, letters.width() - 16, 0, gull,
              {{'o', pal::slate}, {'w', pal::white}, {'g', pal::grey_light}, {'k', pal::grey_dark}, {'e', pal::ink},
               {'y', pal::gold}});
    return s;
}

// ---- Boards ------------------------------------------------------------------------------------

// A dark wooden frame `f` pixels wide, shaded as one piece so its inner edge reads as a step down.
void frame(Surface& s, int x0, int y0, int w, int h, int f, int seed)
{
    Surface m(w, h);
    rect(m, 0, 0, w, h, pal::white);
    rect(m, f, f, w - 2 * f, h - 2 * f, pal::clear);
    for (auto [cx, cy] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
        m.set_at(cx, cy, pal::clear);
    shade_wood(s, m, x0, y0, kDarkWood, seed, 0.5);
}

// A signboard of planks with two ring bolts along its top for chains, a title in big letters.
Surface chained_sign(const fs::path& font, const std::string& words, int w, int h, int bolt_x)
{
    const int top = 6;
    Surface s(w, h);
    stamp(s, board(w, h - top, 3, kWood, 21), 0, top);
    frame(s, 0, top, w, h - top, 4, 22);
    for (int x : {5, w - 7})
        for (int y : {top + 5, h - 7})
            nail(s, x, y);
    // Ring bolts on brass plates: the chains hook on here.
    static const std::vector<std::string> plate = {
        "ooooooooo",
        "ohhhhhhmo",
        "ohnmmmnlo",
        "ommmmmmlo",
        "ollllllmo",
        "ooooooooo",
    };
    for (int bx : {bolt_x, w - 1 - bolt_x}) {
        draw_grid(s, bx - 4, top + 1, plate,
                  {{'o', kBrass.edge}, {'h', kBrass.hi}, {'m', kBrass.mid}, {'l', kBrass.lo}, {'n', pal::grey_light}});
        ring_bolt(s, bx, 5);
    }
    const Surface m = fitted_mask(font, words, w - 28, h - top - 14);
    const Surface letters = big_letters(m, kBrass, pal::ink, 2);
    stamp(s, letters, (w - letters.width()) / 2, top + 1 + (h - top - letters.height()) / 2);
    return s;
}

// A parchment panel in a wooden frame with brass corners.
Surface parchment_panel(int w, int h, std::mt19937& rng)
{
    Surface s = board(w, h, 1, kDarkWood, 31);
    const int f = 4;
    Surface inner(w - 2 * f, h - 2 * f);
    for (int y = 0; y < inner.height(); ++y)
        for (int x = 0; x < inner.width(); ++x) {
            const double n = fractal(x * 0.05, y * 0.09, 3, 17);
            Color c = n > 0.22 ? kParchment.mid : kParchment.hi;
            if (n < -0.35)
                c = kParchment.lo;
            inner.set_at(x, y, c);
        }
    // Sunk into the frame: shadowed along the top and left, lit along the bottom and right.
    for (int x = 0; x < inner.width(); ++x) {
        inner.set_at(x, 0, kDarkWood.edge);
        inner.set_at(x, 1, kParchment.lo);
        inner.set_at(x, inner.height() - 1, kDarkWood.hi);
    }
    for (int y = 0; y < inner.height(); ++y) {
        inner.set_at(0, y, kDarkWood.edge);
        if (y > 0)
            inner.set_at(1, y, kParchment.lo);
        inner.set_at(inner.width() - 1, y, kDarkWood.hi);
    }
    std::uniform_int_distribution<int> px(3, inner.width() - 4), py(3, inner.height() - 4);
    for (int i = 0; i < inner.width() * inner.height() / 90; ++i)
        inner.set_at(px(rng), py(rng), kParchment.lo);
    stamp(s, inner, f, f);
    static const std::vector<std::string> corner = {
        "ooooooo",
        "ohhhhmo",
        "ohmmmo.",
        "ohmlo..",
        "ohmo...",
        "omo....",
        "oo.....",
    };
    const std::map<char, Color> key{{'o', kBrass.edge}, {'h', kBrass.hi}, {'m', kBrass.mid}, {'l', kBrass.lo}};
    Surface c(7, 7);
    draw_grid(c, 0, 0, corner, key);
    stamp(s, c, 0, 0);
    Surface cr = c.flipped_x();
    stamp(s, cr, w - 7, 0);
    Surface cb(7, 7), cbr(7, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            cb.set_at(x, y, c.get_at(x, 6 - y));
            cbr.set_at(x, y, c.get_at(6 - x, 6 - y));
        }
    stamp(s, cb, 0, h - 7);
    stamp(s, cbr, w - 7, h - 7);
    nail(s, 2, 2);
    nail(s, w - 4, 2);
    nail(s, 2, h - 4);
    nail(s, w - 4, h - 4);
    return s;
}

// Lines of title letters stacked and centred, each shaded on its own; the outlines of two lines may touch.
Surface stacked_letters(const fs::path& font, int size, const std::vector<std::string>& lines, const Ramp& r)
{
    std::vector<Surface> rows;
    int w = 0, h = 0;
    for (const auto& l : lines) {
        rows.push_back(big_letters(glyph_mask(font, size, l), r, pal::ink, 1));
        w = std::max(w, rows.back().width());
        h += rows.back().height() - (h > 0 ? 2 : 0);
    }
    Surface out(w, h);
    int y = 0;
    for (const auto& row : rows) {
        // Later lines go under the earlier ones' shadows: stamp only onto empty pixels.
        for (int yy = 0; yy < row.height(); ++yy)
            for (int xx = 0; xx < row.width(); ++xx) {
                const int x = (w - row.width()) / 2 + xx;
                if (row.get_at(xx, yy).a > 0 && (!on(out, x, y + yy) || out.get_at(x, y + yy) == pal::ink))
                    out.set_at(x, y + yy, row.get_at(xx, yy));
            }
        y += row.height() - 2;
    }
    return out;
}

// A crew's name as the plates letter it: the long one over two lines.
std::vector<std::string> plate_lines(int team)
{
    if (team == 0)
        return {"Captain", "Clown Nose"};
    return {kCrewName[static_cast<std::size_t>(team)]};
}

// The largest font size at which a crew's name fits in w x h.
int plate_fit(const fs::path& font, int team, int w, int h)
{
    int lo = 6, hi = h * 2 + 2;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        const Surface m = stacked_letters(font, mid, plate_lines(team), kWood);
        (m.width() <= w && m.height() <= h ? lo : hi) = mid;
    }
    return lo;
}

// Names keep close to one size from plate to plate: a short name may grow only a little past the
// size the longest one needs.
int plate_size(const fs::path& font, int team, int w, int h)
{
    int common = 99;
    for (int t = 0; t < 4; ++t)
        common = std::min(common, plate_fit(font, t, w, h));
    return std::min(plate_fit(font, team, w, h), common * 4 / 3);
}

// A pedestal to stand a crew member on, w x h pixels drawn in k x k blocks: a deck on top, a name
// board on the front lettered in the crew's colours (team -1: a blank board).
Surface name_plate(const fs::path& font, int team, int w, int h, int k)
{
    const int aw = w / k, ah = h / k, deck = 7;
    Surface art(aw, ah);
    // Deck: planks seen end-on from the front, so the seams run up and down.
    Surface top(aw, deck + 1);
    shade_wood(top, rect_mask(aw, deck + 1), 0, 0, kWood, 41, 0.3);
    for (int x = 12; x < aw - 4; x += 13)
        for (int y = 1; y < deck; ++y)
            dot(top, x, y, kWood.lo);
    stamp(art, top, 0, 0);
    stamp(art, board(aw - 6, ah - deck, 1, kDarkWood, 51), 3, deck);
    lashing(art, 6, deck + 2, ah - 4, 5);
    lashing(art, aw - 11, deck + 2, ah - 4, 5);
    if (team >= 0) {
        const int size = plate_size(font, team, aw - 30, ah - deck - 4);
        const Surface letters = stacked_letters(font, size, plate_lines(team), kCrew[static_cast<std::size_t>(team)]);
        stamp(art, letters, (aw - letters.width()) / 2, deck + (ah - deck - letters.height()) / 2);
    }
    return blocks(art, k);
}

// ---- End screen dressing -----------------------------------------------------------------------

// The stage both crews stand on: a plank deck on posts across the whole screen, sand below.
// Its top row is the deck's surface, where the characters' feet go.
Surface stage(int w, int h, std::mt19937& rng)
{
    Surface s(w, h);
    const int deck = 10, beam = 32, sand = h - 24, step = 96;
    // The dark under the deck, deepest right under it.
    for (int y = deck; y < sand; ++y)
        for (int x = 0; x < w; ++x) {
            const int d = y - (deck + beam);
            Color c = d < 10 ? pal::ink : pal::dark_brown;
            if (d >= 8 && d < 12 && (x + y) % 2 == 0)
                c = d < 10 ? pal::dark_brown : pal::ink;
            s.set_at(x, y, c);
        }
    // Cross braces between the posts, as beams of their own.
    for (int x0 = 6; x0 < w; x0 += step) {
        Surface brace(step + 8, sand - deck - beam + 4);
        const int bw = brace.width(), bh = brace.height();
        for (int t = 0; t < bw; ++t)
            for (int k = 0; k < 6; ++k) {
                const int y1 = t * (bh - 6) / bw + k, y2 = (bw - 1 - t) * (bh - 6) / bw + k;
                dot(brace, t, y1, pal::white);
                dot(brace, t, y2, pal::white);
            }
        Surface shaded(bw, bh);
        shade_wood(shaded, brace, 0, 0, kDarkWood, 77, 0.5);
        stamp(s, shaded, x0 + 4, deck + beam - 2);
    }
    // Sand, with a lit crest and a damp shadow along the foot of the posts.
    for (int y = sand; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double n = fractal(x * 0.04, y * 0.2, 3, 23);
            Color c = n > 0.15 ? pal::sand : pal::clay;
            if (y == sand)
                c = pal::sand_light;
            else if (y == sand + 1 && n > -0.1)
                c = pal::sand_light;
            s.set_at(x, y, c);
        }
    // Top of the deck: long planks running along the stage, their butt joints staggered.
    for (int y = 0; y < deck; ++y) {
        const int plank = y / 5, row = y % 5;
        for (int x = 0; x < w; ++x) {
            Color c = row == 0 ? kWood.hi : (row == 4 ? kWood.lo : kWood.mid);
            if (row > 0 && row < 4 && fractal(x * 0.05, y * 0.5 + plank * 3, 2, 61) > 0.3)
                c = kWood.lo;
            if ((x + plank * 37) % 74 == 0 && row < 4)
                c = kWood.edge;
            s.set_at(x, y, c);
        }
    }
    for (int x = 0; x < w; ++x)
        s.set_at(x, deck - 1, kWood.edge);
    // The front beam: two wide planks.
    Surface front = board(w + 2, beam, 2, kDarkWood, 71);
    stamp(s, front, -1, deck);
    // Posts, bound with iron, standing in the sand with a shadow at their foot.
    for (int x0 = -1; x0 < w; x0 += step) {
        for (int x = x0 - 3; x < x0 + 19; ++x)
            dot(s, x, sand + 1, pal::clay), dot(s, x + 1, sand + 2, pal::clay);
        stamp(s, board(16, sand + 3 - (deck - 2), 1, kWood, 81 + x0), x0, deck - 2);
        for (int by : {deck + 4, deck + beam - 8})
            for (int x = 0; x < 16; ++x) {
                dot(s, x0 + x, by, kIron.hi);
                dot(s, x0 + x, by + 1, kIron.mid);
                dot(s, x0 + x, by + 2, kIron.edge);
            }
        nail(s, x0 + 4, deck + 8);
        nail(s, x0 + 10, deck + beam - 4);
    }
    // Shells and pebbles in the sand.
    std::uniform_int_distribution<int> px(0, w - 3), py(sand + 5, h - 3);
    for (int i = 0; i < w / 12; ++i) {
        const int x = px(rng), y = py(rng);
        if (i % 3 == 0) {
            dot(s, x, y, pal::white);
            dot(s, x + 1, y, pal::skin_light);
            dot(s, x, y + 1, pal::pink);
        } else {
            dot(s, x, y, pal::clay);
            dot(s, x + 1, y, pal::brown);
        }
    }
    return s;
}

// A carved tiki pole topped with a gull: faces stacked down its length, touched with paint.
Surface totem(int variant)
{
    const int w = 32, h = 126;
    Surface mask(w, h);
    const int pole_l = 6, pole_r = 25;
    rect(mask, pole_l, 16, pole_r - pole_l + 1, h - 16, pal::white);
    // Each face bulges a little: brows and chins stand out of the pole.
    const int faces = 3, face_h = 34, first = 18;
    for (int f = 0; f < faces; ++f) {
        const int y0 = first + f * face_h;
        rect(mask, pole_l - 2, y0 + 4, pole_r - pole_l + 5, 5, pal::white);  // brow
        rect(mask, pole_l - 1, y0 + 22, pole_r - pole_l + 3, 8, pal::white); // jaw
    }
    rect(mask, 2, h - 8, w - 4, 8, pal::white); // foot
    // The gull on top, wings spread.
    static const std::vector<std::string> gull = {
        "xx..........................xx",
        "xxxx......................xxxx",
        ".xxxxx..................xxxxx.",
        "..xxxxxx......xx......xxxxxx..",
        "...xxxxxxxx..xxxx..xxxxxxxx...",
        "....xxxxxxxxxxxxxxxxxxxxxx....",
        ".....xxxxxxxxxxxxxxxxxxxx.....",
        ".......xxxxxxxxxxxxxxxx.......",
        "...........xxxxxxxxx..........",
        "...........xxxxxxxx...........",
        "..........xxxxxxxxxx..........",
        "..........xxxxxxxxxxx.........",
        ".........xxxxxxxxxxxx.........",
        "........xxxxxxxxxxxxxx........",
        "........xxxxxxxxxxxxxx........",
        ".......xxxxxxxxxxxxxxxx.......",
        ".......xxxxxxxxxxxxxxxx.......",
    };
    if (variant == 0) {
        draw_grid(mask, 1, 1, gull, {{'x', pal::white}});
    } else {
        // A rayed sun disc.
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < w; ++x) {
                const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - 9.5, d = std::hypot(dx, dy);
                const double a = std::atan2(dy, dx), step = 3.14159265 / 4;
                const double off = std::abs(a - std::round(a / step) * step) * d;
                if (d <= 6.8 || (d <= 9.6 && off <= 1.1 - (d - 6.8) * 0.25))
                    mask.set_at(x, y, pal::white);
            }
    }
    Surface s(w, h);
    shade_wood(s, mask, 0, 0, kWood, 91 + variant, 0.15);
    // Paint: the crest first.
    const Color paint = variant == 0 ? pal::blue : pal::green_light;
    const Color paint_dark = variant == 0 ? pal::blue_dark : pal::green;
    if (variant == 0) {
        // Gull: white wings with grey tips, a gold beak.
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < w; ++x) {
                const Color c = s.get_at(x, y);
                if (c.a == 0 || c == kWood.edge)
                    continue;
                const bool tip = x < 6 || x > w - 7;
                s.set_at(x, y, tip ? pal::grey_dark : (c == kWood.lo ? pal::grey_light : pal::white));
            }
        dot(s, 14, 5, pal::ink);
        dot(s, 17, 5, pal::ink);
        dot(s, 15, 7, pal::gold);
        dot(s, 16, 7, pal::gold);
        dot(s, 16, 8, pal::orange);
    } else {
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < w; ++x) {
                const Color c = s.get_at(x, y);
                if (c.a == 0 || (y >= 16 && x >= pole_l && x <= pole_r))
                    continue;
                Color paint_c = c == kWood.lo ? kBrass.lo : (c == kWood.hi ? kBrass.hi : kBrass.mid);
                if (c == kWood.edge)
                    paint_c = kBrass.edge;
                s.set_at(x, y, paint_c);
            }
        dot(s, 13, 8, pal::ink);
        dot(s, 18, 8, pal::ink);
        for (int x : {14, 17})
            dot(s, x, 11, kBrass.edge);
        for (int x : {15, 16})
            dot(s, x, 12, kBrass.edge);
    }
    // Faces: deep eye sockets with painted rims, a nose ridge, a wide mouth with teeth.
    for (int f = 0; f < faces; ++f) {
        const int y0 = first + f * face_h;
        const int style = (f + variant) % 3;
        const int cx = (pole_l + pole_r) / 2;
        // Brow shadow line.
        for (int x = pole_l - 1; x <= pole_r + 1; ++x)
            dot(s, x, y0 + 9, kWood.edge);
        // Eyes.
        for (int side : {-1, 1}) {
            const int ex = cx + side * 5 - (side < 0 ? 1 : 0);
            if (style == 1) {
                // Angry slants.
                for (int k = 0; k < 4; ++k)
                    dot(s, ex - 2 + k, y0 + 11 + (side < 0 ? k / 2 : (3 - k) / 2), kWood.edge);
                rect(s, ex - 1, y0 + 13, 3, 2, pal::ink);
                dot(s, ex, y0 + 13, pal::white);
            } else {
                rect(s, ex - 2, y0 + 10, 5, 5, paint_dark);
                rect(s, ex - 1, y0 + 11, 3, 3, pal::white);
                dot(s, ex + (style == 2 ? side : 0), y0 + 12, pal::ink);
                dot(s, ex - 2, y0 + 10, paint);
                dot(s, ex - 1, y0 + 10, paint);
                dot(s, ex - 2, y0 + 11, paint);
            }
        }
        // Nose.
        for (int y = y0 + 12; y < y0 + 19; ++y) {
            dot(s, cx - 1, y, kWood.hi);
            dot(s, cx + 1, y, kWood.lo);
        }
        dot(s, cx - 2, y0 + 19, kWood.edge);
        dot(s, cx + 2, y0 + 19, kWood.edge);
        // Mouth.
        const int my = y0 + 22;
        rect(s, pole_l + 1, my + 1, pole_r - pole_l - 1, 5, pal::ink);
        for (int x = pole_l + 2; x < pole_r - 1; x += 2) {
            dot(s, x, my + 1, pal::sand_light);
            if (style != 2)
                dot(s, x + 1, my + 5, pal::sand_light);
        }
        if (style == 2) { // tongue out
            rect(s, cx - 2, my + 3, 4, 4, pal::red);
            dot(s, cx - 1, my + 3, pal::pink);
            rect(s, cx - 2, my + 7, 4, 1, pal::red_dark);
        }
        // Painted stripes on the cheeks.
        for (int side : {-1, 1})
            for (int k = 0; k < 3; ++k)
                dot(s, cx + side * 9, y0 + 14 + k * 2, (variant + f) % 2 ? pal::red : paint);
        // Seam to the next face.
        for (int x = pole_l; x <= pole_r; ++x)
            dot(s, x, y0 + face_h - 1, kWood.edge);
    }
    return s;
}

// An open treasure chest spilling gold.
Surface chest()
{
    const int w = 40, h = 32;
    Surface s(w, h);
    // Lid, thrown back: its dark inside faces us.
    Surface lid_mask = rect_mask(36, 11, 2);
    Surface lid(36, 11);
    shade_wood(lid, lid_mask, 0, 0, kDarkWood, 101, 0.4);
    for (int y = 2; y < 9; ++y)
        for (int x = 3; x < 33; ++x)
            lid.set_at(x, y, y < 4 ? pal::ink : pal::dark_brown);
    stamp(s, lid, 2, 0);
    // Body.
    Surface body = board(36, 18, 2, kWood, 102);
    stamp(s, body, 2, h - 18);
    // Brass bands and lock plate.
    for (int bx : {6, 31})
        for (int y = h - 18; y < h; ++y) {
            dot(s, bx, y, kBrass.edge);
            dot(s, bx + 1, y, y == h - 18 ? kBrass.hi : kBrass.mid);
            dot(s, bx + 2, y, kBrass.lo);
            dot(s, bx + 3, y, kBrass.edge);
        }
    static const std::vector<std::string> lock = {
        ".ooooo.",
        "ohhhhmo",
        "ohmmmlo",
        "ohmomlo",
        "ohmomlo",
        "ommmmlo",
        "ollllmo",
        ".ooooo.",
    };
    draw_grid(s, 17, h - 15, lock, {{'o', kBrass.edge}, {'h', kBrass.hi}, {'m', kBrass.mid}, {'l', kBrass.lo}});
    // Gold heaped over the rim, as rows of coins: each a lit top over a shaded rim.
    Surface gold(w, h);
    auto heap_top = [](int x) {
        const double u = (x - 20) / 16.5;
        return 7 + static_cast<int>(std::round(6.5 * u * u + 1.2 * noise(x * 0.4, 0.3, 0, 33)));
    };
    for (int x = 4; x < 36; ++x)
        for (int y = heap_top(x); y < 17; ++y)
            gold.set_at(x, y, kBrass.mid);
    for (int y = 5; y < 17; y += 2)
        for (int x = 3 + (y / 2 % 2) * 2; x < 37; x += 4) {
            if (!on(gold, x, y) || !on(gold, x + 2, y))
                continue;
            dot(gold, x, y, kBrass.hi);
            dot(gold, x + 1, y, kBrass.hi);
            dot(gold, x + 2, y, kBrass.mid);
            if (on(gold, x, y + 1)) {
                dot(gold, x, y + 1, kBrass.lo);
                dot(gold, x + 1, y + 1, kBrass.lo);
                dot(gold, x + 2, y + 1, kBrass.lo);
            }
        }
    outline(gold, kBrass.edge);
    stamp(s, gold, 0, 0);
    // Coins standing on edge and gems.
    static const std::vector<std::string> coin = {".oo.", "ohmo", "ohlo", "omlo", ".oo."};
    draw_grid(s, 9, 5, coin, {{'o', kBrass.edge}, {'h', pal::yellow}, {'m', pal::gold}, {'l', pal::orange}});
    draw_grid(s, 27, 6, coin, {{'o', kBrass.edge}, {'h', pal::yellow}, {'m', pal::gold}, {'l', pal::orange}});
    static const std::vector<std::string> gem = {".o.", "ohm", "oml", ".o."};
    draw_grid(s, 15, 6, gem, {{'o', pal::red_dark}, {'h', pal::pink}, {'m', pal::red}, {'l', pal::red_dark}});
    draw_grid(s, 23, 8, gem, {{'o', pal::blue_dark}, {'h', pal::cyan}, {'m', pal::blue}, {'l', pal::blue_dark}});
    // A pearl string hanging over the front.
    for (int k = 0; k < 6; ++k) {
        const int x = 9 + k * 2, y = 15 + (k * (5 - k)) / 3;
        dot(s, x, y, pal::white);
        dot(s, x + 1, y, pal::grey_light);
    }
    // Glints.
    dot(s, 12, 8, pal::white);
    dot(s, 30, 9, pal::white);
    return s;
}

// A tall palm at a screen edge: a ringed trunk bowing outward, a crown of arching pinnate fronds,
// coconuts under it. `outward` is -1 for the left edge (it bows left) and 1 for the right.
Surface palm(int outward)
{
    const int w = 96, h = 196;
    Surface trunk(w, h);
    const double base_x = w / 2.0 - outward * 8, crown_x = w / 2.0 + outward * 6, crown_y = 40;
    auto trunk_x = [&](double t) { // t: 0 at the foot, 1 at the crown
        return base_x + (crown_x - base_x) * (1.6 * t - 0.6 * t * t) + outward * 5 * std::sin(3.14159 * t);
    };
    for (int y = h - 1; y >= static_cast<int>(crown_y); --y) {
        const double t = (h - 1 - y) / (h - 1 - crown_y);
        const int cx = static_cast<int>(std::round(trunk_x(t)));
        const int half = static_cast<int>(std::round(6.0 - 2.5 * t));
        const int ring = (h - 1 - y) % 6;
        for (int k = -half; k <= half; ++k) {
            Color c = kWood.mid;
            if (k <= -half + 1)
                c = kWood.hi;
            else if (k >= half - 1)
                c = kWood.lo;
            if (ring == 0) // the scar of an old frond: a dark ring with a lit lip above it
                c = kWood.lo;
            else if (ring == 1 && k < half - 1)
                c = k <= -half + 2 ? kWood.hi : kWood.mid;
            else if (ring == 3 && (k + y) % 4 == 0 && std::abs(k) < half - 1)
                c = kWood.lo;
            dot(trunk, cx + k, y, c);
        }
        if (ring == 0) { // rings bulge a pixel past the trunk
            dot(trunk, cx - half - 1, y, kWood.mid);
            dot(trunk, cx + half + 1, y, kWood.lo);
        }
    }
    outline(trunk, kWood.edge);

    // Fronds: a rib with leaflets both sides, hanging under their own weight; back ones darker.
    Surface back(w, h), front(w, h);
    const int cx = static_cast<int>(std::round(crown_x)), cy = static_cast<int>(crown_y);
    struct Frond {
        double dx, reach, rise, droop; // sideways sense and reach, lift at the start, sag toward the tip
        bool in_front;
    };
    const std::array<Frond, 9> fronds{{
        {-0.9, 30, 40, 40, false}, {0.9, 30, 40, 40, false}, {-0.35, 18, 38, 28, false}, {0.35, 18, 38, 28, false},
        {-1, 42, 26, 50, true}, {1, 42, 26, 50, true}, {-0.75, 30, 34, 58, true}, {0.75, 30, 34, 58, true},
        {0.15, 12, 30, 10, false}}};
    for (const Frond& f : fronds) {
        Surface& layer = f.in_front ? front : back;
        const Color upper = f.in_front ? pal::green_light : pal::green;
        const Color lower = f.in_front ? pal::green : pal::green_dark;
        const int steps = 60;
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            const double x = cx + f.dx * f.reach * t;
            const double y = cy - f.rise * t + f.droop * t * t;
            // Tangent of the rib; leaflets hang down and forward from it.
            const double tx = f.dx * f.reach, ty = -f.rise + 2 * f.droop * t;
            const double tl = std::hypot(tx, ty);
            const double ux = tx / tl, uy = ty / tl;
            const double leaf = 10 * std::sin(3.14159 * std::min(1.0, 0.12 + t * 0.95));
            if (i % 4 == 0 && t > 0.1) {
                double nx = ux * 0.6, ny = uy * 0.6 + 1.0;
                const double nl = std::hypot(nx, ny);
                nx /= nl;
                ny /= nl;
                for (int k = 1; k <= static_cast<int>(leaf); ++k)
                    dot(layer, static_cast<int>(std::round(x + nx * k)), static_cast<int>(std::round(y + ny * k)),
                        k <= 2 ? upper : lower);
                // Short leaflets on the far side, tipped up.
                const double mx = ux * 0.8, my = uy * 0.8 - 0.6, ml = std::hypot(mx, my);
                for (int k = 1; k <= static_cast<int>(leaf * 0.35); ++k)
                    dot(layer, static_cast<int>(std::round(x + mx / ml * k)),
                        static_cast<int>(std::round(y + my / ml * k)), upper);
            }
            dot(layer, static_cast<int>(std::round(x)), static_cast<int>(std::round(y)), upper);
        }
    }
    outline(back, pal::teal_dark);
    outline(front, pal::teal_dark);
    Surface s(w, h);
    stamp(s, back, 0, 0);
    stamp(s, trunk, 0, 0);
    // Coconuts where the fronds meet the trunk.
    static const std::vector<std::string> nut = {".oo.", "ohmo", "omlo", ".oo."};
    const std::map<char, Color> nut_key{
        {'o', pal::dark_brown}, {'h', pal::clay}, {'m', pal::brown}, {'l', pal::dark_brown}};
    draw_grid(s, cx - 5, cy + 1, nut, nut_key);
    draw_grid(s, cx, cy + 2, nut, nut_key);
    draw_grid(s, cx - 2, cy + 4, nut, nut_key);
    stamp(s, front, 0, 0);
    return s;
}

// ---- Registration helpers ----------------------------------------------------------------------

using Maker = std::function<Surface(const Context&)>;

void picture(Manifest& m, const std::string& path, int w, int h, const std::string& needs, Maker make)
{
    m.add({.path = path,
           .width = w,
           .height = h,
           .requires_ = needs,
           .make = [make = std::move(make)](const Context& c) { save_png(make(c), c.out); }});
}

} // namespace

void register_menus_main(Manifest& m)
{
    // Behind every menu; loaded without alpha and stretched whole to the 1920 x 1080 menu surface,
    // so it is one still picture at a quarter of that size.
    m.add({.path = "menu/background_sheet.png",
           .alpha = false,
           .requires_ = "opaque picture, stretched whole to 16:9",
           .make = [](const Context& c) { save_png(cove_backdrop(c.rng), c.out); }});

    // Main menu. The buttons are shown at 0.56: each art pixel is a 9 x 9 block, about 5 screen pixels,
    // so a 96 x 24 plank (97 x 25 with its shadow) lands at 488 x 126 between rows 151 pixels apart.
    const std::array<std::pair<const char*, const char*>, 4> main_buttons{{
        {"menu/principal/playbutton.png", "Play"},
        {"menu/principal/rulesbutton.png", "Rules"},
        {"menu/principal/settingsbutton.png", "Settings"},
        {"menu/principal/exitbutton.png", "Exit"},
    }};
    for (std::size_t i = 0; i < main_buttons.size(); ++i) {
        const std::string words = main_buttons[i].second;
        const int seed = static_cast<int>(i) + 1;
        picture(m, main_buttons[i].first, 0, 0, "button picture with alpha, shown at 0.56",
                [words, seed](const Context& c) { return blocks(carved_plank(c.font, words, 96, 24, seed), 9); });
    }
    // Online play, in the corner under the column: the same plank, shown smaller.
    picture(m, "menu/principal/onlinebutton.png", 0, 0, "button picture with alpha, shown at 0.4",
            [](const Context& c) { return blocks(carved_plank(c.font, "Online", 96, 24, 5), 9); });
    // The name, shown 10 wide and 9 high per pixel above the buttons.
    picture(m, "menu/principal/gullstrike.png", 0, 0, "title with alpha, shown at 10 x 9",
            [](const Context& c) { return game_title(c.font); });

    // Team choice.
    picture(m, "menu/play/gobackbutton3.png", 0, 0, "button picture with alpha, shown at 2",
            [](const Context& c) { return pointing_plank(c.font, "Back", 100, 34, 7); });
    // The sign is shown at 3 from its centre (960, 194): its ring bolts meet the chains hung at x 633 and 1286.
    picture(m, "menu/play/team-choice.png", 300, 64, "title sign with alpha, shown at 3; bolts under the chains",
            [](const Context& c) { return chained_sign(c.font, "Choose your crew", 300, 64, 41); });
    picture(m, "menu/play/chain.png", 12, 64, "chain with alpha, shown at 2 from y 54; reaches the sign's bolts",
            [](const Context&) { return chain(12, 64); });
    picture(m, "menu/play/playbutton.png", 0, 0, "button picture with alpha, shown at 3",
            [](const Context& c) { return carved_plank(c.font, "Fight!", 90, 30, 9); });
    picture(m, "menu/play/leftarrow.png", 0, 0, "arrow with alpha, shown at 3",
            [](const Context&) { return arrow(false); });
    picture(m, "menu/play/rightarrow.png", 0, 0, "arrow with alpha, shown at 3",
            [](const Context&) { return arrow(true); });
    // Only its size counts: at 1.5 it is the 288 x 96 the plate frames are drawn at.
    picture(m, "menu/play/plateform_button.png", 192, 64, "192 x 64 so that 1.5 gives the 288 x 96 plate",
            [](const Context& c) { return name_plate(c.font, -1, 192, 64, 2); });
    m.add({.path = "menu/play/plateform.png",
           .tile_w = 288,
           .tile_h = 96,
           .frames = 4,
           .requires_ = "four 288 x 96 name plates, frame n = team perso_{n+1}; characters stand on the top edge",
           .make = [](const Context& c) {
               std::vector<Surface> frames;
               for (int t = 0; t < 4; ++t)
                   frames.push_back(name_plate(c.font, t, 288, 96, 2));
               save_png(make_sheet(frames, 288, 96), c.out);
           }});

    // Who plays each side, under its plate, in the order a click turns the sign through.
    m.add({.path = "menu/play/side_sign.png",
           .tile_w = 113,
           .tile_h = 19,
           .frames = 4,
           .requires_ = "four 113 x 19 signs shown at 4 under a plate: \"Player\", \"Computer: Easy\", "
                        "\"Computer: Normal\", \"Computer: Hard\"",
           .make = [](const Context& c) {
               std::vector<Surface> frames;
               int seed = 21;
               for (const char* words : {"Player", "Computer: Easy", "Computer: Normal", "Computer: Hard"})
                   frames.push_back(carved_plank(c.font, words, 112, 18, seed++));
               save_png(make_sheet(frames, 113, 19), c.out);
           }});

    // Online screen: the team choice's chained sign over two buttons, and a box for the address to
    // join (its height sets the size of the text typed in it).
    picture(m, "menu/online/title.png", 300, 64, "title sign with alpha, shown at 3; bolts under the chains",
            [](const Context& c) { return chained_sign(c.font, "Play online", 300, 64, 41); });
    picture(m, "menu/online/hostbutton.png", 0, 0, "button picture with alpha, shown at 3",
            [](const Context& c) { return carved_plank(c.font, "Host", 90, 30, 31); });
    picture(m, "menu/online/joinbutton.png", 0, 0, "button picture with alpha, shown at 3",
            [](const Context& c) { return carved_plank(c.font, "Join", 90, 30, 32); });
    picture(m, "menu/online/addressbox.png", 0, 0, "text box with alpha, shown at 3",
            [](const Context& c) { return parchment_panel(180, 24, c.rng); });

    // End screen. The stage spans the screen at 2.9 with its top at y 800; the totems (at 5 from y 486)
    // and the chest (at 6 from y 704) are sized to stand on it.
    picture(m, "menu/end/plateform.png", 662, 96, "stage with alpha, shown at 2.9; characters stand on its top row",
            [](const Context& c) { return stage(662, 96, c.rng); });
    picture(m, "menu/end/panel.png", 0, 0, "panel with alpha, shown at 5 behind the name",
            [](const Context& c) { return parchment_panel(224, 56, c.rng); });
    for (int t = 0; t < 4; ++t)
        picture(m, "menu/end/perso_" + std::to_string(t + 1) + ".png", 0, 0, "crew name with alpha, shown at 7",
                [t](const Context& c) {
                    const Surface mask = fitted_mask(c.font, kCrewName[static_cast<std::size_t>(t)], 150, 13);
                    return big_letters(mask, kCrew[static_cast<std::size_t>(t)], pal::ink, 1);
                });
    picture(m, "menu/end/wins.png", 0, 0, "word with alpha, shown at 7", [](const Context& c) {
        return big_letters(fitted_mask(c.font, "wins!", 80, 11), kBrass, pal::ink, 1);
    });
    picture(m, "menu/end/totem1.png", 32, 126, "decoration with alpha, shown at 5; foot on the stage",
            [](const Context&) { return totem(0); });
    picture(m, "menu/end/totem2.png", 32, 126, "decoration with alpha, shown at 5; foot on the stage",
            [](const Context&) { return totem(1); });
    picture(m, "menu/end/chest.png", 40, 32, "decoration with alpha, shown at 6; foot on the stage",
            [](const Context&) { return chest(); });
    picture(m, "menu/end/exit.png", 0, 0, "button picture with alpha, shown at 5.1",
            [](const Context& c) { return carved_plank(c.font, "Exit", 56, 20, 13); });
    picture(m, "menu/end/menu.png", 0, 0, "button picture with alpha, shown at 5.1",
            [](const Context& c) { return carved_plank(c.font, "Menu", 56, 20, 14); });
    picture(m, "menu/end/replay.png", 0, 0, "button picture with alpha, shown at 5.1",
            [](const Context& c) { return carved_plank(c.font, "Replay", 56, 20, 15); });
    picture(m, "menu/end/palmer1.png", 0, 0, "decoration with alpha, shown at 4",
            [](const Context&) { return palm(-1); });
    picture(m, "menu/end/palmer2.png", 0, 0, "decoration with alpha, shown at 4",
            [](const Context&) { return palm(1); });
}

} // namespace assetgen

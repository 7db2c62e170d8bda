// Explosions, particles, the kraken, the HUD digits and hearts, the window icon and the mouse cursor.
#include "assetgen/Manifest.hpp"
#include "assetgen/Paint.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace assetgen {

namespace {

using Grid = std::vector<std::string>;

double uniform(std::mt19937& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }

double smooth(double t) { return t <= 0 ? 0 : t >= 1 ? 1 : t * t * (3 - 2 * t); }

bool opaque(const Surface& s, int x, int y)
{
    return x >= 0 && y >= 0 && x < s.width() && y < s.height() && s.get_at(x, y).a != 0;
}

// An outline whose colour follows what it borders: each edge pixel takes the dark of the ramp its
// neighbour belongs to, so fire gets a hot rim and smoke an ink one.
void ramp_outline(Surface& s, const std::map<std::uint32_t, Color>& dark_of, Color fallback)
{
    const Surface src = s.copy();
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            if (opaque(src, x, y))
                continue;
            const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
            for (int k = 0; k < 4; ++k)
                if (opaque(src, x + dx[k], y + dy[k])) {
                    auto it = dark_of.find(key_of(src.get_at(x + dx[k], y + dy[k])));
                    s.set_at(x, y, it != dark_of.end() ? it->second : fallback);
                    break;
                }
        }
}

// --- Explosions -------------------------------------------------------------------------------------

// A blast is a cluster of puffs flung out from the centre: white-hot in the middle while young, cooling
// from the rim inwards to smoke that climbs and comes apart. Sparks fly out ahead of it.
struct Puff {
    double dx, dy;   // direction from the centre
    double dist;     // how far out, as a fraction of the blast radius
    double radius;   // size, as a fraction of the blast radius
    double rise;     // how far the smoke climbs by the end
    double life;     // how long it holds together once the cloud thins (1: to the end)
};

struct Spark {
    double dx, dy, reach, length;
};

struct Blast {
    int size = 32;             // frame side in pixels
    double px_w = 1, px_h = 1; // shape of one pixel once shown (the full-screen one is stretched)
    double radius_end = 1;     // blast radius once grown, in units of half the frame height
    double grow_time = 0.45;   // phase by which it has grown
    double spark_width = 0;    // 0: one-pixel sparks
    int lick_detail = 1;       // octaves of the noise that bends the bands of heat
    double billow_heat = 0.12; // how much hotter each billow's heart is: texture that needs room
    bool fills = false;        // the full-screen kind: smoke covers every pixel once grown
    int seed = 0;
    std::vector<Puff> puffs;   // painted last to first: the core over the ring
    std::vector<Spark> sparks;
};

Blast make_blast(std::mt19937& rng, int size, int puffs, int sparks, double puff_size = 1)
{
    Blast b;
    b.size = size;
    b.seed = static_cast<int>(rng() % 200);
    // A ring of outer puffs makes the round billow; a few inner ones keep the core full.
    for (int i = 0; i < puffs; ++i) {
        const bool inner = i < puffs / 4;
        const double a = (i + uniform(rng, -0.35, 0.35)) * 2 * std::numbers::pi / (inner ? puffs / 4 : puffs);
        b.puffs.push_back({std::cos(a), std::sin(a), inner ? uniform(rng, 0.05, 0.3) : uniform(rng, 0.5, 0.72),
                           puff_size * (inner ? uniform(rng, 0.45, 0.55) : uniform(rng, 0.3, 0.42)), uniform(rng, 0.15, 0.4),
                           inner ? uniform(rng, 0.8, 1.0) : uniform(rng, 0.45, 0.9)});
    }
    for (int i = 0; i < sparks; ++i) {
        const double a = (i + uniform(rng, -0.3, 0.3)) * 2 * std::numbers::pi / sparks;
        b.sparks.push_back({std::cos(a), std::sin(a), uniform(rng, 0.75, 1.0), uniform(rng, 0.12, 0.22)});
    }
    return b;
}

namespace fire {
// Hottest first.
const std::vector<Color> heat = {pal::white, pal::yellow, pal::gold, pal::orange, pal::rust};
const Color heat_edge = pal::red_dark;
// Smoke, lit from the upper left: light, mid, shadow.
const std::vector<Color> smoke = {pal::grey_dark, pal::slate, pal::navy};
const Color smoke_edge = pal::ink;
} // namespace fire

Color heat_colour(double heat)
{
    const double steps[] = {1.05, 0.85, 0.66, 0.48, 0.34};
    for (std::size_t i = 0; i < fire::heat.size(); ++i)
        if (heat > steps[i])
            return fire::heat[i];
    return pal::clear;
}

Surface blast_frame(const Blast& b, double p)
{
    const int n = b.size;
    const double half = n / 2.0;
    const double unit_x = b.px_w / (half * b.px_h), unit_y = 1.0 / half; // normalised units per pixel
    const double grown = 1 - std::pow(1 - std::min(1.0, p / b.grow_time), 2.2);
    const double radius = b.radius_end * (0.32 + 0.68 * grown);
    const double fade = smooth((p - 0.45) / 0.55);
    // Heat held back from the billows' hearts is given to the whole, so every kind cools on one schedule.
    const double heat_base = 1.45 - 1.5 * std::pow(p, 0.8) + (0.3 - b.billow_heat) * 0.6;
    const double falloff = 0.45 + 0.5 * p;

    // Which puff is on top at each pixel, and where in it: painted back to front.
    struct Top {
        int puff = -1;
        double ux = 0, uy = 0, d = 1; // d: distance from its centre, roughened at the rim
    };
    std::vector<Top> top(static_cast<std::size_t>(n * n));
    std::vector<double> core(static_cast<std::size_t>(n * n), 0.0); // how deep in any billow: smooth, for heat
    for (std::size_t k = b.puffs.size(); k-- > 0;) {
        const Puff& f = b.puffs[k];
        const double cx = f.dx * f.dist * radius;
        const double cy = f.dy * f.dist * radius - f.rise * p * p * b.radius_end;
        // Late in the blast each puff shrinks at its own pace, so the cloud comes apart.
        const double r = f.radius * radius * (1 - 0.6 * smooth(fade / f.life));
        if (r < 1.2 * unit_y)
            continue;
        const int x0 = std::max(0, static_cast<int>((cx - r * 1.3) / unit_x + half) - 1);
        const int x1 = std::min(n - 1, static_cast<int>((cx + r * 1.3) / unit_x + half) + 1);
        const int y0 = std::max(0, static_cast<int>((cy - r * 1.3) / unit_y + half) - 1);
        const int y1 = std::min(n - 1, static_cast<int>((cy + r * 1.3) / unit_y + half) + 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double qx = (x + 0.5 - half) * unit_x, qy = (y + 0.5 - half) * unit_y;
                const double ux = (qx - cx) / r, uy = (qy - cy) / r;
                const double d = std::sqrt(ux * ux + uy * uy) + 0.2 * fractal(qx * 2.4 + 11, qy * 2.4 + p * 1.7, 2, b.seed);
                const std::size_t at = static_cast<std::size_t>(y * n + x);
                if (d < 1)
                    top[at] = {static_cast<int>(k), ux, uy, d};
                core[at] = std::max(core[at], 1 - std::sqrt(ux * ux + uy * uy));
            }
    }

    Surface s(n, n, true);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const Top& t = top[static_cast<std::size_t>(y * n + x)];
            const double qx = (x + 0.5 - half) * unit_x, qy = (y + 0.5 - half) * unit_y;
            if (t.puff < 0) {
                // The full-screen kind leaves no gap once grown: a dark haze between the billows.
                if (b.fills && grown > 0.97)
                    s.set_at(x, y, fractal(qx * 1.5, qy * 1.5 + p, 3, b.seed + 2) > 0.15 ? fire::smoke[1] : fire::smoke[2]);
                continue;
            }
            // Heat falls off from the centre; each billow is a little hotter at its heart.
            // The bands of heat are warped by noise so that the fire licks rather than rings.
            const double wx = qx / radius + 0.35 * fractal(qx / radius * 3, qy / radius * 3 + p * 2, b.lick_detail, b.seed + 3);
            const double wy = qy / radius + 0.35 * fractal(qx / radius * 3 + 7, qy / radius * 3 + p * 2, b.lick_detail, b.seed + 4);
            const double dist = std::sqrt(wx * wx + wy * wy);
            const double inner = core[static_cast<std::size_t>(y * n + x)];
            const double heat = heat_base - falloff * dist + b.billow_heat * inner + 0.06 * noise(qx * 1.5 + 3, qy * 1.5, p, b.seed + 1);
            Color c = heat_colour(heat);
            if (c.a == 0) {
                // A light crescent on the upper left of each billow, a shadow crescent on its lower right.
                const double lx = t.ux - 0.3, ly = t.uy - 0.3, sx = t.ux + 0.28, sy = t.uy + 0.28;
                const double wobble = t.d - std::sqrt(t.ux * t.ux + t.uy * t.uy);
                if (std::sqrt(lx * lx + ly * ly) + wobble > 1)
                    c = fire::smoke[0];
                else if (std::sqrt(sx * sx + sy * sy) + wobble > 1)
                    c = fire::smoke[2];
                else
                    c = fire::smoke[1];
            }
            s.set_at(x, y, c);
        }

    std::map<std::uint32_t, Color> dark_of;
    for (const Color& c : fire::heat)
        dark_of[key_of(c)] = fire::heat_edge;
    for (const Color& c : fire::smoke)
        dark_of[key_of(c)] = fire::smoke_edge;
    ramp_outline(s, dark_of, fire::smoke_edge);

    // Sparks streak out ahead of the fireball and cool from white to ember; drawn last, unoutlined.
    if (p > 0.04 && p < 0.62) {
        const double t = (p - 0.04) / 0.58;
        for (const Spark& k : b.sparks) {
            const double reach = (0.55 + 0.75 * std::sqrt(t)) * k.reach * b.radius_end;
            const double hx = k.dx * reach, hy = k.dy * reach + 0.35 * t * t * b.radius_end;
            const double len = k.length * b.radius_end * (1 - 0.5 * t);
            const double tx = hx - k.dx * len, ty = hy - k.dy * len;
            const Color head = t < 0.35 ? pal::white : t < 0.7 ? pal::yellow : pal::gold;
            const Color tail = t < 0.35 ? pal::gold : t < 0.7 ? pal::orange : pal::rust;
            const int steps = 24;
            for (int i = 0; i <= steps; ++i) {
                const double u = static_cast<double>(i) / steps;
                const double sx = (tx + (hx - tx) * u) / unit_x + half, sy = (ty + (hy - ty) * u) / unit_y + half;
                const Color c = u > 0.55 ? head : tail;
                if (b.spark_width > 0)
                    disc(s, sx, sy, b.spark_width * (0.5 + 0.5 * u), c);
                else
                    put(s, static_cast<int>(std::floor(sx)), static_cast<int>(std::floor(sy)), c);
            }
        }
    }
    return s;
}

// The grenade's blast: the sheet is played once over seven updates, which shows frames 1 to 7; frame 0
// is the spark of ignition.
void make_grenade_blast(const Context& ctx)
{
    Blast b = make_blast(ctx.rng, 32, 12, 7);
    b.radius_end = 0.76;
    std::vector<Surface> frames;
    for (int i = 0; i < 8; ++i)
        frames.push_back(blast_frame(b, i / 7.0));
    save_png(make_sheet(frames, 32, 32), ctx.out);
}

// The full-screen blast before a match, stretched from 192 x 192 to 1920 x 1080: drawn pre-squeezed so
// that it is round once shown. Frames 1 to 11 play first and frame 0 comes last (the end hook fires
// on it), so frame 0 is the thick smoke that covers the cut to the match.
void make_start_blast(const Context& ctx)
{
    Blast b = make_blast(ctx.rng, 192, 56, 14, 0.75);
    b.px_w = 1920.0 / 192;
    b.px_h = 1080.0 / 192;
    b.radius_end = 2.3;
    b.grow_time = 0.3;
    b.spark_width = 1.6;
    b.lick_detail = 2;
    b.billow_heat = 0.3;
    b.fills = true;
    std::vector<Surface> frames;
    const int count = 12;
    for (int i = 0; i < count; ++i) {
        const double order = i == 0 ? count - 1 : i - 1; // frame 0 is shown last
        frames.push_back(blast_frame(b, std::min(1.0, 0.02 + order / (count - 1) * 0.86)));
    }
    // It must hide the menu completely from the fourth shown picture to the cut.
    for (int i = 0; i < count; ++i) {
        if (i >= 1 && i < 4)
            continue;
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 192; ++x)
                if (frames[static_cast<std::size_t>(i)].get_at(x, y).a != 255)
                    throw std::logic_error("the start blast leaves a hole in frame " + std::to_string(i));
    }
    save_png(make_sheet(frames, 192, 192, 4), ctx.out);
}

// The rifle's hit puff is only ever shown 9 x 9 (its blast is 5 pixels), cut from 48 x 48 frames by
// nearest-neighbour sampling: so it is drawn 9 x 9 and each pixel is widened to the block that this
// sampling reads it from. Frames 1 to 7 play; frame 0 is the spark of ignition.
const std::vector<Grid> rifle_hit = {
    {".........",
     ".........",
     ".........",
     "....Y....",
     "...YWY...",
     "....Y....",
     ".........",
     ".........",
     "........."},
    {"....W....",
     "....Y....",
     "..YGWGY..",
     "..GWWWG..",
     "WYWWWWWYW",
     "..GWWWG..",
     "..YGWGY..",
     "....Y....",
     "....W...."},
    {".Y..G..Y.",
     "..ROGOR..",
     ".RGYYYGR.",
     ".OYWWWYO.",
     "GGYWWWYGG",
     ".OYYWYYO.",
     ".RGYYYGR.",
     "..ROGOR..",
     ".Y..G..Y."},
    {"...lss...",
     ".lsOOOsn.",
     ".sOGYGOn.",
     "lOGYYYGOn",
     "sOGYYYGOn",
     "sROGGGORn",
     ".nROOORn.",
     ".nnRRRnn.",
     "...nnn..."},
    {"...lls...",
     ".llsssn..",
     ".lsROOsn.",
     "lsROGORsn",
     "lsROOORsn",
     ".sRRORsn.",
     ".nssssnn.",
     "..nnnnn..",
     "........."},
    {"..lls....",
     ".llssn...",
     ".lssRsn..",
     "lssRRssn.",
     ".lsssssn.",
     ".nsssnn..",
     "..nnnn...",
     ".........",
     "........."},
    {"..ll.....",
     ".lssn.ls.",
     ".lsnn.sn.",
     "..nn.....",
     ".........",
     "...ls....",
     "...sn....",
     ".........",
     "........."},
    {"..ls..ls.",
     "..sn..nn.",
     ".........",
     "....l....",
     ".........",
     ".........",
     ".........",
     ".........",
     "........."},
};

const std::map<char, Color> blast_key = {
    {'W', pal::white}, {'Y', pal::yellow}, {'G', pal::gold},     {'O', pal::orange},   {'R', pal::rust},
    {'D', pal::red_dark}, {'l', pal::grey_dark}, {'s', pal::slate}, {'n', pal::navy}, {'k', pal::ink}};

// Widens a small picture to `size` so that nearest-neighbour scaling back to the small size gives it
// exactly.
Surface widen_for_sampling(const Grid& rows, const std::map<char, Color>& key, int size)
{
    const int small = static_cast<int>(rows.size());
    Surface s(size, size, true);
    for (int y = 0; y < small; ++y) {
        if (static_cast<int>(rows[static_cast<std::size_t>(y)].size()) != small)
            throw std::logic_error("a small frame row has the wrong width");
        for (int x = 0; x < small; ++x) {
            auto it = key.find(rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
            if (it == key.end())
                continue;
            const int x0 = x * size / small, x1 = (x + 1) * size / small;
            const int y0 = y * size / small, y1 = (y + 1) * size / small;
            rect(s, x0, y0, x1 - x0, y1 - y0, it->second);
        }
    }
    return s;
}

void make_rifle_hit(const Context& ctx)
{
    std::vector<Surface> frames;
    for (const Grid& g : rifle_hit)
        frames.push_back(widen_for_sampling(g, blast_key, 48));
    save_png(make_sheet(frames, 48, 48), ctx.out);
}

// --- The kraken ---------------------------------------------------------------------------------------

// A purple head risen from the sea, raised tentacles swaying, snapping its maw. The sheet loops: the
// game plays it through about four times while the kraken is up. Its lower third sits under the water.
namespace kraken {
const Color light = pal::pink_dark, body = pal::purple, shade = pal::dark_brown, edge = pal::ink;
const int w = 28, h = 33, frames = 4;
} // namespace kraken

// A tentacle from its base, turning as it goes and waving with the phase; thick at the root.
void tentacle(Surface& s, double x, double y, double heading_deg, double turn_deg, double length, double thick,
              double sway_deg, double phase, std::vector<std::pair<double, double>>* suckers, double sucker_side)
{
    const int steps = static_cast<int>(length * 3);
    double a = heading_deg * std::numbers::pi / 180;
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double r = std::max(0.5, thick * (1 - t) + 0.55 * t);
        disc(s, x, y, r, kraken::body);
        if (suckers && i % 8 == 4 && r > 1.0) {
            // Suckers line the inner side of the curl.
            const double nx = -std::sin(a) * sucker_side, ny = std::cos(a) * sucker_side;
            suckers->push_back({x + nx * (r - 0.6), y + ny * (r - 0.6)});
        }
        // The turn grows along the length, so the curl tightens toward the tip.
        const double turn = (turn_deg * t * 1.6 + sway_deg * std::sin(phase + t * 3.0)) * std::numbers::pi / 180;
        const double step = length / steps;
        x += std::cos(a + turn) * step;
        y += std::sin(a + turn) * step;
    }
}

Surface kraken_frame(int i)
{
    using namespace kraken;
    const double phase = i * std::numbers::pi / 2;
    const int bob = std::array<int, 4>{1, 0, -1, 0}[static_cast<std::size_t>(i)];
    Surface s(w, h, true);
    std::vector<std::pair<double, double>> suckers;

    // Tentacles trailing down into the water, then the two raised ones.
    tentacle(s, 9, 21 + bob, 110, 25, 12, 2.4, 18, phase + 1, nullptr, 1);
    tentacle(s, 19, 21 + bob, 70, -25, 12, 2.4, 18, phase + 2.5, nullptr, 1);
    tentacle(s, 14, 22 + bob, 90, 10, 11, 2.2, 20, phase, nullptr, 1);
    tentacle(s, 7, 19 + bob, 195, 70, 15, 2.6, 6, phase, &suckers, 1);
    tentacle(s, 21, 19 + bob, -15, -70, 15, 2.6, 6, phase + std::numbers::pi, &suckers, -1);

    // The head: a tall mantle over a broad face.
    const double mcx = 14, mcy = 9 + bob, mrx = 7.2, mry = 7.6;
    const double fcx = 14, fcy = 17 + bob, frx = 8.8, fry = 5.6;
    ellipse(s, mcx, mcy, mrx, mry, body);
    ellipse(s, fcx, fcy, frx, fry, body);

    // Light from the upper left: the body's rim catches it, its far side falls into shade; the
    // mantle is shaded as a ball.
    rim_light(s, light, shade);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double ux = (x + 0.5 - mcx) / mrx, uy = (y + 0.5 - mcy) / mry;
            const double d = ux * ux + uy * uy;
            if (d > 1 || y > mcy + 3)
                continue;
            const double lit = -(ux + uy) / std::numbers::sqrt2;
            if (lit > 0.45 && d > 0.3)
                s.set_at(x, y, light);
            else if (lit < -0.5 && d > 0.45)
                s.set_at(x, y, shade);
            else
                s.set_at(x, y, body);
        }
    // A shine on the dome and a few darker spots.
    put(s, 10, 4 + bob, pal::pink);
    put(s, 11, 3 + bob, pal::pink);
    put(s, 10, 3 + bob, pal::pink);
    for (auto [x, y] : {std::pair{16, 5}, std::pair{18, 8}, std::pair{13, 7}, std::pair{17, 2}})
        put(s, x, y + bob, shade);
    for (auto [x, y] : suckers)
        put(s, static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)), pal::pink);

    // Big yellow eyes with slit pupils under a scowl.
    for (int side : {-1, 1}) {
        const double ex = 14 + side * 4.2, ey = 13.5 + bob;
        disc(s, ex, ey, 2.9, edge);
        disc(s, ex, ey, 2.1, pal::yellow);
        put(s, static_cast<int>(ex), static_cast<int>(ey) + 1, pal::gold);
        put(s, static_cast<int>(ex) + 1, static_cast<int>(ey) + 1, pal::gold);
        rect(s, static_cast<int>(ex), static_cast<int>(ey) - 1, 1, 3, edge);
        put(s, static_cast<int>(ex) - 1, static_cast<int>(ey) - 1, pal::white);
        // Brows slant down to the middle.
        line(s, static_cast<int>(14 + side * 7), 10 + bob, static_cast<int>(14 + side * 3), 11 + bob, edge);
    }

    // The maw snaps open and shut: a wide grin with fangs at its corners, a dark throat.
    const int open = std::array<int, 4>{1, 3, 4, 2}[static_cast<std::size_t>(i)];
    const int mx0 = 10, mx1 = 18, my = 18 + bob;
    rect(s, mx0 + 1, my, mx1 - mx0 - 1, open + 1, edge);
    rect(s, mx0, my, mx1 - mx0 + 1, 1, edge);
    if (open > 1) {
        rect(s, mx0 + 2, my + 1, mx1 - mx0 - 3, open - 1, pal::red_dark);
        rect(s, mx0 + 3, my + open - 1, mx1 - mx0 - 5, 1, pal::rust); // the tongue
    }
    // Fangs hang from the corners, small teeth between; the lower jaw shows two.
    for (int x : {mx0 + 1, mx1 - 1}) {
        put(s, x, my + 1, pal::white);
        if (open > 2)
            put(s, x, my + 2, pal::grey_light);
    }
    for (int x = mx0 + 3; x < mx1 - 2; x += 2)
        put(s, x, my + 1, pal::white);
    if (open > 2)
        for (int x : {mx0 + 3, mx1 - 3})
            put(s, x, my + open - 1, pal::grey_light);

    outline(s, edge);
    return s;
}

void make_kraken(const Context& ctx)
{
    std::vector<Surface> frames;
    for (int i = 0; i < kraken::frames; ++i)
        frames.push_back(kraken_frame(i));
    save_png(make_sheet(frames, kraken::w, kraken::h), ctx.out);
}

// --- HUD -------------------------------------------------------------------------------------------

// Chunky two-pixel strokes so that the digits still read when a damage number shrinks them to 7 px.
const std::vector<Grid> digit_glyphs = {
    {".####.", "##..##", "##..##", "##.###", "###.##", "##..##", "##..##", "##..##", ".####."},
    {"..##..", ".###..", "####..", "..##..", "..##..", "..##..", "..##..", "..##..", "######"},
    {".####.", "##..##", "....##", "...##.", "..##..", ".##...", "##....", "##....", "######"},
    {".####.", "##..##", "....##", "..###.", "....##", "....##", "....##", "##..##", ".####."},
    {"...###", "..####", ".##.##", "##..##", "##..##", "######", "....##", "....##", "....##"},
    {"######", "##....", "##....", "#####.", "....##", "....##", "....##", "##..##", ".####."},
    {".####.", "##..##", "##....", "#####.", "##..##", "##..##", "##..##", "##..##", ".####."},
    {"######", "....##", "....##", "...##.", "...##.", "..##..", "..##..", "..##..", "..##.."},
    {".####.", "##..##", "##..##", ".####.", "##..##", "##..##", "##..##", "##..##", ".####."},
    {".####.", "##..##", "##..##", "##..##", ".#####", "....##", "....##", "##..##", ".####."},
    {"##..##", "##.##.", "...##.", "..##..", "..##..", ".##...", ".##...", "##..##", "....##"},
};

// A digit cell: the glyph in white, its lower rows a shade cooler, inside an ink outline.
Surface digit_cell(const Grid& glyph)
{
    Surface s(10, 11, true);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 6; ++x)
            if (glyph[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#')
                s.set_at(2 + x, 1 + y, y >= 6 ? pal::grey_light : pal::white);
    outline(s, pal::ink, true);
    return s;
}

void make_digits(const Context& ctx)
{
    std::vector<Surface> frames;
    for (const Grid& g : digit_glyphs)
        frames.push_back(digit_cell(g));
    save_png(make_sheet(frames, 10, 11), ctx.out);
}

const Grid heart_shape = {
    ".ooo..ooo.",
    "o@@+oo+++o",
    "o@+++++++o",
    "o++++++++o",
    "o+++++++-o",
    ".o+++++-o.",
    "..o++--o..",
    "...o--o...",
    "....oo....",
};

void make_hearts(const Context& ctx)
{
    Surface full(10, 9, true), empty(10, 9, true);
    draw_grid(full, 0, 0, heart_shape,
              {{'o', pal::ink}, {'@', pal::pink}, {'+', pal::red}, {'-', pal::red_dark}});
    put(full, 2, 1, pal::white); // the shine
    draw_grid(empty, 0, 0, heart_shape,
              {{'o', pal::ink}, {'@', pal::grey_dark}, {'+', pal::slate}, {'-', pal::navy}});
    std::vector<Surface> frames;
    frames.push_back(std::move(full));
    frames.push_back(std::move(empty));
    save_png(make_sheet(frames, 10, 9), ctx.out);
}

// --- Particles ------------------------------------------------------------------------------------------

// Particles are tinted by multiplying, so they are drawn in white with a grey shade: the tint gives
// the colour, the shade a darker side. Soft edges come from alpha.
void make_particle_square(const Context& ctx)
{
    Surface s(6, 6, true);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool corner = (x == 0 || x == 5) && (y == 0 || y == 5);
            const Color c = x + y >= 7 ? pal::grey_light : pal::white;
            s.set_at(x, y, with_alpha(c, corner ? 120 : 255));
        }
    save_png(s, ctx.out);
}

void make_particle_round(const Context& ctx)
{
    Surface s(16, 16, true);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const double dx = x + 0.5 - 8, dy = y + 0.5 - 8, r = std::sqrt(dx * dx + dy * dy);
            if (r > 8)
                continue;
            // A white heart off-centre toward the light, a grey body, a see-through rim.
            const double lx = dx + 1.5, ly = dy + 1.5, lr = std::sqrt(lx * lx + ly * ly);
            const Color c = lr < 4.2 ? pal::white : pal::grey_light;
            s.set_at(x, y, with_alpha(c, r > 6.8 ? 110 : r > 5.6 ? 200 : 255));
        }
    save_png(s, ctx.out);
}

// --- Window icon and cursor -------------------------------------------------------------------------

// A cream arrow with an ink outline, drawn at half size and doubled so its pixels match the menus'.
// The game scales it by 1.3 and puts the hot spot at (0, 0): the tip is that pixel.
const Grid arrow = {
    "o..........",
    "oo.........",
    "oho........",
    "ohwo.......",
    "ohwso......",
    "ohwwso.....",
    "ohwwwso....",
    "ohwwwwso...",
    "ohwwwwwso..",
    "ohwwwwwwso.",
    "ohwwwsooooo",
    "ohwowso....",
    "oho.owso...",
    "oo..owso...",
    "o....owso..",
    ".....owso..",
    "......oo...",
};

void make_cursor(const Context& ctx)
{
    Surface art(11, 17, true);
    draw_grid(art, 0, 0, arrow, {{'o', pal::ink}, {'h', pal::white}, {'w', pal::sand_light}, {'s', pal::sand}});
    const Surface cursor = upscale(art, 2);
    if (cursor.get_at(0, 0).a != 255)
        throw std::logic_error("the cursor's tip must be its top-left pixel");
    save_png(cursor, ctx.out);
}

// The window icon: the crew's flag, a skull over two crossed cannons, drawn at 32 x 32 and doubled.
const Grid skull = {
    "....oooooo....",
    "..ooWWWWWWoo..",
    ".oWWWWWWWWWWo.",
    ".oWWWWWWWWWLo.",
    "oWWWWWWWWWWWLo",
    "oWWkkkWWkkkWLo",
    "oWWkkkWWkkkLLo",
    "oWWkkkWWkkkLLo",
    ".oWWWWkkWWWLo.",
    "..oLWWWWWWLLo.",
    "...oWkWkWkLo..",
    "...oLWLWLWLo..",
    "....ooooooo...",
};

// From breech (x0, y0) to muzzle (x1, y1): a tapered iron barrel with brass bands, lit on the side
// that faces the upper left.
void cannon(Surface& s, double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy);
    const double ux = dx / len, uy = dy / len;
    const double facing = (uy - ux) / std::numbers::sqrt2; // how much the +across side faces the light
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            const double px = x + 0.5 - x0, py = y + 0.5 - y0;
            const double along = px * ux + py * uy, across = -px * uy + py * ux;
            if (along < 0 || along > len)
                continue;
            const double half = 2.3 - 0.5 * along / len;
            const bool band = std::abs(along - len * 0.3) < 0.9 || along > len - 2.4;
            const double r = band ? half + 0.9 : half;
            if (std::abs(across) > r)
                continue;
            const double lit = facing * across / r;
            const Color c = band ? (lit > 0.25 ? pal::yellow : lit < -0.35 ? pal::clay : pal::gold)
                                 : (lit > 0.3 ? pal::grey : lit < -0.3 ? pal::slate : pal::grey_dark);
            s.set_at(x, y, c);
        }
    // The knob at the breech, on a short neck.
    disc(s, x0 - ux * 1.0, y0 - uy * 1.0, 1.0, pal::slate);
    disc(s, x0 - ux * 2.4, y0 - uy * 2.4, 1.4, pal::grey_dark);
    put(s, static_cast<int>(x0 - ux * 2.4 - 0.7), static_cast<int>(y0 - uy * 2.4 - 0.7), pal::grey);
    disc(s, x1 - ux * 0.6, y1 - uy * 0.6, 1.1, pal::ink);       // the bore
}

// Crossed cannons under a skull, drawn at 32x32; each size is a whole multiple of it, so it stays crisp.
Surface icon_art()
{
    Surface art(32, 32, true);
    // Each barrel carries its own outline so the crossing reads.
    for (auto [x0, x1] : {std::pair{26.0, 4.5}, std::pair{6.0, 27.5}}) {
        Surface gun(32, 32, true);
        cannon(gun, x0, 26, x1, 4.5);
        outline(gun, pal::ink);
        art.blit(gun, 0, 0);
    }
    Surface head(32, 32, true);
    draw_grid(head, 9, 7, skull, {{'o', pal::ink}, {'W', pal::white}, {'L', pal::grey_light}, {'k', pal::ink}});
    put(head, 13, 13, pal::red); // a glint in one socket
    art.blit(head, 0, 0);
    return art;
}

void make_icon(const Context& ctx) { save_png(upscale(icon_art(), 2), ctx.out); }

} // namespace

void register_effects_and_hud(Manifest& m)
{
    m.add({.path = "explosion/explosion-1.png",
           .tile_w = 32,
           .tile_h = 32,
           .frames = 8,
           .requires_ = "grenade blast, 32x32 frames; 8 frames so a 7-update life plays frames 1-7 once",
           .make = make_grenade_blast});
    m.add({.path = "explosion/explosion-6.png",
           .tile_w = 48,
           .tile_h = 48,
           .frames = 8,
           .requires_ = "rifle hit puff, 48x48 frames shown at 9x9; 8 frames so a 7-update life plays frames 1-7",
           .make = make_rifle_hit});
    m.add({.path = "kraken/idle1.png",
           .tile_w = 28,
           .tile_h = 33,
           .frames = 4,
           .requires_ = "kraken, 28x33 frames in a row; a 4-frame loop (played ~4 times over a 15-update life)",
           .make = make_kraken});
    m.add({.path = "UI/numbers.png",
           .tile_w = 10,
           .tile_h = 11,
           .frames = 11,
           .requires_ = "HUD digits, 10x11 frames in a row: 0-9 then %",
           .make = make_digits});
    m.add({.path = "UI/hearts.png",
           .tile_w = 10,
           .tile_h = 9,
           .frames = 2,
           .requires_ = "hearts, 10x9 frames: 0 full, 1 empty",
           .make = make_hearts});
    m.add({.path = "particle.png",
           .requires_ = "square particle, white so that the tint gives its colour",
           .make = make_particle_square});
    m.add({.path = "particle_round.png",
           .requires_ = "round particle, white so that the tint gives its colour",
           .make = make_particle_round});
    m.add({.path = "ico.png",
           .width = 64,
           .height = 64,
           .requires_ = "window icon with alpha",
           .make = make_icon});
    // The desktop's icons, in the hicolor theme's sizes; the package installs them, the game never loads them.
    for (const int size : {32, 64, 128, 256})
        m.add({.path = "icons/" + std::to_string(size) + "x" + std::to_string(size) + "/gullstrike.png",
               .width = size,
               .height = size,
               .requires_ = "desktop icon with alpha, the window icon's art at a whole multiple",
               .make = [size](const Context& ctx) {
                   const Surface art = icon_art();
                   if (size == art.width())
                       save_png(art, ctx.out);
                   else
                       save_png(upscale(art, size / art.width()), ctx.out);
               }});
    m.add({.path = "menu/mouse.png",
           .requires_ = "cursor with alpha; its tip is the top-left pixel (hot spot 0,0)",
           .make = make_cursor});
    m.add({.path = "explosion/explosion-5.png",
           .tile_w = 192,
           .tile_h = 192,
           .frames = 12,
           .requires_ = "full-screen start blast, 192x192 frames; frame 0 shown last, opaque",
           .make = make_start_blast});
}

} // namespace assetgen

// The dusk sky behind the island (a short loop: twinkling stars, flapping gulls, a sun glittering on
// the far sea) and its two cloud layers.
#include "assetgen/areas/environment_common.hpp"
#include "assetgen/areas/environment_makers.hpp"

namespace assetgen::env {
namespace {

constexpr int TW = kSkyTileW, TH = kSkyTileH;
constexpr int kHorizon = 186;
constexpr double kSunX = 62, kSunY = 128, kSunR = 12;

// Brightness of the sky: darker up high, warmer toward the horizon and round the sun.
double sky_value(int x, int y)
{
    const double b = std::pow(std::clamp(static_cast<double>(y) / kHorizon, 0.0, 1.0), 1.25);
    const double g = std::pow(std::max(0.0, 1 - std::hypot((x - kSunX) * 0.7, y - kSunY) / 150.0), 1.6);
    return std::clamp(0.8 * b + 0.55 * g, 0.0, 1.0);
}

void draw_sky(Canvas& c, int frame, std::mt19937& rng)
{
    const std::vector<Color> stops{pal::navy, pal::purple, pal::pink_dark, pal::pink, pal::orange, pal::gold};
    for (int y = 0; y < kHorizon; ++y)
        for (int x = 0; x < TW; ++x)
            c.at(x, y) = ramp(stops, sky_value(x, y), x, y, 3.0);

    // Long thin streaks of cloud low in the sky, crossing the sun.
    struct Streak {
        int x, y, len;
    };
    for (const Streak& s : {Streak{20, 124, 120}, Streak{70, 133, 90}, Streak{4, 140, 70}, Streak{170, 150, 110},
                            Streak{300, 160, 120}, Streak{250, 171, 90}, Streak{360, 146, 80}})
        for (int x = s.x; x < s.x + s.len && x < TW; ++x) {
            const int taper = std::min(x - s.x, s.x + s.len - 1 - x);
            const double v = sky_value(x, s.y);
            const Color line = v > 0.62 ? pal::pink : pal::pink_dark;
            c.set(x, s.y, line);
            if (taper > 12)
                c.set(x, s.y + 1, v > 0.62 ? pal::pink_dark : pal::purple);
            if (taper > 30 && (x & 1))
                c.set(x, s.y - 1, line);
        }

    // Stars in the dark top, a few of them twinkling through the loop.
    std::mt19937 stars(rng());
    for (int k = 0; k < 70; ++k) {
        const int x = uniform_int(stars, 0, TW - 1), y = uniform_int(stars, 0, 70);
        if (sky_value(x, y) > 0.22)
            continue;
        const int phase = uniform_int(stars, 0, kSkyFrames - 1);
        const int kind = uniform_int(stars, 0, 9);
        const int f = (frame + phase) % kSkyFrames;
        if (kind == 0) { // a bright one with a cross that pulses
            c.set(x, y, pal::white);
            if (f < 4)
                for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
                    c.set(x + dx, y + dy, f < 2 ? pal::grey_light : pal::grey);
        } else if (kind < 4) {
            c.set(x, y, f < 6 ? pal::grey_light : pal::grey);
        } else {
            if (f != 0)
                c.set(x, y, y < 35 ? pal::grey : pal::grey_dark);
        }
    }
}

void draw_sun(Canvas& c, int frame)
{
    // Halo: two dithered rings that breathe through the loop.
    const double breathe = 0.5 + 0.5 * std::sin(2 * kPi * frame / kSkyFrames);
    for (int y = static_cast<int>(kSunY - 40); y <= kSunY + 40; ++y)
        for (int x = static_cast<int>(kSunX - 40); x <= kSunX + 40; ++x) {
            if (!c.in(x, y) || y >= kHorizon)
                continue;
            const double r = std::hypot(x - kSunX, y - kSunY);
            const double ring1 = kSunR + 5 + breathe * 1.5, ring2 = kSunR + 12 + breathe * 2.5;
            if (r < ring1)
                c.at(x, y) = bayer(x, y) < 0.75 ? pal::yellow : pal::gold;
            else if (r < ring1 + 2)
                c.at(x, y) = bayer(x, y) < 0.5 ? pal::yellow : pal::gold;
            else if (r < ring2)
                c.at(x, y) = bayer(x, y) < 0.7 ? pal::gold : c.at(x, y);
            else if (r < ring2 + 3 && bayer(x, y) < 0.3)
                c.at(x, y) = pal::gold;
        }
    // The disc, lit from its upper left like everything else.
    for (int y = static_cast<int>(kSunY - kSunR); y <= kSunY + kSunR; ++y)
        for (int x = static_cast<int>(kSunX - kSunR); x <= kSunX + kSunR; ++x) {
            const double u = x + 0.5 - kSunX, v = y + 0.5 - kSunY;
            const double r = std::hypot(u, v);
            if (r > kSunR)
                continue;
            Color col = pal::yellow;
            if (r > kSunR - 1.2)
                col = pal::gold;
            else if (std::hypot(u + 4, v + 4) < 4.5)
                col = pal::white;
            c.set(x, y, col);
        }
    // Glints: four short rays that turn a step each frame, and sparkles flicking on the rim.
    for (int k = 0; k < 4; ++k) {
        const double a = k * kPi / 2 + frame * kPi / (2 * kSkyFrames) * 2;
        for (int s = 0; s < 9; ++s) {
            const double rr = kSunR + 2 + s;
            const int x = static_cast<int>(std::lround(kSunX + std::cos(a) * rr));
            const int y = static_cast<int>(std::lround(kSunY + std::sin(a) * rr));
            if (y < kHorizon && (s < 6 || (s + frame) % 2 == 0))
                c.set(x, y, s < 4 ? pal::white : pal::yellow);
        }
    }
    for (int k = 0; k < 6; ++k) {
        if ((frame + k * 5) % kSkyFrames > 3)
            continue;
        const double a = k * 1.9 + 0.4;
        const int x = static_cast<int>(kSunX + std::cos(a) * (kSunR + 9 + k % 3 * 4));
        const int y = static_cast<int>(kSunY + std::sin(a) * (kSunR + 9 + k % 3 * 4));
        if (y < kHorizon - 1) {
            c.set(x, y, pal::white);
            c.set(x - 1, y, pal::yellow);
            c.set(x + 1, y, pal::yellow);
            c.set(x, y - 1, pal::yellow);
            c.set(x, y + 1, pal::yellow);
        }
    }
}

void draw_far_sea(Canvas& c, int frame)
{
    for (int y = kHorizon; y < TH; ++y)
        for (int x = 0; x < TW; ++x) {
            const double t = static_cast<double>(y - kHorizon) / (TH - kHorizon);
            // The far sea holds the sky's colour near the horizon and turns deep blue toward us.
            const double warm = std::pow(std::max(0.0, 1 - std::abs(x - kSunX) / 170.0), 2);
            const double v = (1 - t) * (0.45 + 0.35 * warm);
            c.at(x, y) = ramp({pal::navy, pal::blue_dark, pal::purple, pal::pink_dark, pal::pink}, v, x, y, 5.0);
        }
    // Swell lines, longer toward us, sliding back and forth with the loop.
    for (int k = 0; k < 60; ++k) {
        const int y = kHorizon + 2 + static_cast<int>(std::pow(k / 60.0, 1.6) * (TH - kHorizon - 2));
        const int len = 4 + (y - kHorizon) / 3;
        const double phase = hash01(k, 8, 206) * 2 * kPi;
        const int x0 = static_cast<int>(hash3(k, 7, 201) % static_cast<std::uint32_t>(TW)) +
                       static_cast<int>(std::lround(2.5 * std::sin(2 * kPi * frame / kSkyFrames + phase)));
        for (int i = 0; i < len; ++i) {
            const int x = ((x0 + i) % TW + TW) % TW;
            if (c.in(x, y))
                c.at(x, y) = c.at(x, y) == pal::navy ? pal::blue_dark : (c.at(x, y) == pal::blue_dark ? pal::purple : pal::pink);
        }
    }
    // The sun's path: dashes of light that flicker on and off, wider toward us.
    for (int k = 0; k < 120; ++k) {
        const int y = kHorizon + 1 + static_cast<int>(hash3(k, 1, 202) % static_cast<std::uint32_t>(TH - kHorizon - 1));
        const double spread = 4 + (y - kHorizon) * 0.55;
        const double off = (hash01(k, 2, 203) * 2 - 1) * spread;
        const int phase = static_cast<int>(hash3(k, 3, 204) % static_cast<std::uint32_t>(kSkyFrames));
        if ((frame + phase) % kSkyFrames >= 4)
            continue;
        const int x = static_cast<int>(kSunX + off);
        const int len = 1 + static_cast<int>(hash3(k, 4, 205) % 4u) + (y - kHorizon) / 14;
        const bool core = std::abs(off) < spread * 0.4;
        for (int i = 0; i < len; ++i)
            c.set(x + i, y, core && i == len / 2 ? pal::white : (core ? pal::yellow : pal::gold));
    }
    // The horizon line itself catches the light.
    for (int x = 0; x < TW; ++x)
        c.set(x, kHorizon, std::abs(x - kSunX) < 40 ? pal::yellow : (std::abs(x - kSunX) < 110 ? pal::gold : pal::pink));
}

// Far islands and a ship on the horizon, in the haze's colour.
void draw_horizon(Canvas& c)
{
    auto hill = [&](double cx, double w, double h) {
        for (int x = static_cast<int>(cx - w); x <= cx + w; ++x) {
            const double u = (x - cx) / w;
            const int top = static_cast<int>(kHorizon - h * (1 - u * u) * (0.85 + 0.15 * std::cos(u * 9)));
            for (int y = top; y < kHorizon; ++y)
                c.set(x, y, y == top ? pal::pink_dark : pal::purple);
        }
    };
    hill(250, 40, 7);
    hill(320, 60, 11);
    hill(372, 26, 6);
    // A little ship, sails set, beside the headland.
    const std::vector<std::string> ship = {"....k.....", "....k.....", "...kpk....", "..kppk.k..", "..kppk.kk.",
                                           ".kpppk.kpk", ".kpppk.kpk", "....k..kk.", "kkkkkkkkkk", ".kkkkkkkk.",
                                           "..kkkkkk.."};
    for (std::size_t r = 0; r < ship.size(); ++r)
        for (std::size_t q = 0; q < ship[r].size(); ++q) {
            const char ch = ship[r][q];
            if (ch == '.')
                continue;
            c.set(424 + static_cast<int>(q), kHorizon - 9 + static_cast<int>(r), ch == 'k' ? pal::purple : pal::pink_dark);
        }
}

void draw_gulls(Canvas& c, int frame)
{
    struct Gull {
        int x, y, phase;
    };
    static const std::vector<std::string> up = {"k...k", ".k.k.", "..k.."};
    static const std::vector<std::string> level = {".....", "kk.kk", "..k.."};
    static const std::vector<std::string> down = {".....", ".kkk.", "k.k.k"};
    for (const Gull& g : {Gull{150, 58, 0}, Gull{166, 66, 5}, Gull{262, 36, 8}}) {
        const int f = (frame + g.phase) % kSkyFrames;
        const auto& shape = f % 6 < 2 ? up : (f % 6 < 4 ? level : down);
        const int bob = f % 6 == 3 ? 1 : 0;
        for (std::size_t r = 0; r < shape.size(); ++r)
            for (std::size_t q = 0; q < shape[r].size(); ++q)
                if (shape[r][q] == 'k')
                    c.set(g.x + static_cast<int>(q), g.y + bob + static_cast<int>(r), pal::ink);
    }
}

// --- Clouds ---------------------------------------------------------------------------------------

struct Puff {
    double x, y, rx, ry;
};

// One band of cloud layer, 448 px wide, wrapping at its sides.
Canvas cloud_tile(bool front, std::mt19937& rng)
{
    const int w = kCloudW / 2, h = kCloudH;
    std::vector<std::vector<Puff>> clouds;
    const int count = front ? 3 : 5;
    for (int k = 0; k < count; ++k) {
        const double cx = (k + uniform(rng, 0.15, 0.85)) * w / count;
        const double base = front ? uniform(rng, 62, 125) : uniform(rng, 38, 92);
        const double width = front ? uniform(rng, 30, 44) : uniform(rng, 18, 32);
        std::vector<Puff> puffs;
        // A low row of small puffs along the base, and one or two big ones heaped in the middle.
        const int n = 3 + static_cast<int>(width / 12);
        for (int i = 0; i < n; ++i) {
            const double u = (i + 0.5) / n * 2 - 1;
            const double r = width * (0.22 + 0.12 * (1 - u * u)) * uniform(rng, 0.8, 1.15);
            puffs.push_back({cx + u * width * 0.95, base - r * 0.45, r, r * 0.8});
        }
        const int big = front ? 2 : 1 + static_cast<int>(rng() % 2u);
        for (int i = 0; i < big; ++i) {
            const double r = width * uniform(rng, 0.36, 0.48);
            const double off = big == 1 ? uniform(rng, -0.2, 0.2) : (i == 0 ? -0.3 : 0.25);
            puffs.push_back({cx + off * width, base - r * (i == 0 ? 0.85 : 0.7), r, r * (front ? 0.85 : 0.7)});
        }
        puffs.push_back({cx, base - 3, width * 1.1, front ? 6.0 : 4.0}); // flat base
        clouds.push_back(puffs);
    }

    // Which cloud covers each pixel.
    Canvas c(w, h);
    std::vector<int> owner(static_cast<std::size_t>(w) * h, -1);
    std::vector<double> bottom(clouds.size());
    std::vector<double> height(clouds.size());
    for (std::size_t k = 0; k < clouds.size(); ++k) {
        bottom[k] = clouds[k].back().y + clouds[k].back().ry;
        double top = bottom[k];
        for (const Puff& p : clouds[k])
            top = std::min(top, p.y - p.ry);
        height[k] = std::max(1.0, bottom[k] - top);
    }
    auto inside = [&](int x, int y) {
        for (std::size_t k = 0; k < clouds.size(); ++k)
            for (const Puff& p : clouds[k])
                for (int wrap = -1; wrap <= 1; ++wrap) {
                    const double u = (x + 0.5 - p.x - wrap * w) / p.rx, v = (y + 0.5 - p.y) / p.ry;
                    if (u * u + v * v <= 1 && y + 0.5 <= bottom[k])
                        return static_cast<int>(k);
                }
        return -1;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            owner[static_cast<std::size_t>(y) * w + x] = inside(x, y);
    auto own = [&](int x, int y) {
        x = ((x % w) + w) % w;
        if (y < 0 || y >= h)
            return -1;
        return owner[static_cast<std::size_t>(y) * w + x];
    };

    // Each puff is shaded as a dome lit from the upper left, the front-most dome deciding; the low
    // sun rims the undersides. Front clouds are lit pink, back ones sit in the purple haze.
    const std::vector<Color> tones = front ? std::vector<Color>{pal::purple, pal::pink_dark, pal::pink, pal::skin_light}
                                           : std::vector<Color>{pal::navy, pal::purple, pal::pink_dark};
    const Color under = front ? pal::gold : pal::pink;
    const Color top = tones.back();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int k = own(x, y);
            if (k < 0)
                continue;
            double best_z = -1, light = 0;
            for (const Puff& p : clouds[static_cast<std::size_t>(k)])
                for (int wrap = -1; wrap <= 1; ++wrap) {
                    const double u = (x + 0.5 - p.x - wrap * w) / p.rx, v = (y + 0.5 - p.y) / p.ry;
                    const double q = u * u + v * v;
                    if (q > 1)
                        continue;
                    const double z = std::sqrt(1 - q) * p.ry + p.ry * 0.3;
                    if (z > best_z) {
                        best_z = z;
                        light = (-0.55 * u - 0.6 * v + 0.55 * std::sqrt(1 - q));
                    }
                }
            const double from_bottom = bottom[static_cast<std::size_t>(k)] - y;
            // Blend in the height within the whole cloud, so it reads as one heap, not a pile of balls.
            const double rise = std::clamp(from_bottom / height[static_cast<std::size_t>(k)], 0.0, 1.0);
            light = 0.6 * light + 0.4 * (rise * 1.3 - 0.35);
            light -= std::max(0.0, (5 - from_bottom) / 5.0) * 0.4; // the flat base is in shade
            const double t = std::clamp((light + 0.25) / 1.05, 0.0, 1.0);
            Color col = ramp(tones, t, x, y, 3.0);
            const bool open_below = own(x, y + 1) < 0;
            if (open_below && from_bottom < 3)
                col = under;
            c.at(x, y) = col;
        }
    // Thin wisps drifting among the far clouds.
    if (!front)
        for (int k = 0; k < 3; ++k) {
            const int wx = uniform_int(rng, 0, w - 1), wy = uniform_int(rng, 24, 120), len = uniform_int(rng, 50, 110);
            for (int i = 0; i < len; ++i) {
                const int x = (wx + i) % w;
                const int taper = std::min(i, len - 1 - i);
                if (own(x, wy) >= 0 || own(x, wy + 1) >= 0)
                    continue;
                c.at(x, wy) = taper < 4 && (i & 1) ? with_alpha(pal::pink_dark, 160) : pal::pink_dark;
                if (taper > 10)
                    c.at(x, wy + 1) = pal::purple;
                if (taper > 24 && taper < len / 2 - 6 && (i % 3) != 0)
                    c.at(x, wy - 1) = pal::purple;
            }
        }

    // A dithered fringe keeps the edges soft against the sky.
    Canvas soft = c;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (c.at(x, y).a != 0)
                continue;
            int n = 0;
            for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
                if (own(x + dx, y + dy) >= 0)
                    ++n;
            if (n > 0 && ((x + y) & 1) == 0)
                soft.at(x, y) = with_alpha(top, 160);
        }
    return soft;
}

} // namespace

void make_background(const Context& ctx)
{
    std::vector<Canvas> frames;
    for (int f = 0; f < kSkyFrames; ++f) {
        std::mt19937 same(ctx.rng); // every frame draws the same stars and streaks
        Canvas c(TW, TH, pal::navy);
        draw_sky(c, f, same);
        draw_horizon(c);
        draw_far_sea(c, f);
        draw_sun(c, f);
        draw_gulls(c, f);
        frames.push_back(std::move(c));
    }
    const int rows = kSkyFrames / kSkyColumns;
    Canvas sheet(TW * kSkyColumns, TH * rows, pal::navy);
    for (int f = 0; f < kSkyFrames; ++f)
        sheet.blit(frames[static_cast<std::size_t>(f)], (f % kSkyColumns) * TW, (f / kSkyColumns) * TH);
    save(sheet, ctx, false); // the game uploads these frames opaque
}

// The game scrolls a cloud picture by up to half its width and then jumps back by half, so the
// picture is one 448 px band drawn twice: the jump lands on the same clouds.
void make_clouds(const Context& ctx, bool front)
{
    const Canvas tile = cloud_tile(front, ctx.rng);
    Canvas c(kCloudW, kCloudH);
    c.blit(tile, 0, 0);
    c.blit(tile, tile.w, 0);
    save(c, ctx);
}

} // namespace assetgen::env

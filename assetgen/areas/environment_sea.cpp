// The sea drawn over the bottom of the world, calm and agitated. A frame is stretched to the whole
// world with its top row on the water line, so the crest lives in the top rows and the rest is the
// see-through body that swallows the island as the water climbs.
#include "assetgen/areas/environment_common.hpp"
#include "assetgen/areas/environment_makers.hpp"

namespace assetgen::env {
namespace {

constexpr int TW = kSkyTileW, TH = kSkyTileH;

struct Swell {
    double base, amp, len1, len2, small, speed1, speed2;
    bool sharp; // pointed crests with flat troughs
};

// Height of the surface (rows down from the frame's top) at x in frame f; waves advance a whole
// number of wavelengths per loop so the loop closes.
double surface(const Swell& s, double x, int f)
{
    const double t = static_cast<double>(f) / kSeaFrames;
    double w = std::cos(2 * kPi * (x / s.len1 - s.speed1 * t));
    double crest = s.sharp ? std::pow((w + 1) / 2, 3) : (w + 1) / 2;
    const double chop = std::sin(2 * kPi * (x / s.len2 + s.speed2 * t) + 1.3);
    return s.base - s.amp * crest - s.small * chop;
}

Canvas sea_frame(bool agitated, int f)
{
    const Swell s = agitated ? Swell{5.2, 4.2, 56, 23, 0.9, 2, 1, true} : Swell{2.3, 1.4, 32, 19, 0.6, 1, 1, false};
    Canvas c(TW, TH);
    std::vector<double> top(TW);
    for (int x = 0; x < TW; ++x)
        top[static_cast<std::size_t>(x)] = surface(s, x + 0.5, f);

    for (int x = 0; x < TW; ++x) {
        const double ys = top[static_cast<std::size_t>(x)];
        const int y0 = static_cast<int>(std::ceil(ys - 0.5));
        const double height = (s.base - ys) / (s.amp + s.small); // 1 at the crests
        for (int y = std::max(0, y0); y < TH; ++y) {
            const double d = y - ys; // depth under the surface, in rows
            Color col;
            std::uint8_t alpha = 205;
            if (y == y0) {
                col = height > (agitated ? 0.55 : 0.4) ? pal::white : pal::grey_light;
                alpha = 255;
            } else if (d < 2.5) {
                col = height > 0.75 && agitated ? pal::grey_light : pal::cyan;
                alpha = 240;
            } else {
                // Flat bands (the frame is blown up more than three times, so seams stay narrow):
                // blue near the top, deeper blue, then the dark teal of deep water.
                const double seam = (bayer(x, y) - 0.5) * 3;
                col = d + seam < 20 ? pal::blue : (d + seam < 64 ? pal::blue_dark : pal::teal_dark);
                alpha = d < 20 ? 215 : (d < 64 ? 222 : 232);
            }
            c.at(x, y) = with_alpha(col, alpha);
        }
    }

    // Light on the water: short dashes just under the surface that slide with the swell and wink.
    for (int k = 0; k < (agitated ? 90 : 70); ++k) {
        const int depth = 3 + static_cast<int>(std::pow(hash01(k, 1, 301), 2.2) * 60);
        const int phase = static_cast<int>(hash3(k, 2, 302) % static_cast<std::uint32_t>(kSeaFrames));
        if ((f + phase) % kSeaFrames >= (agitated ? 5 : 8))
            continue;
        const double drift = 2.0 * std::sin(2 * kPi * (f + phase) / kSeaFrames);
        const int x0 = static_cast<int>(hash3(k, 3, 303) % static_cast<std::uint32_t>(TW) + drift);
        const int len = 2 + static_cast<int>(hash3(k, 4, 304) % 7u) - depth / 20;
        for (int i = 0; i < len; ++i) {
            const int x = (x0 + i + TW) % TW;
            const int y = static_cast<int>(top[static_cast<std::size_t>(x)]) + depth;
            if (!c.in(x, y) || c.at(x, y).a == 0)
                continue;
            const Color was = c.at(x, y);
            const Color lighter = was == pal::teal_dark ? pal::blue_dark : (was == pal::blue_dark ? pal::blue : pal::cyan);
            c.at(x, y) = with_alpha(lighter, was.a);
        }
    }

    // Foam: caps on the crests, spilling down their front; more of it, and spray, when rough.
    for (int x = 0; x < TW; ++x) {
        const double ys = top[static_cast<std::size_t>(x)];
        const double height = (s.base - ys) / (s.amp + s.small);
        const int y0 = static_cast<int>(std::ceil(ys - 0.5));
        const double lean = top[static_cast<std::size_t>((x + 1) % TW)] - ys; // > 0: the crest's front
        if (agitated) {
            // A lace of foam trailing under the whole surface, shifting with the swell.
            const double lace = noise(x / 7.0, std::cos(2 * kPi * f / kSeaFrames) * 1.3, std::sin(2 * kPi * f / kSeaFrames) * 1.3, 7);
            for (int k = 3; k <= 5; ++k)
                if (lace > 0.04 + 0.08 * (k - 3) && c.in(x, y0 + k) && bayer(x, y0 + k) < 0.55)
                    c.at(x, y0 + k) = k == 3 ? pal::white : pal::grey_light;
        }
        if (height > (agitated ? 0.3 : 0.45)) {
            const int spill = agitated ? static_cast<int>(2 + height * 5) : static_cast<int>(height * 2);
            for (int k = 1; k <= spill; ++k) {
                if (!c.in(x, y0 + k))
                    continue;
                const bool on = lean > 0 ? bayer(x, y0 + k) < 1.0 - k * 0.18 : bayer(x, y0 + k) < 0.6 - k * 0.2;
                if (on)
                    c.at(x, y0 + k) = k == 1 || bayer(x + 1, y0 + k) < 0.5 ? pal::white : pal::grey_light;
            }
        }
        if (agitated && height > 0.82) {
            const std::uint32_t hsh = hash3(x, f, 305);
            if (hsh % 3u == 0)
                c.set(x, y0 - 1 - static_cast<int>((hsh >> 4) % 3u), pal::white);
            if (hsh % 7u == 0 && y0 - 4 >= 0)
                c.set(x, y0 - 4 - static_cast<int>((hsh >> 8) % 2u), pal::cyan);
        }
    }
    // Drifting foam streaks and bubbles in rough water.
    if (agitated)
        for (int k = 0; k < 80; ++k) {
            const int phase = static_cast<int>(hash3(k, 5, 306) % static_cast<std::uint32_t>(kSeaFrames));
            const int age = (f + phase) % kSeaFrames;
            if (age > 6)
                continue;
            const int x0 = static_cast<int>(hash3(k, 6, 307) % static_cast<std::uint32_t>(TW));
            const int y = static_cast<int>(s.base) + 2 + static_cast<int>(hash3(k, 7, 308) % 12u) + age / 2;
            const int len = 1 + static_cast<int>(hash3(k, 8, 309) % 5u) - age / 3;
            for (int i = 0; i < len; ++i)
                if (c.in(x0 + i, y) && c.at(x0 + i, y).a != 0)
                    c.at(x0 + i, y) = age < 3 ? pal::white : pal::grey_light;
        }
    return c;
}

} // namespace

void make_water(const Context& ctx, bool agitated)
{
    const int rows = kSeaFrames / kSeaColumns;
    Canvas sheet(TW * kSeaColumns, TH * rows);
    for (int f = 0; f < kSeaFrames; ++f)
        sheet.blit(sea_frame(agitated, f), (f % kSeaColumns) * TW, (f / kSeaColumns) * TH);
    save(sheet, ctx);
}

} // namespace assetgen::env

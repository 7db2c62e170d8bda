/*
 * Checks drawing, scaling, rotation, export and loading of pictures against values worked out by
 * hand, and the blitting loops against SDL's own blitter. For the latter, two copies of the same
 * destination are drawn on, one by Surface::blit and one by sdl_blit, and same_pixels compares
 * them byte for byte. The fast loops must therefore match SDL's rounding and clipping exactly, not
 * just closely.
 */
#include "platform/Errors.hpp"
#include "platform/Surface.hpp"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace {

const plat::Color kRed{255, 0, 0, 255};
const plat::Color kBlue{0, 0, 255, 255};
// Colour is zero as well as alpha, so comparing with it also demands that no colour is left under
// the transparency.
const plat::Color kClear{0, 0, 0, 0};

TEST(Surface, BlitBlendsByAlphaAndFillReplaces)
{
    plat::Surface dst(4, 1, true);
    dst.fill(kBlue);
    plat::Surface src(2, 1, true);
    src.set_at(0, 0, {255, 0, 0, 128});
    src.set_at(1, 0, kClear);
    dst.blit(src, 1, 0);
    EXPECT_EQ(dst.get_at(0, 0), kBlue);
    // Alpha 128 keeps 255 * 128 / 255 = 128 of the red and leaves 255 * 127 / 255 = 127 of the
    // blue; the tolerance of 2 allows for rounding.
    const plat::Color mixed = dst.get_at(1, 0);
    EXPECT_NEAR(mixed.r, 128, 2);
    EXPECT_NEAR(mixed.b, 127, 2);
    EXPECT_EQ(dst.get_at(2, 0), kBlue); // a transparent source pixel changes nothing

    dst.fill({0, 0, 0, 0}, plat::Rect(0, 0, 2, 1)); // fill replaces, even with transparency
    EXPECT_EQ(dst.get_at(0, 0), kClear);
    EXPECT_EQ(dst.get_at(1, 0), kClear);
}

TEST(Surface, FilledDiscReplacesPixelsWithoutBlending)
{
    plat::Surface s(21, 21, true);
    s.fill(kRed);
    s.fill_disc(10.9, 10.9, 5.99, kClear); // centre and radius truncate: (10, 10), 5
    EXPECT_EQ(s.get_at(10, 10), kClear);
    // The rim belongs to the disc: this pixel is exactly 5 from the centre, the next one 6. For
    // the corners, (14, 14) gives 16 + 16 = 32, more than 5 * 5 = 25, while (13, 14) gives 9 + 16
    // = 25 and is filled.
    EXPECT_EQ(s.get_at(15, 10), kClear);
    EXPECT_EQ(s.get_at(16, 10), kRed);
    EXPECT_EQ(s.get_at(14, 14), kRed); // outside the circle's corner
    EXPECT_EQ(s.get_at(13, 14), kClear);
    s.fill_disc(0, 0, 3, {1, 2, 3, 4}); // partly outside: clipped
    EXPECT_EQ(s.get_at(0, 0), (plat::Color{1, 2, 3, 4}));
}

TEST(Surface, ScaleMirrorAndSubRectangleKeepPixels)
{
    plat::Surface s(2, 1, true);
    s.set_at(0, 0, kRed);
    s.set_at(1, 0, kBlue);
    const plat::Surface big = s.scaled(4.9, 2.5); // 4 x 2
    ASSERT_EQ(big.size(), (plat::Point{4, 2}));
    // Each source pixel now covers two columns, so 0 and 1 are red, 2 and 3 blue.
    EXPECT_EQ(big.get_at(1, 1), kRed);
    EXPECT_EQ(big.get_at(2, 0), kBlue);
    const plat::Surface mirrored = s.flipped_x();
    EXPECT_EQ(mirrored.get_at(0, 0), kBlue);
    const plat::Surface part = big.copy_rect(plat::Rect(3, 1, 5, 5)); // clipped to 1 x 1
    ASSERT_EQ(part.size(), (plat::Point{1, 1}));
    EXPECT_EQ(part.get_at(0, 0), kBlue);
    // A zero side gives an empty picture that still keeps its other side, not an error.
    EXPECT_EQ(s.scaled(0, 3).size(), (plat::Point{0, 3}));
}

// Scaling a part of a picture into a surface of any size gives, pixel for pixel, the nearest
// neighbour of each pixel: enlarged rows repeated, shrunk ones skipped, the part's offset kept.
TEST(Surface, ScalingAPartIntoASurfaceTakesEachPixelsNearestNeighbour)
{
    // Red encodes the column and green the row, so each pixel has a colour of its own and a wrong
    // neighbour cannot go unnoticed. The largest values, 180 and 160, fit in a byte.
    plat::Surface src(7, 5, true);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            src.set_at(x, y, {static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 40), 7, 255});
    struct Case {
        plat::Rect area;
        int w, h;
    };
    for (const Case& c : {Case{{0, 0, 7, 5}, 23, 17}, Case{{2, 1, 3, 4}, 10, 9}, Case{{1, 1, 6, 4}, 4, 3},
                          Case{{3, 0, 4, 5}, 4, 11}, Case{{5, 3, 9, 9}, 6, 6}}) {
        plat::Surface out(c.w, c.h, true);
        src.scale_into(c.area, out);
        // {5, 3, 9, 9} reaches past the 7 x 5 picture and shrinks to 2 x 2. The scale is taken
        // from the clipped part, not from the size asked for.
        const int aw = std::min(c.area.w, 7 - c.area.x); // the part is clipped to the picture
        const int ah = std::min(c.area.h, 5 - c.area.y);
        // Integer division picks the source pixel: with 3 columns spread over 10, column 3 gives 9
        // / 10 = 0 and column 4 gives 12 / 10 = 1.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ(out.get_at(x, y), src.get_at(c.area.x + x * aw / c.w, c.area.y + y * ah / c.h))
                    << c.w << "x" << c.h << " at " << x << "," << y;
    }
}

TEST(Surface, RotationIsCounterClockwiseAndGrowsTheBoxWithTransparentCorners)
{
    plat::Surface s(4, 2, true);
    s.fill(kBlue);
    s.fill(kRed, plat::Rect(3, 0, 1, 2)); // right edge red
    const plat::Surface quarter = s.rotated(90);
    ASSERT_EQ(quarter.size(), (plat::Point{2, 4}));
    EXPECT_EQ(quarter.get_at(0, 0), kRed); // right edge is now on top
    EXPECT_EQ(quarter.get_at(1, 3), kBlue);
    const plat::Surface tilted = s.rotated(45);
    // The turned box is about (4 + 2) * 0.707 = 4.2 wide, so it has to grow past 4; the exact
    // rounding is left open.
    EXPECT_GT(tilted.width(), 4);
    EXPECT_EQ(tilted.get_at(0, 0).a, 0);
}

TEST(Surface, MultiplyAlphaAndExportsTopRowFirst)
{
    plat::Surface s(2, 2, true);
    s.fill({200, 100, 50, 255});
    s.set_at(1, 1, {10, 20, 30, 40});
    // Each channel becomes its product divided by 255: 100 * 128 / 255 = 50.2 gives 50, a factor
    // of 0 clears blue, and 255 leaves red and alpha alone.
    s.multiply({255, 128, 0, 255});
    EXPECT_EQ(s.get_at(0, 0), (plat::Color{200, 50, 0, 255}));

    std::vector<std::uint8_t> rgba;
    s.to_rgba(rgba);
    ASSERT_EQ(rgba.size(), 16u);
    // The last four of the 16 bytes are pixel (1, 1), as rows run from the top. 20 * 128 / 255
    // gives 10, and alpha stays 40 because its factor is 255.
    EXPECT_EQ(std::vector<std::uint8_t>(rgba.begin() + 12, rgba.end()), (std::vector<std::uint8_t>{10, 10, 0, 40}));

    plat::Surface opaque(1, 1, false);
    opaque.fill({7, 8, 9, 0});
    // The vector still holds 16 bytes from the export above, so to_rgba must also shrink it to the
    // 4 of a single pixel.
    opaque.to_rgba(rgba);
    EXPECT_EQ(rgba, (std::vector<std::uint8_t>{7, 8, 9, 255})); // no per-pixel alpha: opaque
    std::vector<std::uint8_t> rgb;
    opaque.to_rgb(rgb);
    EXPECT_EQ(rgb, (std::vector<std::uint8_t>{7, 8, 9}));

    // A whole-surface alpha makes even a picture without alpha blend.
    plat::Surface dst(1, 1, false);
    dst.fill({0, 0, 0, 255});
    plat::Surface white(1, 1, false);
    white.fill({255, 255, 255, 255});
    // 51 / 255 is one fifth, and a fifth of white over black gives 51.
    white.set_alpha(51);
    dst.blit(white, 0, 0);
    EXPECT_NEAR(dst.get_at(0, 0).r, 51, 1);
}

TEST(Surface, ColorKeyHidesItsColourOnBlit)
{
    plat::Surface icon(2, 1, true);
    icon.set_at(0, 0, {0, 255, 0, 255});
    icon.set_at(1, 0, kRed);
    // The green pixel has alpha 255, so nothing but the key can keep it from covering the blue.
    icon.set_colorkey(plat::Color{0, 255, 0, 255});
    plat::Surface dst(2, 1, true);
    dst.fill(kBlue);
    dst.blit(icon, 0, 0);
    EXPECT_EQ(dst.get_at(0, 0), kBlue);
    EXPECT_EQ(dst.get_at(1, 0), kRed);
}

// Small pictures come from SDL, large ones from pages of their own: both start clear (or black),
// and a copy keeps the pixels and the way the picture is drawn.
TEST(Surface, NewPicturesStartClearAndCopiesDrawAsTheOriginalAtEverySize)
{
    for (const auto& [w, h] : {std::pair{4, 3}, std::pair{300, 300}, std::pair{1920, 1080}})
        for (const bool alpha : {true, false}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + (alpha ? " with alpha" : ""));
            plat::Surface s(w, h, alpha);
            // A picture without alpha reads back as opaque, so its untouched pixels are black
            // instead of clear.
            const plat::Color empty = alpha ? kClear : plat::Color{0, 0, 0, 255};
            EXPECT_EQ(s.get_at(0, 0), empty);
            EXPECT_EQ(s.get_at(w - 1, h - 1), empty);
            EXPECT_EQ(s.get_at(w / 2, h / 2), empty);

            s.set_at(0, 0, kBlue);
            s.set_at(w - 1, h - 1, kRed);
            s.set_alpha(100);
            s.set_colorkey(kBlue);
            // Copied after alpha and key are set, so both must travel along with the pixels.
            plat::Surface copy = s.copy();
            // Draws on opaque green and returns the two marked corners. The blue one is hidden by
            // the colour key, the red one is mixed in at alpha 100.
            auto drawn = [&](const plat::Surface& picture) {
                plat::Surface dst(w, h, true);
                dst.fill({0, 255, 0, 255});
                dst.blit(picture, 0, 0);
                return std::pair{dst.get_at(0, 0), dst.get_at(w - 1, h - 1)};
            };
            EXPECT_EQ(drawn(copy), drawn(s));
            // Without this, two pictures that both draw nothing would pass the comparison above.
            EXPECT_NE(drawn(copy).second, (plat::Color{0, 255, 0, 255})); // something was drawn
            EXPECT_EQ(copy.get_alpha(), std::optional<std::uint8_t>(100));
            s.set_at(w - 1, h - 1, kBlue); // the copy has pixels of its own
            EXPECT_EQ(copy.get_at(w - 1, h - 1), kRed);

            s = std::move(copy); // the old pixels go; the moved ones stay readable
            EXPECT_EQ(s.get_at(w - 1, h - 1), kRed);
        }
}

TEST(Surface, LoadNamesTheMissingFileAndKeepsAlpha)
{
    try {
        plat::Surface::load("/nonexistent/gullstrike/picture.png");
        FAIL() << "no exception";
    } catch (const plat::FileNotFound& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/gullstrike/picture.png"), std::string::npos);
    }
    // The process id keeps test runs going on at the same time from writing to one another's file.
    const auto path = std::filesystem::temp_directory_path() / ("gull-surface-" + std::to_string(::getpid()) + ".png");
    plat::Surface s(2, 1, true);
    s.set_at(1, 0, {1, 2, 3, 100});
    ASSERT_EQ(IMG_SavePNG(s.sdl(), path.c_str()), 0);
    const plat::Surface loaded = plat::Surface::load(path);
    std::filesystem::remove(path);
    EXPECT_TRUE(loaded.has_alpha());
    EXPECT_EQ(loaded.get_at(1, 0), (plat::Color{1, 2, 3, 100}));
    EXPECT_EQ(loaded.get_at(0, 0).a, 0);
}

} // namespace

namespace {

// The same drawing done by SDL's own blitter, the reference for our fast loops.
plat::Surface sdl_blit(const plat::Surface& dst, const plat::Surface& src, int x, int y, const SDL_Rect* area = nullptr)
{
    // dst stays as it was, so the caller can start its own blit from the same pixels.
    plat::Surface out = dst.copy();
    // SDL takes just the position from this rectangle and ignores its size. It also writes the
    // clipped result back, so the rectangle must be a local that can change.
    SDL_Rect at{x, y, 0, 0};
    SDL_Rect part = area ? *area : SDL_Rect{};
    SDL_BlitSurface(src.sdl(), area ? &part : nullptr, out.sdl(), &at);
    return out;
}

bool same_pixels(const plat::Surface& a, const plat::Surface& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    // Compared row by row, because a row may be followed by padding that is not part of the
    // picture. All 4 bytes of a pixel count, including the fourth one of a picture without alpha.
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), static_cast<std::size_t>(a.width()) * 4) != 0)
            return false;
    return true;
}

void fill_noise(plat::Surface& s, std::uint32_t seed)
{
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            // Unsigned arithmetic wraps by definition, so a seed gives the same noise on every
            // run. The value fills the whole pixel, which means the fourth byte is noise in
            // pictures without alpha too.
            seed = seed * 1664525u + 1013904223u;
            std::memcpy(s.row(y) + x * 4, &seed, 4);
        }
}

} // namespace

TEST(Surface, BlendGivesSdlsPixelsForEveryAlphaSourceAndDestination)
{
    // Every (alpha, source channel, destination channel) triple, a quarter of the alphas per pass;
    // the destination's own alpha runs over every value too.
    for (int pass = 0; pass < 4; ++pass) {
        plat::Surface src(2048, 2048);
        plat::Surface dst(2048, 2048);
        for (int y = 0; y < 2048; ++y)
            for (int x = 0; x < 2048; ++x) {
                // The pixel number is split into the triple: bits 0 to 7 are the destination, 8 to
                // 15 the source, and 16 to 21 the alpha within the pass. That needs 64 * 256 * 256
                // = 2048 * 2048 pixels. In pass 1, i = 0x012345 gives d = 0x45, s = 0x23 and a =
                // 64 + 1 = 65.
                const std::uint32_t i = static_cast<std::uint32_t>(y) * 2048 + static_cast<std::uint32_t>(x);
                const std::uint8_t a = static_cast<std::uint8_t>(pass * 64 + (i >> 16));
                const std::uint8_t s = static_cast<std::uint8_t>(i >> 8);
                const std::uint8_t d = static_cast<std::uint8_t>(i);
                // The first channel runs through every pair, the second swaps the two roles and
                // the third combines them, so channels that get mixed up show as a difference.
                const std::uint8_t sp[4] = {s, d, static_cast<std::uint8_t>(s ^ d), a};
                const std::uint8_t dp[4] = {d, s, static_cast<std::uint8_t>(s + d), d};
                std::memcpy(src.row(y) + x * 4, sp, 4);
                std::memcpy(dst.row(y) + x * 4, dp, 4);
            }
        // blit writes to its target, and the reference below needs dst unchanged.
        plat::Surface ours = dst.copy();
        ours.blit(src, 0, 0);
        ASSERT_TRUE(same_pixels(ours, sdl_blit(dst, src, 0, 0))) << "pass " << pass;
    }
}

TEST(Surface, FastBlitsClipAsSdlDoes)
{
    plat::Surface translucent(70, 50);
    fill_noise(translucent, 7);
    plat::Surface opaque(70, 50, false);
    fill_noise(opaque, 9);
    plat::Surface rgba_target(100, 80);
    fill_noise(rgba_target, 11);
    plat::Surface rgb_target(100, 80, false);
    fill_noise(rgb_target, 13);
    // {60, 50} sticks out on the right and bottom, and {-80, 0} misses the target, the source
    // being 70 wide. The area starting at (-5, -5) is cut to 35 x 35 and its target moves from
    // (-3, 70) to (2, 75). The last area is cut to 10 x 10, which at y = -10 ends just above the
    // target, so nothing may be drawn.
    const struct {
        int x, y;
        std::optional<SDL_Rect> area;
    } cases[] = {
        {10, 10, std::nullopt},   {-20, -7, std::nullopt},   {60, 50, std::nullopt},  {-80, 0, std::nullopt},
        {5, 5, SDL_Rect{10, 5, 30, 20}}, {-3, 70, SDL_Rect{-5, -5, 40, 40}}, {90, -10, SDL_Rect{60, 40, 30, 30}},
    };
    for (const auto& c : cases)
        for (const plat::Surface* src : {&translucent, &opaque})
            for (plat::Surface* target : {&rgba_target, &rgb_target}) {
                if (src == &translucent && target == &rgb_target)
                    continue; // left to SDL
                // A fresh copy for each case, so that one case's drawing does not carry over into
                // the next.
                plat::Surface ours = target->copy();
                if (c.area)
                    ours.blit(*src, c.x, c.y, plat::Rect(c.area->x, c.area->y, c.area->w, c.area->h));
                else
                    ours.blit(*src, c.x, c.y);
                const plat::Surface want = sdl_blit(*target, *src, c.x, c.y, c.area ? &*c.area : nullptr);
                EXPECT_TRUE(same_pixels(ours, want)) << c.x << "," << c.y << (src == &opaque ? " opaque" : " translucent")
                                                     << (target == &rgb_target ? " onto rgb" : " onto rgba");
            }
}

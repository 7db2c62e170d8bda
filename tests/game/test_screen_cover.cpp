// The planning that keeps the renderer from drawing pixels nobody sees: a picture's alpha by blocks,
// and the tiles of the screen joined into scissor rectangles.
#include "tools/screen_cover.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

using gl_compositor::AlphaSummary;
using gl_compositor::Cover;
using gl_compositor::TileGrid;

// 21 x 13: the last column of blocks and the last row are part blocks. Left half (x < 8) transparent,
// x 8..15 opaque, the part block x 16..20 opaque but for one texel at (20, 12).
plat::Surface patterned()
{
    plat::Surface s(21, 13, true);
    s.fill({0, 0, 0, 0});
    s.fill({200, 100, 50, 255}, plat::Rect(8, 0, 13, 13));
    s.set_at(20, 12, {200, 100, 50, 254});
    return s;
}

struct CoverCase {
    const char* name;
    int x0, y0, x1, y1;
    Cover want;
};

class AlphaSummaryCovers : public ::testing::TestWithParam<CoverCase> {};

TEST_P(AlphaSummaryCovers, AnswersForTheBlocksItTouches)
{
    const CoverCase c = GetParam();
    AlphaSummary summary;
    summary.build(patterned());
    EXPECT_EQ(summary.cover(c.x0, c.y0, c.x1, c.y1), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlphaSummaryCovers,
    ::testing::Values(CoverCase{"transparent_blocks", 0, 0, 7, 12, Cover::Empty},
                      CoverCase{"opaque_blocks", 8, 0, 15, 12, Cover::Opaque},
                      CoverCase{"across_both", 3, 2, 12, 4, Cover::Mixed},
                      CoverCase{"part_block_top_rows", 16, 0, 20, 7, Cover::Opaque},
                      CoverCase{"part_block_with_the_one_translucent_texel", 16, 8, 20, 12, Cover::Mixed},
                      CoverCase{"a_single_texel_sees_its_whole_block", 16, 8, 16, 8, Cover::Mixed}),
    [](const auto& info) { return std::string(info.param.name); });

// A summary brought up to date over the changed blocks answers as one built afresh: a block made
// clear, one made opaque, one half see-through, a part block at the far corner, and a change left
// out of the rectangles, which must then stay unseen.
TEST(AlphaSummary, AnUpdateOverTheChangedRectanglesIsAFreshBuild)
{
    plat::Surface s(70, 45, true);
    std::mt19937 rng(5);
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 70; ++x)
            s.set_at(x, y, {10, 20, 30, static_cast<std::uint8_t>(rng() % 3 == 0 ? 0 : 255)});
    s.fill({10, 20, 30, 255}, plat::Rect(8, 8, 16, 16));
    AlphaSummary summary;
    summary.build(s);

    s.fill({0, 0, 0, 0}, plat::Rect(8, 8, 8, 8));
    s.fill({1, 2, 3, 255}, plat::Rect(32, 16, 8, 8));
    s.fill({1, 2, 3, 128}, plat::Rect(16, 8, 3, 2));
    s.fill({0, 0, 0, 0}, plat::Rect(64, 40, 6, 5));
    summary.update(s, {{0, 0, 32, 32}, {32, 0, 32, 32}, {64, 32, 6, 13}});
    AlphaSummary fresh;
    fresh.build(s);
    for (int y0 = 0; y0 < 45; y0 += 8)
        for (int x0 = 0; x0 < 70; x0 += 8) {
            const int x1 = std::min(x0 + 7, 69);
            const int y1 = std::min(y0 + 7, 44);
            EXPECT_EQ(summary.cover(x0, y0, x1, y1), fresh.cover(x0, y0, x1, y1)) << "block at " << x0 << "," << y0;
        }
    EXPECT_EQ(summary.cover(0, 0, 69, 44), fresh.cover(0, 0, 69, 44));
    EXPECT_EQ(summary.cover(8, 8, 15, 15), Cover::Empty);
    EXPECT_EQ(summary.cover(16, 16, 23, 23), Cover::Opaque);

    s.fill({0, 0, 0, 0}, plat::Rect(16, 16, 8, 8));
    summary.update(s, {});
    EXPECT_EQ(summary.cover(16, 16, 23, 23), Cover::Opaque) << "a change outside the rectangles is not read";
}

TEST(AlphaSummary, APictureWithoutAlphaIsOpaqueAndAnEmptyOneIsEmpty)
{
    AlphaSummary rgb;
    rgb.build(plat::Surface(30, 9, false));
    EXPECT_EQ(rgb.cover(0, 0, 29, 8), Cover::Opaque);
    AlphaSummary clear;
    clear.build(plat::Surface(30, 9, true));
    EXPECT_EQ(clear.cover(0, 0, 29, 8), Cover::Empty);
}

// The rectangles cover exactly the wanted tiles, each once, whatever the pattern.
TEST(TileGrid, RegionsCoverExactlyTheWantedTilesOnce)
{
    const TileGrid grid(1000, 610); // a part column and a part row at the edges
    std::mt19937 chance(5);
    for (int round = 0; round < 200; ++round) {
        std::vector<bool> wanted(static_cast<std::size_t>(grid.columns() * grid.rows()));
        const int density = round % 5;
        for (std::size_t i = 0; i < wanted.size(); ++i)
            wanted[i] = static_cast<int>(chance() % 4) < density;
        const auto at = [&](int c, int r) { return wanted[static_cast<std::size_t>(r * grid.columns() + c)]; };
        const auto regions = grid.regions(at);
        for (int r = 0; r < grid.rows(); ++r)
            for (int c = 0; c < grid.columns(); ++c) {
                const plat::Rect t = grid.tile_rect(c, r);
                int covering = 0;
                for (const auto& rect : regions) {
                    const bool inside_x = t.x >= rect.x && t.x + t.w <= rect.x + rect.w;
                    const bool inside_y = t.y >= rect.y && t.y + t.h <= rect.y + rect.h;
                    const bool apart = t.x + t.w <= rect.x || t.x >= rect.x + rect.w || t.y + t.h <= rect.y ||
                                       t.y >= rect.y + rect.h;
                    ASSERT_TRUE((inside_x && inside_y) || apart) << "a rectangle cuts tile " << c << "," << r;
                    covering += inside_x && inside_y;
                }
                ASSERT_EQ(covering, at(c, r) ? 1 : 0) << "tile " << c << "," << r << " in round " << round;
            }
    }
}

TEST(TileGrid, AWholeScreenIsOneRectangle)
{
    const TileGrid grid(1920, 1080);
    const auto regions = grid.regions([](int, int) { return true; });
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0], plat::Rect(0, 0, 1920, 1080));
}

// 70 x 40 texels: blocks of 32 make three columns (the last 6 wide) and two rows (the last 8 high).
TEST(TexelDamage, MarksTheBlocksThatDifferAndKeepsTheNewPixels)
{
    using gl_compositor::TexelDamage;
    using gl_compositor::TexelSpan;
    plat::Surface s(70, 40, true);
    s.fill({10, 20, 30, 255});
    TexelDamage damage;
    damage.reset(s);
    EXPECT_TRUE(damage.any()) << "a fresh copy counts as changed everywhere";
    EXPECT_FALSE(damage.compare(s));
    EXPECT_TRUE(damage.rects().empty());

    s.set_at(69, 39, {10, 20, 30, 254}); // alpha alone, in the part block at the corner
    s.set_at(33, 0, {0, 0, 0, 255});
    ASSERT_TRUE(damage.compare(s));
    EXPECT_EQ(damage.rects(), (std::vector<plat::Rect>{{32, 0, 32, 32}, {64, 32, 6, 8}}));
    EXPECT_TRUE(damage.touches({60, 65}, {35, 36}));
    EXPECT_FALSE(damage.touches({0, 31}, {0, 39}));
    // Past the edges: a repeating texture samples the other side, a clamped one its nearest edge.
    EXPECT_TRUE(damage.touches({-1, 3}, {32, 35})) << "wraps to column 69, in the changed corner block";
    EXPECT_FALSE(damage.touches({-1, 3}, {32, 35}, false)) << "clamps to column 0";
    EXPECT_FALSE(damage.touches({-1, 3}, {0, 3})) << "wraps to column 69 of an unchanged block";
    EXPECT_TRUE(damage.touches({68, 72}, {-3, -1})) << "wraps to rows 37..39";
    EXPECT_FALSE(damage.touches({68, 72}, {-3, -1}, false)) << "clamps to row 0";
    EXPECT_TRUE(damage.touches({60, 75}, {-3, -1}, false)) << "clamps to row 0, reaching column 33";
    EXPECT_TRUE(damage.touches({-100, 100}, {5, 6})) << "a span longer than the picture samples all of it";
    EXPECT_FALSE(damage.compare(s)) << "the new pixels are kept";

    s.set_at(0, 0, {1, 1, 1, 255});
    s.set_at(64, 0, {1, 1, 1, 255});
    s.set_at(40, 0, {1, 1, 1, 255});
    ASSERT_TRUE(damage.compare(s));
    EXPECT_EQ(damage.rects(), (std::vector<plat::Rect>{{0, 0, 70, 32}})) << "a run of blocks is one rectangle";

    const plat::Surface other(71, 40, true);
    EXPECT_TRUE(damage.compare(other));
    EXPECT_EQ(damage.rects().size(), 2u) << "another size changes everything";
}

} // namespace

/*
 * Checks the mask operations against a slow pixel-by-pixel model. Random masks are combined at a
 * shared table of offsets, and the result is compared with what get_at says for each pixel. The
 * model reads outside the masks on purpose, so it relies on get_at answering false there. Further
 * tests cover rounding of offsets, copies, conversion from a surface, and the stamp, a value that
 * copies share and that must differ after a change.
 */
#include "platform/Mask.hpp"
#include "platform/Surface.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// Bit-by-bit answers to compare the word-parallel ones against.
long long naive_area(const plat::Mask& a, const plat::Mask& b, int dx, int dy)
{
    // Pixel (x, y) of a lies over (x - dx, y - dy) of b, so b's top-left corner sits at (dx, dy)
    // in a. With dx = 63, column 70 of a meets column 7 of b.
    long long n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.get_at(x, y) && b.get_at(x - dx, y - dy);
    return n;
}

plat::Mask random_mask(int w, int h, unsigned seed, double density)
{
    // A fixed seed makes a failure repeatable. The standard leaves the algorithm of
    // bernoulli_distribution open, so the bits may differ between standard libraries; the tests
    // compare with the model instead of stored results.
    std::mt19937 gen(seed);
    std::bernoulli_distribution bit(density);
    plat::Mask m(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.set_at(x, y, bit(gen));
    return m;
}

// Where the second mask's top-left corner lands in the first one's coordinates; negative values
// push it over the left or top edge.
struct Offset {
    int dx, dy;
};

// Offsets around every word boundary and every edge, inside, partly outside and fully outside.
const Offset kOffsets[] = {{0, 0},   {1, 0},    {-1, 0},  {63, 2},  {64, 3},  {65, -1}, {-63, 1}, {-64, 0},
                           {-65, 4}, {127, 0},  {128, 5}, {129, 1}, {-20, -3}, {190, 0}, {200, 0}, {-130, 0},
                           {5, 9},   {5, -12},  {7, 19},  {70, -6}};

TEST(Mask, OverlapAreaMatchesBitByBitCountAtEveryOffset)
{
    const plat::Mask big = random_mask(200, 20, 1, 0.5);
    // 70 and 130 columns need more than one and more than two 64-bit words, while 24 fit in one.
    // The 28 rows exceed big's 20, so that mask is cut at the bottom even at offset 0.
    for (const auto& small : {random_mask(70, 7, 2, 0.6), random_mask(24, 28, 3, 0.7), random_mask(130, 3, 4, 0.4)})
        for (const auto& o : kOffsets)
            EXPECT_EQ(big.overlap_area(small, o.dx, o.dy), naive_area(big, small, o.dx, o.dy))
                << small.width() << "x" << small.height() << " at " << o.dx << "," << o.dy;
}

TEST(Mask, OverlapGivesASharedPointInThisMasksCoordinatesOrNothing)
{
    // Few bits in big make it likelier that overlapping masks share no pixel, a case that differs
    // from lying fully outside.
    const plat::Mask big = random_mask(200, 20, 5, 0.05);
    const plat::Mask small = random_mask(70, 7, 6, 0.3);
    for (const auto& o : kOffsets) {
        const auto hit = big.overlap(small, o.dx, o.dy);
        if (naive_area(big, small, o.dx, o.dy) == 0) {
            EXPECT_FALSE(hit) << o.dx << "," << o.dy;
        } else {
            // ASSERT, because the next lines dereference hit. Any shared pixel will do, so the
            // point is looked up in both masks instead of being compared with a fixed one.
            ASSERT_TRUE(hit) << o.dx << "," << o.dy;
            EXPECT_TRUE(big.get_at(hit->x, hit->y));
            EXPECT_TRUE(small.get_at(hit->x - o.dx, hit->y - o.dy));
        }
    }
}

TEST(Mask, FractionalOffsetsTruncateTowardZero)
{
    plat::Mask a(4, 1);
    a.set_at(0, 0);
    plat::Mask dot(1, 1, true);
    EXPECT_EQ(a.overlap_area(dot, -0.9, 0.0), 1);  // -0.9 -> 0, not -1
    EXPECT_EQ(a.overlap_area(dot, 0.9, 0.0), 1);
    // 1.5 becomes 1, a column where a has no bit.
    EXPECT_EQ(a.overlap_area(dot, 1.5, 0.0), 0);
    // Rounding down would put the dot at (-1, -1), outside a, and give no point.
    EXPECT_EQ(a.overlap(dot, -0.5, -0.5), (plat::Point{0, 0}));
}

TEST(Mask, DrawOrsTheOtherMaskInAndDropsWhatFallsOutside)
{
    for (const auto& o : kOffsets) {
        plat::Mask target = random_mask(200, 20, 7, 0.2);
        // draw changes target in place, so the expected OR needs the pixels as they were.
        const plat::Mask before = target;
        const plat::Mask stamp = random_mask(70, 7, 8, 0.5);
        target.draw(stamp, o.dx, o.dy);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 200; ++x)
                ASSERT_EQ(target.get_at(x, y), before.get_at(x, y) || stamp.get_at(x - o.dx, y - o.dy))
                    << "pixel " << x << "," << y << " offset " << o.dx << "," << o.dy;
        // Nothing leaks past the right edge: a mask one pixel to the right sees no extra bits.
        EXPECT_EQ(target.count(), naive_area(target, plat::Mask(200, 20, true), 0, 0));
    }
}

TEST(Mask, FilledMaskAndCopyAreIndependent)
{
    plat::Mask full(70, 3, true);
    // 70 * 3 = 210: a fill by whole 64-bit words must not count the columns past 69.
    EXPECT_EQ(full.count(), 210);
    plat::Mask copy = full;
    copy.set_at(69, 2, false);
    EXPECT_EQ(full.count(), 210);
    EXPECT_EQ(copy.count(), 209);
    EXPECT_EQ(full.size(), (plat::Point{70, 3}));
    EXPECT_THROW(plat::Mask(-1, 2), std::invalid_argument);
}

TEST(Mask, FromSurfaceSetsBitsWhereAlphaIsAbove127)
{
    plat::Surface s(3, 1, true);
    s.set_at(0, 0, {9, 9, 9, 127});
    s.set_at(1, 0, {9, 9, 9, 128});
    s.set_at(2, 0, {9, 9, 9, 255});
    const plat::Mask m = plat::Mask::from_surface(s);
    EXPECT_FALSE(m.get_at(0, 0));
    EXPECT_TRUE(m.get_at(1, 0));
    EXPECT_TRUE(m.get_at(2, 0));

    // Rows re-read after the picture changed.
    plat::Mask partial = m;
    // The last pixel's alpha drops from 255 to 0, so re-reading the row has to clear a bit, not
    // just set new ones.
    s.set_at(2, 0, {0, 0, 0, 0});
    partial.update_rows(s, 0, 1);
    EXPECT_EQ(partial, plat::Mask::from_surface(s));
}

} // namespace

namespace {

TEST(MaskStamp, CopiesKeepItAndEveryChangeGivesANewOne)
{
    // Drawn at (70, 2), this mask just fits the bottom right corner of a 90 x 8 one: 70 + 20 = 90
    // and 2 + 6 = 8.
    const plat::Mask other = random_mask(20, 6, 5, 0.5);
    plat::Surface picture(90, 8, true);
    const struct {
        const char* name;
        std::function<void(plat::Mask&)> change;
    } cases[] = {
        {"set_at", [](plat::Mask& m) { m.set_at(3, 4); }},
        {"fill", [](plat::Mask& m) { m.fill(); }},
        {"clear", [](plat::Mask& m) { m.clear(); }},
        {"draw", [&](plat::Mask& m) { m.draw(other, 70, 2); }},
        {"update_rows", [&](plat::Mask& m) { m.update_rows(picture, 1, 3); }},
        {"copy_rows", [&](plat::Mask& m) { m.copy_rows(plat::Mask(90, 8, true), 0, 1); }},
        {"assigned another", [](plat::Mask& m) { m = plat::Mask(90, 8, true); }},
    };
    for (const auto& c : cases) {
        plat::Mask m = random_mask(90, 8, 3, 0.3);
        // The copy stays unchanged and so keeps the old stamp to compare with after the change.
        const plat::Mask copy = m;
        EXPECT_EQ(copy.stamp(), m.stamp()) << c.name;
        c.change(m);
        EXPECT_NE(m.stamp(), copy.stamp()) << c.name;
    }
    // A moved-from mask no longer answers for the bits it held.
    plat::Mask from = random_mask(90, 8, 4, 0.3);
    const auto before = from.stamp();
    const plat::Mask to = std::move(from);
    EXPECT_EQ(to.stamp(), before);
    // Reading the moved-from mask is deliberate: whoever remembered the old stamp must not take
    // this mask for the one it belonged to.
    EXPECT_NE(from.stamp(), before);
}

TEST(Mask, CopyRowsTakesOnlyTheRowsAskedClippedToTheMask)
{
    const plat::Mask from = random_mask(130, 10, 8, 0.5);
    // The end row is excluded: {2, 5} copies rows 2 to 4, {-3, 1} just row 0, {8, 40} rows 8 and
    // 9, and the last two copy nothing.
    const struct {
        int y0, y1;
    } cases[] = {{2, 5}, {-3, 1}, {8, 40}, {6, 6}, {-5, -1}};
    for (const auto& c : cases) {
        plat::Mask m(130, 10);
        m.copy_rows(from, c.y0, c.y1);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 130; ++x)
                ASSERT_EQ(m.get_at(x, y), y >= c.y0 && y < c.y1 && from.get_at(x, y)) << c.y0 << ".." << c.y1 << " at " << x << "," << y;
    }
    // 129 and 130 columns both round up to three 64-bit words, so the widths must be compared in
    // pixels for this to throw.
    plat::Mask narrow(129, 10);
    EXPECT_THROW(narrow.copy_rows(from, 0, 1), std::invalid_argument);
}

} // namespace

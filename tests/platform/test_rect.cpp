/*
 * Pins down Rect's integer rules: fractional input is cut toward zero, and the right and bottom
 * edges lie outside.
 */
#include "platform/Rect.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Rect, FractionalMovesAndPlacementsTruncateTowardZero)
{
    // The move is truncated, not the sum: -1.7 becomes -1 and y is 19, whereas 20 - 1.7 = 18.3
    // would give 18.
    struct Case {
        double dx, dy;
        int x, y;
    } cases[] = {
        {0.9, 0.9, 10, 20},   // under a pixel: no move
        {-0.9, -0.9, 10, 20}, // toward zero, not floor: still no move
        {1.7, -1.7, 11, 19},
        {-2.5, 2.5, 8, 22},
        {0, 0, 10, 20},
    };
    for (const auto& c : cases) {
        plat::Rect r(10, 20, 4, 6);
        r.move_ip(c.dx, c.dy);
        EXPECT_EQ(r, plat::Rect(c.x, c.y, 4, 6)) << c.dx << "," << c.dy;
        EXPECT_EQ(plat::Rect(10, 20, 4, 6).move(c.dx, c.dy), r);
    }
}

TEST(Rect, CentreUsesIntegerDivisionAndPlacementTruncates)
{
    plat::Rect r(3, 4, 5, 7);
    // 3 + 5 / 2 = 5 and 4 + 7 / 2 = 7, the halves dropped.
    EXPECT_EQ(r.center(), (plat::Point{5, 7}));
    r.set_center(-10.8, 10.8); // -10 and 10
    // The centre is truncated first, then half the size is taken off: -10 - 2 = -12 and 10 - 3 =
    // 7.
    EXPECT_EQ(r.topleft(), (plat::Point{-12, 7}));
    r.set_topleft(-0.5, 2.99);
    EXPECT_EQ(r.topleft(), (plat::Point{0, 2}));
    EXPECT_EQ(plat::Rect(1.9, -1.9, 10.5, 3.2), plat::Rect(1, -1, 10, 3));
}

TEST(Rect, CollisionsTreatRightAndBottomEdgesAsOutside)
{
    const plat::Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.collidepoint(0, 0));
    EXPECT_TRUE(r.collidepoint(9, 9));
    EXPECT_FALSE(r.collidepoint(10, 5));
    EXPECT_TRUE(r.colliderect(plat::Rect(9, 9, 5, 5)));
    EXPECT_FALSE(r.colliderect(plat::Rect(10, 0, 5, 5)));
    // Without width there is no area to hit, although the position lies inside r.
    EXPECT_FALSE(r.colliderect(plat::Rect(2, 2, 0, 5)));
}

} // namespace

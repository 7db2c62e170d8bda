/*
 * Compares the trajectory classes with closed-form motion, for shots with gravity and without. The
 * tests build a curve from a launch point, an angle and a force, then sample either the absolute
 * position(t, right) or get_x and get_y, which are relative to the launch. Screen y grows
 * downwards while heights grow upwards, so expected heights are subtracted from launch.y.
 */
#include "weapons/physique.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;
// Both coordinates are exact in binary, so the tests for t = 0 can demand equality without a
// tolerance.
const Vec2 launch{123.25, 456.5};

// The usual projectile motion that every curve must follow: vertical speed force * sin(angle).
double projectile_height(double force, double angle, double t)
{
    return force * t * std::sin(angle) - g * t * t / 2;
}

// A shot whose cosine is exactly zero, which no double angle produces.
class upright_trajectoire final : public trajectoire {
public:
    using trajectoire::trajectoire;

protected:
    // cos(pi / 2) in double is about 6e-17, so an override is needed to reach the case of an exact
    // zero.
    double cos_angle() const override { return 0; }
};

TEST(TrajectoireTest, LevelShotDropsWithTheSquareOfDistance)
{
    // With force 100 and angle 0, x = 100 is reached at t = 1 and x = 1000 at t = 10, so ten times
    // the distance gives a hundred times the drop.
    const trajectoire level({0, 0}, 0, 100);
    const struct {
        double x;
        double height;
    } cases[] = {{0, 0}, {100, -4.903}, {1000, -490.3}};
    for (const auto& c : cases)
        EXPECT_NEAR(level.get_y(c.x), c.height, 1e-9) << c.x;
    EXPECT_DOUBLE_EQ(level.get_x(2.5), 250);
}

TEST(TrajectoireTest, PositionFollowsTheProjectileMotionAtAnyTiltedAngle)
{
    // The last two angles lie past the vertical, where the cosine is negative, and -0.7 aims below
    // the horizon.
    const double angles[] = {0.3, 1.0, -0.7, 2.0, pi / 2 + 0.005 * pi};
    const double times[] = {0.5, 3, 12};
    for (double angle : angles) {
        const trajectoire shot(launch, angle, 40);
        for (double t : times) {
            const Vec2 at = shot.position(t, true);
            EXPECT_NEAR(at.x, launch.x + 40 * t * std::cos(angle), 1e-9) << angle << " t=" << t;
            EXPECT_NEAR(at.y, launch.y - projectile_height(40, angle, t), 1e-7) << angle << " t=" << t;
        }
    }
}

TEST(TrajectoireTest, TimeZeroIsExactlyTheLaunchPointFacingEitherWay)
{
    for (double angle : {0.0, 0.8, -1.2, pi / 2, -pi / 2}) {
        const trajectoire curve(launch, angle, 55);
        const trajectoire_without_gravity line(launch, angle, 55);
        for (bool right : {true, false}) {
            EXPECT_EQ(curve.position(0, right), launch) << angle << right;
            EXPECT_EQ(line.position(0, right), launch) << angle << right;
        }
    }
}

TEST(TrajectoireTest, FacingLeftMirrorsThePathAboutTheLaunchX)
{
    const trajectoire shot(launch, 0.6, 30);
    for (double t : {0.25, 1.0, 4.0, 9.0}) {
        const Vec2 right = shot.position(t, true);
        const Vec2 left = shot.position(t, false);
        EXPECT_GT(right.x, launch.x) << t;
        EXPECT_NEAR(right.x - launch.x, launch.x - left.x, 1e-9) << t;
        // Facing changes x alone, so both heights must be identical to the last bit.
        EXPECT_EQ(right.y, left.y) << t;
    }
}

TEST(TrajectoireTest, TheLargestAimIsAnAlmostVerticalShotThatRisesThenFalls)
{
    const trajectoire up(launch, pi / 2, 50);
    for (double t : {1.0, 5.0, 10.0}) {
        const Vec2 at = up.position(t, false);
        EXPECT_NEAR(at.x, launch.x, 1e-12) << t;
        // The height is about 45 at t = 1, 127 at t = 5 and 9.7 at t = 10, which covers both the
        // rise and the fall.
        EXPECT_NEAR(at.y, launch.y - (50 * t - g * t * t / 2), 1e-9) << t;
    }
    // Past the vertical the shot leans back behind the shooter.
    const trajectoire beyond(launch, pi / 2 + 0.005 * pi, 50);
    // The expected value is 50 * cos(pi / 2 + 0.005 * pi), about -0.785.
    EXPECT_LT(beyond.get_x(1), 0);
    EXPECT_GT(beyond.get_x(1), -1);
}

TEST(TrajectoireTest, AnExactlyZeroCosineGivesTheVerticalMotionWithoutDividing)
{
    const upright_trajectoire up(launch, pi / 2, 50);
    for (bool right : {true, false})
        for (double t : {0.5, 2.0, 10.0}) {
            const Vec2 at = up.position(t, right);
            EXPECT_EQ(at.x, launch.x) << t;
            EXPECT_DOUBLE_EQ(at.y, launch.y - projectile_height(50, pi / 2, t)) << t;
        }
}

TEST(TrajectoireTest, WithoutGravityTheShotKeepsItsLaunchDirection)
{
    for (double angle : {0.0, 0.4, -1.1, pi / 2}) {
        const trajectoire_without_gravity line(launch, angle, 20);
        for (double t : {1.0, 7.5}) {
            const Vec2 right = line.position(t, true);
            const Vec2 left = line.position(t, false);
            EXPECT_NEAR(right.x, launch.x + 20 * t * std::cos(angle), 1e-9) << angle;
            EXPECT_NEAR(right.y, launch.y - 20 * t * std::sin(angle), 1e-9) << angle;
            EXPECT_NEAR(right.x - launch.x, launch.x - left.x, 1e-9) << angle;
            EXPECT_EQ(right.y, left.y) << angle;
        }
    }
    // As a function of distance the force cancels out, leaving the slope tan(0.4).
    EXPECT_DOUBLE_EQ(trajectoire_without_gravity({0, 0}, 0.4, 20).get_y(100), 100 * std::tan(0.4));
}

} // namespace

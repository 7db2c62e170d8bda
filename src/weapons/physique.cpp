/*
 * Evaluates a launch curve: position() gets the horizontal distance from get_x, turns it into a
 * height with get_y, and mirrors only the final x.
 */
#include "weapons/physique.hpp"

#include <cmath>

trajectoire::trajectoire(Vec2 pos, double angle_, double force_) : pos0(pos), angle(angle_), force(force_) {}

double trajectoire::cos_angle() const { return std::cos(angle); }

double trajectoire::get_x(double t) const { return t * force * cos_angle(); }

double trajectoire::get_y(double x) const
{
    const double c = cos_angle();
    // At 45 degrees with force 50, x = 100 gives 100 - 9.806 * 10000 / (2 * 2500 * 0.5), about
    // 60.8 pixels up.
    return x * std::tan(angle) - g * x * x / (2 * force * force * c * c);
}

double trajectoire::vertical_height(double t) const { return force * t * std::sin(angle) - g * t * t / 2; }

Vec2 trajectoire::position(double t, bool right_direction) const
{
    double x = 0;
    double height = 0;
    if (cos_angle() == 0) {
        height = vertical_height(t);
    } else {
        x = get_x(t);
        height = get_y(x); // from the distance before mirroring
    }
    return {right_direction ? pos0.x + x : pos0.x - x, pos0.y - height};
}

double trajectoire_without_gravity::get_y(double x) const { return x * std::sin(angle) / cos_angle(); }

double trajectoire_without_gravity::vertical_height(double t) const { return force * t * std::sin(angle); }

#pragma once
// Closed-form ballistic curves. A projectile keeps the curve it was launched on and asks where it
// should be at the time since launch, so its path does not depend on the frame rate. The time unit is
// the caller's; force is in pixels per that unit and g in pixels per unit squared.
#include "values/Vec2.hpp"

inline constexpr double g = 9.806;

// The path of a shot under gravity, fixed at launch.
class trajectoire {
public:
    // pos the launch point in world pixels; angle in radians above the horizontal, toward the side the
    // shooter faces (positive aims up); force the launch speed along it, greater than 0.
    trajectoire(Vec2 pos, double angle, double force);
    virtual ~trajectoire() = default;

    // The horizontal distance travelled after t >= 0, before any mirroring for a shooter facing left.
    double get_x(double t) const;
    // The height above the launch point (positive is up) after a horizontal distance x. Needs a
    // non-zero cosine: a vertical shot has no height for a horizontal distance, and position() covers it.
    virtual double get_y(double x) const;
    // The world position (y down) at time t: the height is taken from the unmirrored distance, then the
    // distance goes right or left of the launch point. With a cosine of exactly zero the shot is the
    // vertical motion of vertical_height instead, with no division by zero.
    virtual Vec2 position(double t, bool right_direction) const;

    Vec2 pos0;
    double angle;
    double force;

protected:
    // Virtual so a check can stand in the exact zero that no double angle gives.
    virtual double cos_angle() const;
    // The height at time t of a shot whose cosine is zero: force * t * sin(angle) - g * t^2 / 2.
    virtual double vertical_height(double t) const;
};

// A straight line along the launch direction, untouched by gravity. No weapon launches along it.
class trajectoire_without_gravity final : public trajectoire {
public:
    using trajectoire::trajectoire;

    double get_y(double x) const override;

protected:
    // force * t * sin(angle): straight up or down when the cosine is zero.
    double vertical_height(double t) const override;
};

#pragma once
// A plain real 2-D vector for the physics: velocities, displacements, normals and aim directions.
// Positions become whole pixels only when a rectangle moves (truncated toward zero). Angles follow
// the screen axes (y down): up is -pi/2, and the zero vector has none.
#include <cmath>
#include <optional>

struct Vec2 {
    double x = 0;
    double y = 0;

    double lenght() const { return std::hypot(x, y); }
    // The unit vector, or (0, 0) for the zero vector.
    Vec2 unity() const
    {
        const double l = lenght();
        return l == 0 ? Vec2{} : Vec2{x / l, y / l};
    }
    std::optional<double> arg() const
    {
        if (x == 0 && y == 0)
            return std::nullopt;
        return std::atan2(y, x);
    }
    bool is_zero() const { return x == 0 && y == 0; }

    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }
    friend Vec2 operator*(Vec2 a, double k) { return {a.x * k, a.y * k}; }
    Vec2& operator+=(Vec2 b) { return *this = *this + b; }
    Vec2& operator-=(Vec2 b) { return *this = *this - b; }
    friend bool operator==(Vec2, Vec2) = default;
};

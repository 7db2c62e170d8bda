#include "vellum/Vector2.hpp"

#include <cmath>
#include <numbers>

namespace vellum {

double Vector2::lenght() const
{
    const double dx = x.as_double();
    const double dy = y.as_double();
    return std::sqrt(dx * dx + dy * dy);
}

Vector2 Vector2::unity() const
{
    const double len = lenght();
    if (len > 0)
        return {x.as_double() / len, y.as_double() / len};
    return {0, 0};
}

std::optional<double> Vector2::arg() const
{
    // By quadrant rather than atan2: on the negative x axis the angle is pi even for a y of -0.0,
    // where atan2 would give -pi.
    const double dx = x.as_double();
    const double dy = y.as_double();
    if (dx > 0)
        return std::atan(dy / dx);
    if (dx < 0)
        return dy >= 0 ? std::atan(dy / dx) + std::numbers::pi : std::atan(dy / dx) - std::numbers::pi;
    if (dy < 0)
        return -std::numbers::pi / 2;
    if (dy > 0)
        return std::numbers::pi / 2;
    return std::nullopt;
}

std::string Vector2::to_string() const
{
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "(" + std::string at -O2.
    std::string text = "(";
    text += x.to_string();
    text += ',';
    text += y.to_string();
    text += ')';
    return text;
}

Vector2 operator+(const Vector2& a, const Vector2& b)
{
    return {a.x + b.x, a.y + b.y};
}

Vector2 operator-(const Vector2& a, const Vector2& b)
{
    return {a.x - b.x, a.y - b.y};
}

Vector2 operator*(const Vector2& v, Number k)
{
    return {v.x * k, v.y * k};
}

} // namespace vellum

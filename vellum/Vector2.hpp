#pragma once
// A 2-D vector for positions, offsets, directions and sizes, in the toolkit and in the game.
// Its components are Numbers and keep their kind through arithmetic: (100, 50) is pixels,
// (0.5, 0.87) fractions, (1.0, 1) one of each. A plain value: copies never share state.
#include "vellum/Number.hpp"

#include <concepts>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace vellum {

class Vector2 {
public:
    // Public so that a vector unpacks into its coordinates: auto [x, y] = v;
    Number x;
    Number y;

    constexpr Vector2() = default;
    constexpr Vector2(Number x, Number y) : x(x), y(y) {}

    double lenght() const;
    // Real, except that the zero vector gives the whole (0, 0).
    Vector2 unity() const;
    // Angle in (-pi, pi] in surface axes (y down); none for the zero vector, which callers use
    // as the test for "did not move".
    std::optional<double> arg() const;

    Vector2 copy() const { return *this; }
    // The plain pair the platform wants for a coordinate.
    std::pair<Number, Number> operator()() const { return {x, y}; }

    // "(x,y)", each component in its own kind's text form.
    std::string to_string() const;

    // Only a vector or a pair of numbers can be added or subtracted; anything else does not compile,
    // so there is nothing to refuse at run time.
    friend Vector2 operator+(const Vector2& a, const Vector2& b);
    friend Vector2 operator-(const Vector2& a, const Vector2& b);
    template <std::convertible_to<Number> A, std::convertible_to<Number> B>
    friend Vector2 operator+(const Vector2& a, const std::pair<A, B>& p)
    {
        return a + Vector2(p.first, p.second);
    }
    template <std::convertible_to<Number> A, std::convertible_to<Number> B>
    friend Vector2 operator-(const Vector2& a, const std::pair<A, B>& p)
    {
        return a - Vector2(p.first, p.second);
    }
    Vector2& operator+=(const Vector2& other) { return *this = *this + other; }
    Vector2& operator-=(const Vector2& other) { return *this = *this - other; }
    template <std::convertible_to<Number> A, std::convertible_to<Number> B>
    Vector2& operator+=(const std::pair<A, B>& p) { return *this = *this + p; }
    template <std::convertible_to<Number> A, std::convertible_to<Number> B>
    Vector2& operator-=(const std::pair<A, B>& p) { return *this = *this - p; }

    // Scaling takes the number on the right only; "3 * v" is deliberately not offered.
    friend Vector2 operator*(const Vector2& v, Number k);

    // Component values, whatever their kinds: (1, 2) == (1.0, 2.0).
    friend bool operator==(const Vector2& a, const Vector2& b) = default;

    friend std::ostream& operator<<(std::ostream& out, const Vector2& v) { return out << v.to_string(); }
};

} // namespace vellum

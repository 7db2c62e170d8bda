#pragma once
// A coordinate that remembers whether it is whole or real.
// The toolkit reads a whole coordinate as pixels and a real one as a fraction or a multiplier,
// so 1 and 1.0 must stay different even though they compare equal.
#include <compare>
#include <concepts>
#include <ostream>
#include <string>

namespace vellum {

class Number {
public:
    constexpr Number() = default;

    // Built from an integer it is whole, from a floating-point value it is real.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    constexpr Number(T value) : whole_(static_cast<long long>(value)), is_whole_(true) {}
    template <std::floating_point T>
    constexpr Number(T value) : real_(static_cast<double>(value)), is_whole_(false) {}

    static constexpr Number whole(long long value) { return Number(value); }
    static constexpr Number real(double value) { return Number(value); }

    constexpr bool is_whole() const { return is_whole_; }
    constexpr double as_double() const { return is_whole_ ? static_cast<double>(whole_) : real_; }
    // Toward zero, as when a fractional size or move becomes pixels; the value must fit in an int.
    int to_int() const;

    // A whole prints as an integer, a real in its shortest round-trip form with a decimal point: 1 and 1.0.
    std::string to_string() const;

    // Whole with whole stays whole; any real operand makes the result real.
    friend Number operator+(Number a, Number b);
    friend Number operator-(Number a, Number b);
    friend Number operator*(Number a, Number b);

    // By value, whatever the kinds: 1 == 1.0.
    friend bool operator==(Number a, Number b);
    friend std::partial_ordering operator<=>(Number a, Number b);

    friend std::ostream& operator<<(std::ostream& out, Number n) { return out << n.to_string(); }

private:
    long long whole_ = 0;
    double real_ = 0.0;
    bool is_whole_ = true;
};

} // namespace vellum

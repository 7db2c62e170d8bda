#include "input/Axis.hpp"

#include <algorithm>
#include <cmath>

void Axis::update(bool pos, bool neg)
{
    if (pos && neg)
        return;
    if (!pos && !neg) {
        // Decay a little faster than the build-up, and stop at zero rather than cross it.
        const int s = sign(value_);
        value_ = bound(value_ - s * increment_ * 1.25, {0.0, static_cast<double>(s)});
        return;
    }
    const int d = pos ? 1 : -1;
    // Reversing drops the old deflection at once instead of unwinding it.
    if (!same_sign(value_, d))
        value_ = 0.0;
    value_ += increment_ * d;
    value_ = bound(value_, {0.0, static_cast<double>(sign(value_))});
}

double Axis::get() const
{
    const double magnitude = std::abs(value_);
    if (value_ == 0.0 || magnitude < deadzone_.first)
        return 0.0;
    if (magnitude < deadzone_.second)
        return value_;
    return deadzone_.second * sign(value_);
}

double abs(const Axis& axis)
{
    return std::abs(axis.get());
}

double Axis::bound(double x, std::pair<double, double> bounds)
{
    const auto [low, high] = std::minmax(bounds.first, bounds.second);
    return std::clamp(x, low, high);
}

int Axis::sign(double x)
{
    return x >= 0 ? 1 : -1;
}

bool Axis::same_sign(double a, double b)
{
    return sign(a) == sign(b);
}

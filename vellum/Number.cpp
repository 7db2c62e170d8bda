#include "vellum/Number.hpp"

#include "platform/Repr.hpp"

#include <cmath>

namespace vellum {

int Number::to_int() const
{
    if (is_whole_)
        return static_cast<int>(whole_);
    return static_cast<int>(std::trunc(real_));
}

std::string Number::to_string() const
{
    if (is_whole_)
        return std::to_string(whole_);
    // The shared writer refuses non-finite values; a vector printed in a log should still print.
    if (std::isnan(real_))
        return "nan";
    if (std::isinf(real_))
        return real_ > 0 ? "inf" : "-inf";
    return plat::repr_double(real_);
}

Number operator+(Number a, Number b)
{
    if (a.is_whole_ && b.is_whole_)
        return Number(a.whole_ + b.whole_);
    return Number(a.as_double() + b.as_double());
}

Number operator-(Number a, Number b)
{
    if (a.is_whole_ && b.is_whole_)
        return Number(a.whole_ - b.whole_);
    return Number(a.as_double() - b.as_double());
}

Number operator*(Number a, Number b)
{
    if (a.is_whole_ && b.is_whole_)
        return Number(a.whole_ * b.whole_);
    return Number(a.as_double() * b.as_double());
}

bool operator==(Number a, Number b)
{
    return (a <=> b) == 0;
}

std::partial_ordering operator<=>(Number a, Number b)
{
    // Two wholes compare exactly, even beyond the 53 bits a double holds.
    if (a.is_whole_ && b.is_whole_)
        return a.whole_ <=> b.whole_;
    return a.as_double() <=> b.as_double();
}

} // namespace vellum

/*
 * Construction and stepping all go through move_to, which folds the requested position back onto
 * the ring.
 */
#include "values/Cycle.hpp"

#include <stdexcept>
#include <utility>

Cycle::Cycle(std::vector<std::string> names, int index) : names_(std::move(names))
{
    if (names_.empty())
        throw std::invalid_argument("A Cycle needs at least one name");
    move_to(index);
}

Cycle& Cycle::operator+=(int n)
{
    // Widened first, so a large n cannot overflow int.
    move_to(static_cast<long long>(index_) + n);
    return *this;
}

Cycle& Cycle::operator-=(int n)
{
    move_to(static_cast<long long>(index_) - n);
    return *this;
}

void Cycle::move_to(long long position)
{
    // C++'s % keeps the sign of the dividend; fold negatives back into 0 .. count - 1.
    const auto count = static_cast<long long>(names_.size());
    // With 3 names, position -1 gives (-1 + 3) % 3 = 2.
    index_ = static_cast<int>(((position % count) + count) % count);
}

#pragma once
#include <cstdint>

namespace plat {

// An 8-bit RGBA colour; alpha 255 is opaque.
struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace plat

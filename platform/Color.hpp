#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace plat {

// An 8-bit RGBA colour; alpha 255 is opaque.
struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
    friend bool operator==(const Color&, const Color&) = default;
};

// The colours the menus name in words, with the values of the X11 colour table.
inline std::optional<Color> color_named(std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, Color>, 12> table{{
        {"white", {255, 255, 255, 255}},
        {"black", {0, 0, 0, 255}},
        {"brown", {165, 42, 42, 255}},
        {"grey", {190, 190, 190, 255}},
        {"gray", {190, 190, 190, 255}},
        {"red", {255, 0, 0, 255}},
        {"green", {0, 255, 0, 255}},
        {"blue", {0, 0, 255, 255}},
        {"yellow", {255, 255, 0, 255}},
        {"orange", {255, 165, 0, 255}},
        {"gold", {255, 215, 0, 255}},
        {"darkgreen", {0, 100, 0, 255}},
    }};
    for (const auto& [n, c] : table)
        if (n == name)
            return c;
    return std::nullopt;
}

} // namespace plat

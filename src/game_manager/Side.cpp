/*
 * Translates between a Side and its name through one table, searched by either column.
 */
#include "game_manager/Side.hpp"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<Side, std::string_view>, 4> names{
    {{Side::player, "player"}, {Side::easy, "easy"}, {Side::normal, "normal"}, {Side::hard, "hard"}}};

} // namespace

std::string_view side_name(Side s)
{
    for (const auto& [side, name] : names)
        if (side == s)
            return name;
    // Reached only by a value outside the enum, such as a cast 4.
    return "player";
}

std::optional<Side> side_named(std::string_view name)
{
    for (const auto& [side, n] : names)
        if (n == name)
            return side;
    return std::nullopt;
}

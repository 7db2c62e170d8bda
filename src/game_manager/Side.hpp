#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

// Who plays a side of a match: a person at the keyboard, or a computer crew of one of three levels.
// The values are those of the replay files and of the network; 1 was the one crew there was before
// the levels, which plays as the normal one.
enum class Side : std::uint8_t { player = 0, normal = 1, easy = 2, hard = 3 };

inline constexpr Side last_side_value = Side::hard;

constexpr bool is_crew(Side s) { return s != Side::player; }

// The order the team choice's sign turns through, a click each, from a person back to a person.
constexpr Side next_on_sign(Side s)
{
    switch (s) {
    case Side::player:
        return Side::easy;
    case Side::easy:
        return Side::normal;
    case Side::normal:
        return Side::hard;
    case Side::hard:
        break;
    }
    return Side::player;
}

// Its name in the settings file: "player", "easy", "normal", "hard".
std::string_view side_name(Side s);
std::optional<Side> side_named(std::string_view name);

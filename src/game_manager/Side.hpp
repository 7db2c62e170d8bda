#pragma once
#include <cstdint>

// Who plays a side of a match: a person at the keyboard or a computer crew.
enum class Side : std::uint8_t { player, computer };

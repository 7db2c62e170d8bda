#pragma once
// Who played each side when a player last turned the team choice's signs, kept in the settings
// file as "sides": ["player", "hard"], so that a new team choice starts where the last was left.
#include "game_manager/Side.hpp"

#include <array>
#include <filesystem>

namespace side_choice {

// Both sides a person's when the file names none; a value it cannot read is named in the log and
// read as a person too.
std::array<Side, 2> saved(const std::filesystem::path& root);
// The choice holds for this run even when the file cannot be written; the log says why.
void save(const std::filesystem::path& root, const std::array<Side, 2>& sides);

} // namespace side_choice

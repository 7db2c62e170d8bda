#pragma once
// Which rules a match is played by. A replay or a peer of other rules would drift from this game's
// at some second of play; the identity in its header lets it be refused before the first frame.
#include <cstdint>
#include <filesystem>
#include <string>

namespace plat {
class Mask;
}

// Raised with every change to what a match does with its inputs: movement, weapons, damage, turns,
// the sea, the random draws, the state hash.
inline constexpr std::uint32_t rules_version = 1;

// The rules version with a digest of the pictures whose masks the bodies collide with (the island
// and the heal shield) under the game root `root`. Reads those pictures at the first call for a root.
std::uint64_t rules_identity(const std::filesystem::path& root);
// The same from the island's mask as a fresh map loaded it, which spares decoding the island again.
std::uint64_t rules_identity(const std::filesystem::path& root, const plat::Mask& island);

// Why a recording or a peer of rules `theirs` cannot be played with rules `ours`.
std::string other_rules_text(std::uint64_t theirs, std::uint64_t ours);

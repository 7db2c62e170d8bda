#pragma once
// Plays a recording with no window, no OpenGL and no audio: every frame is stepped from its recorded
// input alone, and every recorded state hash is checked.
#include "game_manager/Replay.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

class Game;

struct Verified {
    std::size_t frames = 0;         // frames stepped
    std::size_t hashes_checked = 0; // state hashes compared with the recording's
    std::optional<std::pair<std::string, std::string>> result; // winner and loser, none without a winner
    std::uint64_t final_hash = 0;   // the state hash after the last frame
};

// The recording must name crews this game has and be of its rules (Game::load_playable_replay).
// Throws ReplayDesync at the first second whose state hash differs, or where the match ends
// otherwise than the recording says.
Verified verify_replay(const Replay& replay);

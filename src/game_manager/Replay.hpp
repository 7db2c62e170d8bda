#pragma once
// A match's inputs, enough to play it again exactly: the crews, the seed of the random source, and
// for every frame the instant the match read, its frame factor, the bindings held and the key
// presses and releases it handled. A state hash every second lets a playback notice that it has
// drifted. The file is small, versioned and checksummed, and written whole or not at all.
#include "game_manager/Side.hpp"
#include "mobs/Controls.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// A key press or release the match handled: role as key_role gives it, placed before the match's
// own event number `at` of its frame (counted from 0; the frame's count when it came last).
struct KeyInput {
    std::uint32_t at = 0;
    bool down = false;
    std::uint8_t role = 0;
    friend bool operator==(const KeyInput&, const KeyInput&) = default;
};

struct FrameInput {
    std::uint32_t tick = 0;  // the match's instant, in ms of the tick source
    double serialized = 0;   // the frame factor the frame ran with
    Controls controls;
    std::vector<KeyInput> keys;
    friend bool operator==(const FrameInput&, const FrameInput&) = default;
};

struct Replay {
    static constexpr std::uint16_t version = 1;
    static constexpr int hash_every = 60; // frames between two state hashes

    std::string team1, team2; // team keys of side 1 and side 2
    Side side1 = Side::player, side2 = Side::player;
    std::uint64_t seed = 0;
    // The result the match ended with; both empty when it ended without a winner.
    std::string winner, loser;
    std::vector<FrameInput> frames;
    // The state hash after frames hash_every - 1, 2 * hash_every - 1, ...
    std::vector<std::uint64_t> hashes;

    friend bool operator==(const Replay&, const Replay&) = default;
};

// A file that is no replay we can play; what() names the fault, and the file when one was read.
class ReplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A playback whose state hash differs from the recording's.
class ReplayDesync : public ReplayError {
public:
    explicit ReplayDesync(int second);
    int second;
};

std::vector<std::uint8_t> encode_replay(const Replay& replay);
// Throws ReplayError naming what is wrong with the bytes.
Replay decode_replay(std::span<const std::uint8_t> bytes);

// Writes the replay at `path` through a temporary file renamed over it, so a reader never sees
// half a file. Throws std::runtime_error naming the path.
void save_replay(const std::filesystem::path& path, const Replay& replay);
// Throws ReplayError whose text starts with the path.
Replay load_replay(const std::filesystem::path& path);

// Saves the replay in `dir` under a new name made of `stamp` (date and time), then removes the
// oldest replays there beyond `keep`. Returns the path written.
std::filesystem::path store_replay(const std::filesystem::path& dir, const Replay& replay, const std::string& stamp,
                                   std::size_t keep = 20);
// The replays in `dir`, oldest first.
std::vector<std::filesystem::path> stored_replays(const std::filesystem::path& dir);
inline constexpr const char* replay_extension = ".gsreplay";

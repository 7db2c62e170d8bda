#pragma once
// A match's inputs, enough to play it again exactly: the rules it was played by, the crews, the
// seed of the random source, and every frame's input (its instant, its frame factor, and each
// side's held bindings and key presses and releases). A state hash every second lets a playback
// notice that it has drifted. The file is small, versioned and checksummed, and written whole or
// not at all.
#include "game_manager/Side.hpp"
#include "mobs/FrameInput.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

struct Replay {
    static constexpr std::uint16_t version = 2;
    static constexpr int hash_every = 60; // frames between two state hashes
    // No replay file is larger: some two and a half hours of play.
    static constexpr std::size_t largest_file = 4 << 20;

    // The identity of the rules it was played by (rules_identity()).
    std::uint64_t rules = 0;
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
    // The same, saying what differs.
    ReplayDesync(int second, const std::string& what);
    int second;
};

std::vector<std::uint8_t> encode_replay(const Replay& replay);
// Throws ReplayError naming what is wrong with the bytes.
Replay decode_replay(std::span<const std::uint8_t> bytes);

// Writes the replay at `path` through a temporary file, synced to the disk and renamed over it
// with its folder synced too, so that neither a reader nor a crash ever sees half a file. Throws
// std::runtime_error naming the path and the fault.
void save_replay(const std::filesystem::path& path, const Replay& replay);
// Reads only a regular file, and never more than Replay::largest_file of it. Throws ReplayError
// whose text starts with the path.
Replay load_replay(const std::filesystem::path& path);

// Saves the replay in `dir` under a new name the game makes (a number one past the newest one
// there, then `stamp`, the date and time), then removes the oldest of the game's replays there
// beyond `keep`, by their numbers: files named otherwise are the player's and stay. Leftover
// temporary files of the game's are cleared. Returns the path written.
std::filesystem::path store_replay(const std::filesystem::path& dir, const Replay& replay, const std::string& stamp,
                                   std::size_t keep = 20);
// The replays the game named in `dir`, oldest first in the order they were recorded.
std::vector<std::filesystem::path> stored_replays(const std::filesystem::path& dir);
inline constexpr const char* replay_extension = ".gsreplay";

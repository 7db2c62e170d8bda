#pragma once
// What two Gullstrike programs say to each other, and its bytes. Every message is one type byte
// and its fields; the decoder takes any bytes at all and either gives a message whose every count,
// text and value is within bounds, or refuses with MessageError saying what is wrong. A Hello keeps
// its layout in every protocol, so that one of another version is still read and refused by name.
#include "game_manager/Side.hpp"
#include "mobs/FrameInput.hpp"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace net {

inline constexpr std::uint16_t protocol_version = 2;
// No message is larger; a peer that sends one is cut off.
inline constexpr std::size_t largest_message = 64 * 1024;
inline constexpr std::size_t most_frames_per_message = 1024;
inline constexpr std::size_t most_keys_per_frame = 64; // each side
inline constexpr std::size_t longest_text = 200;

enum class Role : std::uint8_t { player = 0, watcher = 1 };

// The first message of a guest or watcher: who it is and by which rules it plays.
struct Hello {
    std::uint16_t protocol = protocol_version;
    std::uint64_t rules = 0;
    Role role = Role::player;
    std::string team; // the crew it last chose; empty for a watcher
    friend bool operator==(const Hello&, const Hello&) = default;
};
// The host's answer to a Hello it accepts, with the same facts of its own.
struct Welcome {
    std::uint16_t protocol = protocol_version;
    std::uint64_t rules = 0;
    friend bool operator==(const Welcome&, const Welcome&) = default;
};
// The host's answer to a Hello it refuses, or a peer's last word before it cuts off: why.
struct Refuse {
    std::string reason;
    friend bool operator==(const Refuse&, const Refuse&) = default;
};
// One side's choice on the team choice: its crew and who plays it.
struct Choice {
    std::uint8_t side = 0;
    std::string team;
    Side who = Side::player;
    friend bool operator==(const Choice&, const Choice&) = default;
};
// The host starts the match: everything it is set up from.
struct Start {
    std::uint64_t seed = 0;
    std::string team1, team2;
    Side side1 = Side::player, side2 = Side::player;
    // The frames already played, which follow: to one who comes in after the match began.
    std::uint32_t frames = 0;
    friend bool operator==(const Start&, const Start&) = default;
};
// Consecutive frames of the match from frame number `first`, as they were stepped.
struct Frames {
    std::uint32_t first = 0;
    std::vector<FrameInput> frames;
    friend bool operator==(const Frames&, const Frames&) = default;
};
// The state hash after `second` seconds of play (frame 60 * second - 1).
struct Hash {
    std::uint32_t second = 0;
    std::uint64_t hash = 0;
    friend bool operator==(const Hash&, const Hash&) = default;
};
// The sender leaves the match (its player pressed pause, or its program closes).
struct Leave {
    friend bool operator==(const Leave&, const Leave&) = default;
};

using Message = std::variant<Hello, Welcome, Refuse, Choice, Start, Frames, Hash, Leave>;

class MessageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::vector<std::uint8_t> encode(const Message& message);
Message decode(std::span<const std::uint8_t> bytes);
// The message's name, for a log line.
const char* name_of(const Message& message);

} // namespace net

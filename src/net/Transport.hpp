#pragma once
// The network as the game sees it: peers that connect, send bytes on a channel and leave. One
// implementation over ENet (reliable ordered channels over UDP); the match never sees which. A
// transport is used from one thread.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace net {

inline constexpr std::uint16_t default_port = 47800;

// Inputs and control go reliable and in order; the chatter channel may lose and reorder.
enum class Channel : std::uint8_t { control = 0, inputs = 1, chatter = 2 };
inline constexpr std::size_t channel_count = 3;

using PeerId = std::uint32_t;

struct NetEvent {
    enum class Kind { connected, received, disconnected } kind = Kind::received;
    PeerId peer = 0;
    Channel channel = Channel::control;
    std::vector<std::uint8_t> bytes;
    std::string address; // the peer's, as "a.b.c.d:port"
    // With a disconnection, what the peer said as it left (0 when it said nothing, or was lost).
    std::uint32_t farewell = 0;
};

// "address[:port]", the port 47800 when none is given. Throws std::invalid_argument naming the text.
struct Endpoint {
    std::string host;
    std::uint16_t port = default_port;
};
Endpoint parse_endpoint(std::string_view text);
// A port number from 1 to 65535; throws std::invalid_argument naming the text.
std::uint16_t parse_port(std::string_view text);

class Transport {
public:
    virtual ~Transport() = default;
    // The next thing that happened, waiting up to `wait` for one.
    virtual std::optional<NetEvent> poll(std::chrono::milliseconds wait) = 0;
    virtual void send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) = 0;
    // Sends what is queued and then says goodbye, with `farewell` for the peer to read; the
    // peer's disconnected event follows.
    virtual void disconnect(PeerId peer, std::uint32_t farewell = 0) = 0;
    // Sends everything queued now.
    virtual void flush() = 0;
    // The local port, once bound.
    virtual std::uint16_t port() const = 0;
};

// No message is larger than this: the transport refuses to gather more for one, so a hostile peer
// cannot make it hold more. Messages have their own smaller limit, checked when they are read.
inline constexpr std::size_t largest_packet = 80 * 1024;

// A peer that goes silent is declared lost after this long.
inline constexpr std::chrono::milliseconds silence_limit{4000};

// Accepts up to `peers` connections on `port` (0: any free one) of every local address, or only of
// 127.0.0.1 when `loopback_only`. Throws std::runtime_error naming the port when it cannot.
std::unique_ptr<Transport> listen(std::uint16_t port, std::size_t peers, bool loopback_only = false);
// Starts connecting to `to`; its connected event (or disconnected, when nobody answers) follows.
// Throws std::runtime_error naming the address when it cannot be resolved.
std::unique_ptr<Transport> connect(const Endpoint& to);

// This machine's IPv4 addresses other than loopback, for a host to tell its guest.
std::vector<std::string> local_addresses();

} // namespace net

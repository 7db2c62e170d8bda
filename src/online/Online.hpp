#pragma once
// Play between two machines, and spectators of it. The host plays side 1 and the guest side 2;
// before the match each tells the other its choice of crew and of who plays; the host starts it.
// The match then runs in lockstep on its inputs: the machine whose side the current action is
// about (Partie::turn_side) decides each frame's input, steps it at once and sends it; the other
// steps the frames it receives through a short playout buffer. Both send their state hash every
// second and compare. Spectators and a guest coming back receive the match so far and catch up.
// The match itself never knows it is online: the other side's frames reach it through play().
#include "net/Messages.hpp"
#include "net/Transport.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

class Game;
class Partie;

// An online match stopped other than by its own end: why, and the result it ends with, if any.
struct OnlineStop {
    std::string message;
    std::optional<std::pair<std::string, std::string>> result;
};

class Online {
public:
    enum class Kind { host, guest, watcher };
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t most_watchers = 8;
    // How long a host waits for its lost guest to come back.
    static constexpr std::chrono::seconds rejoin_window{60};
    // How long a connected peer has to say who it is.
    static constexpr std::chrono::seconds hello_window{5};
    // The other machine's frames wait this long after a stall, so that a little jitter does not
    // stall them again.
    static constexpr std::chrono::milliseconds playout{50};

    // Listens for a guest and spectators on `port` (0: any free port).
    static std::unique_ptr<Online> host(std::uint16_t port, std::uint64_t rules, bool loopback_only = false);
    // Joins the host at `to` as its guest (`team`: the crew to ask for) or as a spectator.
    static std::unique_ptr<Online> join(const net::Endpoint& to, std::uint64_t rules, Kind kind);
    Online(Kind kind, std::unique_ptr<net::Transport> transport, std::uint64_t rules, std::string where);
    ~Online();
    Online(const Online&) = delete;
    Online& operator=(const Online&) = delete;

    Kind kind() const { return kind_; }
    // The side this machine plays: 0 for the host, 1 for the guest, none for a spectator.
    int local_side() const { return kind_ == Kind::host ? 0 : kind_ == Kind::guest ? 1 : -1; }
    std::uint16_t port() const { return transport_->port(); }

    // Handles what the network brought since the last call; once per program frame.
    void poll();
    // What the screen says about the connection.
    std::string status() const;
    // Why online play cannot go on (a refused handshake, a host lost before the match).
    const std::optional<std::string>& failure() const { return failure_; }
    // Whether the other player is here (the host's guest, the guest's host).
    bool paired() const;

    // This machine's side's choice on the team choice, told to the other; both sides' known choices.
    void choose(const std::string& team, Side who);
    const std::array<std::optional<net::Choice>, 2>& choices() const { return choices_; }
    // The host starts the match; the guest and spectators are told.
    void start(const net::Start& start);
    // For a guest or spectator, the match the host started, once.
    std::optional<net::Start> take_start();

    // The match just begun from start() or take_start(): its sources for this machine.
    void attach(Partie& match);
    // One program frame of the match. Throws OnlineStop, and whatever the match throws; a frame
    // this machine decided is sent before anything of it is thrown.
    void step_match(Game& game, Partie& match);
    // Tells the others that this machine leaves the match.
    void leave();
    // Says goodbye to every peer once what was sent has arrived; closed() once they are gone or
    // after a few seconds. The program keeps polling until then, so the last frames of a match
    // that ended here still reach the other machine. `match_ended`: the match ended by itself.
    void close(bool match_ended = false);
    bool closing() const { return closing_since_.has_value(); }
    bool closed() const;

    // What went through the network, for the bench: payload bytes sent to and received from the
    // other player, and this machine's longest wait for the other's frames.
    std::uint64_t bytes_sent = 0;
    std::uint64_t bytes_received = 0;
    std::chrono::milliseconds longest_stall{0};

private:
    struct Peer {
        std::string address;
        Clock::time_point since;
        bool greeted = false;
    };

    void step_frames(Game& game, Partie& match);
    void handle(const net::NetEvent& event);
    void on_message(net::PeerId from, const net::Message& message);
    void on_host_message(net::PeerId from, const net::Message& message);
    void on_hello(net::PeerId from, const net::Hello& hello);
    // The match's own messages, the same from either side: whether it was one.
    bool on_match_message(net::PeerId from, const net::Message& message);
    void on_frames(net::PeerId from, const net::Frames& frames);
    void on_hash(const net::Hash& hash);
    // `match_ended`: the peer said, as it left, that its match had ended by itself.
    void on_lost(net::PeerId peer, bool match_ended = false);
    // Cuts off a peer that broke the protocol, saying why in the log and to the peer.
    void cut(net::PeerId peer, const std::string& reason);
    void send(net::PeerId peer, net::Channel channel, const net::Message& message);
    // The match so far to a spectator or a guest coming back.
    void send_history(net::PeerId peer);
    void send_frames(net::PeerId peer, std::uint32_t first, std::size_t count);
    void send_new_hashes();
    void compare_hashes();
    std::optional<net::PeerId> other_player() const;
    std::string refusal(const net::Hello& hello) const;

    Kind kind_;
    std::unique_ptr<net::Transport> transport_;
    std::uint64_t rules_;
    std::string where_; // the host's port, or the address joined
    std::string addresses_; // a host's own addresses, as its status gives them
    std::map<net::PeerId, Peer> peers_;
    std::optional<net::PeerId> guest_; // the host's guest
    std::string guest_host_;           // the guest's address without its port, for its coming back
    std::set<net::PeerId> watchers_;
    std::optional<net::PeerId> host_; // a guest's or spectator's host, once welcomed
    std::array<std::optional<net::Choice>, 2> choices_;
    std::optional<net::Start> start_;
    bool start_taken_ = false;
    std::optional<std::string> failure_;

    // The match.
    Partie* match_ = nullptr;
    Clock::time_point match_begun_;
    std::map<std::uint32_t, FrameInput> pending_; // the other machine's frames, by number
    std::uint32_t history_ = 0; // frames a guest coming back plays before deciding any itself
    std::map<std::uint32_t, std::uint64_t> their_hashes_;
    std::size_t hashes_sent_ = 0;
    std::size_t forwarded_ = 0; // frames sent on to the spectators
    std::size_t unsent_from_ = 0; // this machine's first frame not sent yet
    std::optional<Clock::time_point> lost_since_;
    // The other machine left or was lost: the match stops once its frames that came are played
    // (and, for a guest who may come back, once the wait for it is over).
    struct Gone {
        std::string message;
        std::optional<std::pair<std::string, std::string>> result;
        bool may_return = false;
    };
    std::optional<Gone> gone_;
    void other_gone(const std::string& message, bool may_return, bool worth_saying = true);
    std::optional<Clock::time_point> closing_since_;
    std::optional<Clock::time_point> stalled_since_;
    bool playing_out_ = false;
};

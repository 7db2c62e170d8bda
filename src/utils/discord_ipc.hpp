#pragma once
// Our client of the Discord desktop application's local IPC channel, just enough for the rich
// presence: find the application's socket, shake hands for our application identifier, set the
// activity, and answer the application's pings.
//
// Frames are an opcode and a length (two little-endian 32-bit integers) followed by that many
// bytes of JSON. Every wait is bounded: a peer that hangs, lies or floods makes a call throw
// DiscordIpcError, never block for good. Used by the presence worker only; one connection per
// object, closed by the destructor.
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

class DiscordIpcError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DiscordIpc {
public:
    enum Opcode : std::int32_t { HANDSHAKE = 0, FRAME = 1, CLOSE = 2, PING = 3, PONG = 4 };

    // A frame body longer than this is taken for garbage rather than read.
    static constexpr std::int32_t max_frame_bytes = 64 * 1024;
    // How long any one exchange with the application may take.
    static constexpr std::chrono::milliseconds answer_limit{5000};

    explicit DiscordIpc(std::string client_id);
    ~DiscordIpc();
    DiscordIpc(const DiscordIpc&) = delete;
    DiscordIpc& operator=(const DiscordIpc&) = delete;

    // Where the application listens: `discord-ipc-<n>` in the first non-empty one of
    // XDG_RUNTIME_DIR, TMPDIR, TMP and TEMP, else in /tmp.
    static std::string socket_path(int n);

    // Connects to the first of discord-ipc-0 to discord-ipc-9 that answers and belongs to this
    // user, and shakes hands. Throws DiscordIpcError with the reason.
    void connect();
    // Shakes hands over a socket already connected to the application, as connect() does once it
    // has found one. The object owns the socket from then on: a failure closes it at once, as
    // close() and the destructor do. For a peer made otherwise, such as one end of a socketpair.
    void connect(int connected_fd);
    bool connected() const { return fd_ >= 0; }

    // Shows the activity on the player's profile for the process `pid`; without `start` no
    // elapsed time is shown. Waits for the application's answer; throws DiscordIpcError when
    // the update failed in any way (the connection is then unusable).
    void set_activity(int pid, const std::string& details, const std::string& large_image,
                      std::optional<std::int64_t> start);

    // Waits up to `timeout` for the application to say something and deals with it: a ping is
    // answered, other frames are ignored. Throws DiscordIpcError when the application closed the
    // connection or sent something that is not a frame.
    void serve(std::chrono::milliseconds timeout);

    void close();

private:
    struct Frame {
        std::int32_t op = 0;
        std::string body;
    };
    using Deadline = std::chrono::steady_clock::time_point;

    bool open_socket(const std::string& path);
    void handshake();
    void send_frame(std::int32_t op, const std::string& body, Deadline deadline);
    Frame read_frame(Deadline deadline);
    // Answers a ping; returns false for a frame the caller must look at.
    bool handle_control(const Frame& frame, Deadline deadline);
    void read_exact(char* data, std::size_t size, Deadline deadline);
    void write_all(const char* data, std::size_t size, Deadline deadline);
    // Waits until the socket is ready for `events`; false when the deadline passed first.
    bool wait_for(short events, Deadline deadline);
    [[noreturn]] void fail(const std::string& why);

    std::string client_id_;
    int fd_ = -1;
    std::uint64_t sent_ = 0;
};

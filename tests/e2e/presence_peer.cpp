/*
 * Serves length-prefixed JSON messages on a Unix socket from a thread of its own, one connection
 * at a time, and records the activity texts the client sends. The constructor listens before it
 * starts that thread, so a client can connect as soon as the object exists. The thread appends to
 * details_ while details() and wait_for() read it from the caller's thread, all under mutex_. Each
 * poll waits at most 50 ms, so the thread soon sees the destructor's stop_ and can be joined.
 */
#include "presence_peer.hpp"

#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace e2e {

namespace {

using nlohmann::json;

// Reads exactly n bytes, giving up when the peer hangs up or stop is set.
bool read_exact(int fd, char* data, std::size_t n, const std::atomic<bool>& stop)
{
    std::size_t done = 0;
    while (done < n) {
        pollfd p{fd, POLLIN, 0};
        if (stop)
            return false;
        if (::poll(&p, 1, 50) <= 0)
            continue;
        // A stream may split a message: a header arriving as 3 and then 5 bytes takes two rounds,
        // the second writing at data + 3. With n = 0 the loop never runs, so an empty body is not
        // mistaken for a hang-up.
        const ssize_t got = ::recv(fd, data + done, n - done, 0);
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

void send_frame(int fd, std::int32_t op, const std::string& body)
{
    std::string out(8, '\0');
    // The length counts the body alone: a 12-byte body makes a 20-byte frame.
    const auto length = static_cast<std::int32_t>(body.size());
    std::memcpy(out.data(), &op, 4); // little-endian, as the wire
    std::memcpy(out.data() + 4, &length, 4);
    out += body;
    // Without MSG_NOSIGNAL, a client that has hung up would raise SIGPIPE and end the test
    // process.
    [[maybe_unused]] const ssize_t sent = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
}

} // namespace

PresencePeer::PresencePeer(const std::filesystem::path& dir)
{
    path_ = (dir / "discord-ipc-0").string();
    const std::string& path = path_;
    ::unlink(path.c_str()); // a socket file left by an earlier peer
    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(listen_fd_, 4) != 0)
        throw std::runtime_error("cannot listen at " + path);
    thread_ = std::thread([this] { serve(); });
}

PresencePeer::~PresencePeer()
{
    stop_ = true;
    thread_.join();
    ::close(listen_fd_);
    ::unlink(path_.c_str());
}

void PresencePeer::serve()
{
    while (!stop_) {
        pollfd p{listen_fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int conn = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0)
            continue;
        converse(conn);
        ::close(conn);
    }
}

void PresencePeer::converse(int conn)
{
    for (;;) {
        char header[8];
        if (!read_exact(conn, header, 8, stop_))
            return;
        std::int32_t op = 0;
        std::int32_t length = 0;
        std::memcpy(&op, header, 4);
        std::memcpy(&length, header + 4, 4);
        // Checked before the body is allocated; a length outside 0 to 1048576 ends the
        // conversation, and serve() closes the connection.
        if (length < 0 || length > (1 << 20))
            return;
        std::string body(static_cast<std::size_t>(length), '\0');
        if (!read_exact(conn, body.data(), body.size(), stop_))
            return;
        // With exceptions off, malformed text gives a discarded value that is no object, so the op
        // 1 branch passes over it.
        const json message = json::parse(body, nullptr, false);
        if (op == 0) {
            send_frame(conn, 1, R"({"cmd":"DISPATCH","evt":"READY","data":{"v":1},"nonce":null})");
        } else if (op == 3) {
            send_frame(conn, 4, body);
        } else if (op == 1 && message.is_object() && message.value("cmd", "") == "SET_ACTIVITY") {
            {
                // The text is stored before the answer leaves, so a client holding its answer is
                // already in details_. An activity without details is stored as an empty text.
                const std::lock_guard<std::mutex> lock(mutex_);
                details_.push_back(message.value(json::json_pointer("/args/activity/details"), std::string()));
            }
            json answer = {{"cmd", "SET_ACTIVITY"}, {"data", json::object()}, {"evt", nullptr},
                           {"nonce", message.value("nonce", json())}};
            send_frame(conn, 1, answer.dump());
        }
    }
}

std::vector<std::string> PresencePeer::details() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return details_;
}

bool PresencePeer::wait_for(const std::string& text, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            // Only the newest text counts: after "a" then "b", waiting for "a" lasts until it is
            // sent again or the limit passes.
            if (!details_.empty() && details_.back() == text)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace e2e

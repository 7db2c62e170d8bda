/*
 * Finds a Discord socket owned by the current user, exchanges JSON frames over it and turns
 * failures on the open connection into one exception. Both connect() overloads end in handshake(),
 * which has to succeed before set_activity() or serve() is of use. Sending goes through
 * send_frame() and write_all(), receiving through read_frame() and read_exact(), and those loops
 * sleep in wait_for() against a deadline their caller fixed. They share fd_, where -1 means not
 * connected; fail() resets it before throwing, so a new connect() is needed afterwards.
 */
#include "utils/discord_ipc.hpp"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

void put_le32(char* out, std::int32_t value)
{
    // Shifting is done on the unsigned value, lowest byte first whatever the host's byte order:
    // 258 is stored as 02 01 00 00.
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((v >> (8 * i)) & 0xFFu);
}

std::int32_t get_le32(const char* in)
{
    // Each byte passes through unsigned char first; where char is signed, a byte such as 0x80
    // would otherwise sign-extend and set all the higher bits.
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return static_cast<std::int32_t>(v);
}

// The "message (code N)" of a CLOSE or ERROR payload, or its raw text when it has none.
std::string reason(const nlohmann::json& data, const std::string& raw)
{
    // The type and key checks come first because operator[] on a const JSON object requires the
    // key to exist. A payload that failed to parse is no object and falls through to the raw text.
    if (data.is_object() && data.contains("message") && data["message"].is_string()) {
        std::string text = data["message"].get<std::string>();
        if (data.contains("code") && data["code"].is_number())
            text += " (code " + data["code"].dump() + ")";
        return text;
    }
    return raw.substr(0, 200);
}

std::string dump(const nlohmann::ordered_json& j)
{
    // Replace rather than throw on a broken UTF-8 sequence: a garbled text is better than none.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace

DiscordIpc::DiscordIpc(std::string client_id) : client_id_(std::move(client_id)) {}

DiscordIpc::~DiscordIpc() { close(); }

std::string DiscordIpc::socket_path(int n)
{
    std::string dir = "/tmp";
    // A variable that is set but empty counts as unset, so the search goes on to the next name.
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            dir = value;
            break;
        }
    }
    // Drops one trailing slash, so "/run/user/1000/" gives "/run/user/1000/discord-ipc-0"; the
    // size test keeps a bare "/" from becoming empty.
    if (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir + "/discord-ipc-" + std::to_string(n);
}

void DiscordIpc::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Resetting the descriptor makes a second close() do nothing, rather than close a number the
    // process may have reused.
    fd_ = -1;
}

// Callers build `why` before this body runs, so an strerror(errno) in it is read before ::close
// can change errno.
void DiscordIpc::fail(const std::string& why)
{
    close();
    throw DiscordIpcError(why);
}

bool DiscordIpc::open_socket(const std::string& path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must leave room for its terminating zero, which the copy below includes.
    if (path.size() >= sizeof(addr.sun_path))
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return false;
    }
    // The socket may sit in a directory anyone can write to (/tmp when no runtime directory is
    // set): another user could listen there and read what we send or feed us lies. Only a peer
    // running as ourselves can be the player's Discord.
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
        ::close(fd);
        return false;
    }
    // Stored only once the peer's user has been checked; until then each failure path closes the
    // local descriptor itself.
    fd_ = fd;
    return true;
}

void DiscordIpc::connect()
{
    close();
    // The loop watches fd_ rather than the return value and stops at the first accepted socket. If
    // that one then fails the handshake, the higher numbers are not tried.
    for (int n = 0; n < 10 && fd_ < 0; ++n)
        open_socket(socket_path(n));
    if (fd_ < 0)
        throw DiscordIpcError("Could not connect: no Discord socket of this user answers at " + socket_path(0) +
                              " to 9");
    handshake();
}

void DiscordIpc::connect(int connected_fd)
{
    close();
    // Taken over before fcntl, so that fail() closes the given socket too.
    fd_ = connected_fd;
    // Every wait is bounded by poll(), which needs the socket non-blocking like the ones we open.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0)
        fail(std::string("cannot use the given socket: ") + std::strerror(errno));
    handshake();
}

void DiscordIpc::handshake()
{
    // One deadline serves both the sending and the reading, so their waits draw on the same time
    // instead of each getting its own.
    const Deadline deadline = Clock::now() + answer_limit;
    nlohmann::ordered_json hello;
    hello["v"] = 1;
    hello["client_id"] = client_id_;
    send_frame(HANDSHAKE, dump(hello), deadline);

    const Frame answer = read_frame(deadline);
    const auto data = nlohmann::json::parse(answer.body, nullptr, false);
    if (answer.op == CLOSE)
        fail("Discord refused the handshake: " + reason(data, answer.body));
    // is_object() must come first, as value() throws on other types. A missing key yields null,
    // which equals neither string. Anything but READY, even a ping, ends the handshake here.
    if (answer.op == FRAME && data.is_object() && data.value("cmd", nlohmann::json()) == "DISPATCH" &&
        data.value("evt", nlohmann::json()) == "READY")
        return;
    fail("unexpected answer to the handshake: " + answer.body.substr(0, 200));
}

void DiscordIpc::set_activity(int pid, const std::string& details, const std::string& large_image,
                              std::optional<std::int64_t> start)
{
    if (fd_ < 0)
        throw DiscordIpcError("not connected");
    const Deadline deadline = Clock::now() + answer_limit;
    // Unique on this connection, and across workers so two traces never mix.
    const std::string nonce = std::to_string(::getpid()) + "-" + std::to_string(++sent_);

    nlohmann::ordered_json activity;
    activity["details"] = details;
    activity["assets"]["large_image"] = large_image;
    // Without a start the "timestamps" key is left out altogether.
    if (start)
        activity["timestamps"]["start"] = *start;
    nlohmann::ordered_json request;
    request["cmd"] = "SET_ACTIVITY";
    request["args"]["pid"] = pid;
    request["args"]["activity"] = activity;
    request["nonce"] = nonce;
    send_frame(FRAME, dump(request), deadline);

    // Other messages may come first; only the answer carrying our nonce settles the update.
    for (;;) {
        const Frame frame = read_frame(deadline);
        // A ping is answered under the same deadline and a CLOSE throws from handle_control();
        // other non-FRAME opcodes are skipped.
        if (handle_control(frame, deadline) || frame.op != FRAME)
            continue;
        const auto data = nlohmann::json::parse(frame.body, nullptr, false);
        // A message without a nonce compares as null, so it is passed over like one with another
        // nonce.
        if (!data.is_object() || data.value("nonce", nlohmann::json()) != nonce)
            continue;
        if (data.value("evt", nlohmann::json()) == "ERROR")
            fail("Discord refused the activity: " + reason(data.value("data", nlohmann::json()), frame.body));
        return;
    }
}

void DiscordIpc::serve(std::chrono::milliseconds timeout)
{
    if (fd_ < 0)
        throw DiscordIpcError("not connected");
    // `timeout` bounds only the wait for the first bytes. Once some arrive, the frame gets a fresh
    // answer_limit, so the call can last longer than `timeout`.
    if (!wait_for(POLLIN, Clock::now() + timeout))
        return;
    const Deadline deadline = Clock::now() + answer_limit;
    // Handles one frame per call; the result is dropped because a frame that is neither a ping nor
    // a CLOSE needs no action here.
    handle_control(read_frame(deadline), deadline);
}

bool DiscordIpc::handle_control(const Frame& frame, Deadline deadline)
{
    if (frame.op == PING) {
        // The pong returns the ping's body unchanged.
        send_frame(PONG, frame.body, deadline);
        return true;
    }
    if (frame.op == CLOSE)
        fail("Discord closed the connection: " +
             reason(nlohmann::json::parse(frame.body, nullptr, false), frame.body));
    return false;
}

void DiscordIpc::send_frame(std::int32_t op, const std::string& body, Deadline deadline)
{
    // Header and body go out from one buffer: opcode 1 with the body "{}" makes 10 bytes, 01 00 00
    // 00 02 00 00 00 followed by the two characters.
    std::string bytes(8, '\0');
    put_le32(bytes.data(), op);
    put_le32(bytes.data() + 4, static_cast<std::int32_t>(body.size()));
    bytes += body;
    write_all(bytes.data(), bytes.size(), deadline);
}

DiscordIpc::Frame DiscordIpc::read_frame(Deadline deadline)
{
    char header[8];
    read_exact(header, sizeof(header), deadline);
    Frame frame;
    frame.op = get_le32(header);
    const std::int32_t length = get_le32(header + 4);
    if (frame.op < HANDSHAKE || frame.op > PONG)
        fail("malformed frame from Discord: opcode " + std::to_string(frame.op));
    // Checked before the resize, since a negative length cast to size_t would ask for an enormous
    // buffer. A length of exactly 65536 still passes.
    if (length < 0 || length > max_frame_bytes)
        fail("malformed frame from Discord: length " + std::to_string(length));
    frame.body.resize(static_cast<std::size_t>(length));
    read_exact(frame.body.data(), frame.body.size(), deadline);
    // Refuses an empty body as well, since empty text is not valid JSON.
    if (!nlohmann::json::accept(frame.body))
        fail("malformed frame from Discord: its body is not JSON");
    return frame;
}

void DiscordIpc::read_exact(char* data, std::size_t size, Deadline deadline)
{
    std::size_t done = 0;
    while (done < size) {
        // A stream socket may hand over fewer bytes than asked, so the loop advances by what came;
        // an interrupted call is simply retried.
        const ssize_t n = ::recv(fd_, data + done, size - done, 0);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0) {
            fail("Discord closed the connection");
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!wait_for(POLLIN, deadline))
                fail("no answer from Discord within " + std::to_string(answer_limit.count() / 1000) + " s");
        } else if (errno != EINTR) {
            fail(std::string("reading from Discord: ") + std::strerror(errno));
        }
    }
}

void DiscordIpc::write_all(const char* data, std::size_t size, Deadline deadline)
{
    std::size_t done = 0;
    while (done < size) {
        // MSG_NOSIGNAL makes a vanished peer show up as an EPIPE error here instead of a SIGPIPE
        // that could end the process.
        const ssize_t n = ::send(fd_, data + done, size - done, MSG_NOSIGNAL);
        if (n >= 0) {
            done += static_cast<std::size_t>(n);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!wait_for(POLLOUT, deadline))
                fail("Discord stopped reading");
        } else if (errno != EINTR) {
            fail(std::string("writing to Discord: ") + std::strerror(errno));
        }
    }
}

bool DiscordIpc::wait_for(short events, Deadline deadline)
{
    for (;;) {
        // Rounds up so that 0.4 ms left waits 1 ms; rounding down would poll with 0 and give up
        // early. Past the deadline the wait is 0, which still notices a socket that is already
        // ready.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        const int wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        pollfd p{fd_, events, 0};
        const int r = ::poll(&p, 1, wait);
        if (r > 0)
            return true; // readiness, a hang-up or an error: the next call tells which
        // A failed poll also counts as ready, leaving the following recv or send to report the
        // error.
        if (r < 0 && errno != EINTR)
            return true;
        // Only an empty poll with no time left is a timeout; after an interruption or an early
        // wake-up the remaining time is computed again.
        if (r == 0 && wait == 0)
            return false;
    }
}

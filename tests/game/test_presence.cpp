// The presence worker against a fake Discord: a thread of this test that listens where the real
// application would, answers like it, records every frame it receives, and can be told to
// misbehave. The worker is the real forked process; its clock is a shared value the test moves.
#include "utils/discord_ipc.hpp"
#include "utils/presence.hpp"

#include "platform/Sources.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Generous limits for things that happen quickly; the longer one covers the worker's own 5 s
// limit on an answer, on a machine busy with other work.
constexpr auto soon = 10s;
constexpr auto after_the_answer_limit = 20s;

// ---------------------------------------------------------------------------------------------
// Small helpers

class TempDir {
public:
    TempDir()
    {
        // mkdtemp replaces the X characters in place, so it needs a writable buffer and the
        // pattern holds the real path afterwards. The new directory is open to its owner alone.
        std::string pattern = (fs::temp_directory_path() / "gull-presence-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir()
    {
        // The overload with an error code keeps the destructor from throwing when something cannot
        // be removed.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Restores the variables that choose Discord's socket directory.
class EnvGuard {
public:
    EnvGuard()
    {
        // Variables that are unset are not recorded. The destructor first unsets all four names
        // and then writes back the recorded ones, so an absent variable ends up absent again.
        for (const char* name : names)
            if (const char* v = std::getenv(name))
                saved_.emplace_back(name, v);
    }
    ~EnvGuard()
    {
        for (const char* name : names)
            unsetenv(name);
        for (const auto& [name, value] : saved_)
            setenv(name.c_str(), value.c_str(), 1);
    }
    // Leaves only XDG_RUNTIME_DIR set, to `dir`.
    static void use_only(const std::string& dir)
    {
        // All four names are cleared first, since a value from the developer's own session could
        // otherwise lead the worker to a real application.
        for (const char* name : names)
            unsetenv(name);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    // The order is the order of precedence, and SocketPathFollowsTheEnvironment pairs its columns
    // with these names by index.
    static constexpr const char* names[] = {"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"};

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

// Sends this process's stdout, and that of any worker started meanwhile, to a file.
class StdoutToFile {
public:
    explicit StdoutToFile(const std::string& path)
    {
        // Text still buffered from before would otherwise land in the file, and a forked worker
        // would inherit a copy of the buffer and could print it again.
        std::fflush(stdout);
        // The copy of the old stdout gets a number of 3 or more, clear of the standard
        // descriptors, and closes on exec. The duplicate made by dup2 below does not close on
        // exec, so descriptor 1 survives one.
        saved_ = fcntl(1, F_DUPFD_CLOEXEC, 3);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, 1);
        close(fd);
    }
    ~StdoutToFile()
    {
        // Pushes what this process printed meanwhile into the file before descriptor 1 changes
        // back. A worker forked during the capture keeps its own descriptor 1 and goes on writing
        // to the file.
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
    }
    StdoutToFile(const StdoutToFile&) = delete;
    StdoutToFile& operator=(const StdoutToFile&) = delete;

private:
    int saved_;
};

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit)
{
    // The limit runs on real time, not on the SharedClock, so it expires even while the game clock
    // stands still. The condition is tested before the deadline, so one that already holds
    // succeeds with any limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

bool ended_within(plat::ChildProcess& p, std::chrono::milliseconds limit)
{
    return eventually([&] { return !p.running(); }, limit);
}

// The worker's clock: a value in shared memory, so the test moves the forked worker's time. It
// also counts the worker's readings, which tells the test that the worker has looked again.
class SharedClock final : public plat::TickSource {
public:
    std::uint32_t now_ms() override
    {
        reads_.set(reads_.get() + 1);
        return now_.get();
    }
    // Waiting moves the shared time forward and returns at once, so a wait through this clock
    // costs no real time.
    void wait_ms(std::uint32_t ms) override { now_.set(now_.get() + ms); }
    void set(std::uint32_t ms) { now_.set(ms); }
    std::uint32_t reads() const { return reads_.get(); }

    // Returns once the worker has read the clock twice more: a whole pass of its loop has seen
    // the current time.
    bool seen_by_worker()
    {
        const std::uint32_t from = reads();
        return eventually([&] { return reads() >= from + 2; }, soon);
    }

private:
    plat::SharedValue<std::uint32_t> now_{1000};
    plat::SharedValue<std::uint32_t> reads_{0};
};

// Under AddressSanitizer (as GCC 12 ships it) a fork while another thread is inside the
// allocator can leave the child blocked for good on one of the sanitizer's own locks. The fake
// applications' threads therefore hold this gate whenever they are not waiting in poll(), and the
// test forks only with the gate closed.
std::shared_mutex fork_gate;
// Null in the test's own thread and in the processes it forks, where gated_poll is then an
// ordinary poll. A fake application's thread points it at the lock on its own stack.
thread_local std::shared_lock<std::shared_mutex>* gate_held = nullptr;

int gated_poll(pollfd* fds, nfds_t count, int timeout_ms)
{
    // Letting go just for the wait is what allows a fork to happen: a thread blocked in poll() is
    // not inside the allocator. While the gate is closed, lock() below holds the thread back until
    // the fork is done.
    if (gate_held)
        gate_held->unlock();
    const int r = ::poll(fds, count, timeout_ms);
    if (gate_held)
        gate_held->lock();
    return r;
}

template <class Fork>
auto forking(Fork fork)
{
    // Taking the lock exclusively waits until the fake applications' threads are all parked in
    // gated_poll. A thread that holds the gate itself must not call this, as it would wait for
    // itself.
    std::unique_lock closed(fork_gate);
    return fork();
}

void start(Presence& presence)
{
    forking([&] { presence.start(); });
}

// ---------------------------------------------------------------------------------------------
// The wire, from the application's side

std::string frame_bytes(std::int32_t op, const std::string& body)
{
    // A frame is an 8-byte header, the opcode then the body length, both 32-bit little-endian,
    // followed by the JSON text. Opcode 1 with the body {} becomes 01 00 00 00 02 00 00 00 7B 7D.
    std::string out(8, '\0');
    const auto put = [&](std::size_t at, std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    };
    put(0, op);
    put(4, static_cast<std::int32_t>(body.size()));
    return out + body;
}

void send_raw(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_DONTWAIT keeps a full socket buffer from blocking here with the gate held, which
        // would stall any fork. MSG_NOSIGNAL turns a write to a dead worker into an error instead
        // of a SIGPIPE that would end the test program.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // Waits for room without a time limit. If the worker goes away, poll reports the
            // hang-up, and the next send fails and ends the function.
            pollfd p{fd, POLLOUT, 0};
            gated_poll(&p, 1, -1);
            continue;
        }
        if (n <= 0)
            return; // the worker is gone: what it does then is the test's concern
        done += static_cast<std::size_t>(n);
    }
}

void send_frame(int fd, std::int32_t op, const json& body) { send_raw(fd, frame_bytes(op, body.dump())); }

// Reads exactly `size` bytes unless the other end hangs up or `stop_fd` becomes readable.
bool read_exact(int fd, int stop_fd, char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        // With a negative stop_fd the second entry is left out of the count, so the wait ends only
        // through fd.
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
        if (gated_poll(fds, stop_fd >= 0 ? 2 : 1, -1) < 0)
            continue;
        // The stop signal is looked at before the data, so a worker that keeps sending cannot
        // delay the end of the thread.
        if (stop_fd >= 0 && fds[1].revents)
            return false;
        // A stream may deliver a frame in pieces, for example 3 bytes of a header and then 5, so
        // the loop asks for what is still missing. Zero means that the other end hung up. For an
        // empty body the loop is not entered and the read succeeds.
        const ssize_t n = ::recv(fd, data + done, size - done, 0);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

struct Received {
    std::int32_t op = -1;
    json body;
};

std::optional<Received> read_frame(int fd, int stop_fd)
{
    char header[8];
    if (!read_exact(fd, stop_fd, header, 8))
        return std::nullopt;
    std::int32_t op = 0;
    std::int32_t length = 0;
    std::memcpy(&op, header, 4); // this machine is little-endian, like the wire
    std::memcpy(&length, header + 4, 4);
    // The length comes from the other process, so it is checked before it sizes the buffer. Above
    // 1 MiB the conversation ends.
    if (length < 0 || length > (1 << 20))
        return std::nullopt;
    std::string body(static_cast<std::size_t>(length), '\0');
    if (!read_exact(fd, stop_fd, body.data(), body.size()))
        return std::nullopt;
    // Parsing without exceptions marks broken text as a discarded value. An exception would escape
    // the fake application's thread and end the whole test program.
    return Received{op, json::parse(body, nullptr, false)};
}

// Binds and listens before returning, so a client can connect from then on even if nobody has
// called accept yet. Closing the returned descriptor leaves the socket file behind, which is how
// the tests make a dead socket.
int listen_at(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The structure starts zeroed and the last byte is not written, so the path is terminated
    // whatever its length.
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, 4) != 0)
        throw std::runtime_error("cannot listen at " + path + ": " + std::strerror(errno));
    return fd;
}

bool is_activity(const Received& r)
{
    // value() throws on anything but an object, so the type must be checked first. A frame without
    // cmd yields null, which equals no string.
    return r.op == DiscordIpc::FRAME && r.body.is_object() && r.body.value("cmd", json()) == "SET_ACTIVITY";
}

std::vector<Received> activities(const std::vector<Received>& frames)
{
    std::vector<Received> out;
    for (const auto& f : frames)
        if (is_activity(f))
            out.push_back(f);
    return out;
}

const json ready = json::parse(R"({"cmd":"DISPATCH","evt":"READY","data":{"v":1,
    "config":{"cdn_host":"cdn.discordapp.com","api_endpoint":"//discord.com/api","environment":"production"},
    "user":{"id":"1","username":"player","discriminator":"0","avatar":null}},"nonce":null})");

// What the fake application does.
struct Script {
    enum class Greeting { ready, refuse_client_id };
    // Its reply to the first activity (later ones are answered properly).
    enum class Reply { answer, ping_then_answer, garbage, huge_length, hang_up, close, silence, other_nonces, error };
    // What it does once it has answered the first activity properly.
    enum class Then { stay, hang_up, close, garbage, ping };

    // The defaults describe a well-behaved application, so a test names only the step at which it
    // departs from that.
    Greeting greeting = Greeting::ready;
    Reply reply = Reply::answer;
    Then then = Then::stay;
};

// The two pings carry different data, so a pong shows which of them it answers.
const json ping_while_waiting = {{"ping", "while the answer is awaited"}};
const json ping_while_idle = {{"ping", "while idle"}};

// Serves a single connection on a thread of its own, following the script, and keeps the frames it
// reads. The frames are the data shared with the test and are guarded by mutex_; the script and
// the descriptors are set before the thread starts. After the conversation the thread stays parked
// until the destructor signals the stop pipe.
class FakeDiscord {
public:
    explicit FakeDiscord(const std::string& dir, Script script = {}, int slot = 0)
        : script_(script), listen_fd_(listen_at(dir + "/discord-ipc-" + std::to_string(slot)))
    {
        if (::pipe2(stop_, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
        // The constructor returns only once the thread holds the gate. Otherwise the test could
        // fork while the new thread is still starting up and using the allocator.
        std::promise<void> gated;
        thread_ = std::thread([this, &gated] {
            std::shared_lock hold(fork_gate);
            gate_held = &hold;
            gated.set_value();
            serve();
            // A thread that ends uses the allocator too: end only when told, outside any fork.
            pollfd stop{stop_[0], POLLIN, 0};
            // A result of zero or less is no stop signal, for example an interrupted wait, so the
            // thread parks again.
            while (gated_poll(&stop, 1, -1) <= 0) {
            }
            gate_held = nullptr;
        });
        gated.get_future().wait();
    }
    ~FakeDiscord()
    {
        // One byte is enough for every wait in the thread, because nothing reads it and the pipe
        // stays readable.
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(stop_[1], &c, 1);
        // The thread uses the descriptors, the mutex and the frames, so it must have ended before
        // any of them goes away.
        thread_.join();
        ::close(listen_fd_);
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    FakeDiscord(const FakeDiscord&) = delete;
    FakeDiscord& operator=(const FakeDiscord&) = delete;

    // Returns a copy, so the caller can examine the frames while the thread adds more.
    std::vector<Received> received() const
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }

    // Waits until the frames received satisfy `done`; returns them either way.
    std::vector<Received> wait_for(const std::function<bool(const std::vector<Received>&)>& done,
                                   std::chrono::milliseconds limit = soon)
    {
        std::unique_lock lock(mutex_);
        // The condition runs with the mutex held, so it must work on the frames passed to it:
        // calling received() from inside it would deadlock.
        changed_.wait_for(lock, limit, [&] { return done(frames_); });
        return frames_;
    }
    std::vector<Received> wait_for_activities(std::size_t count)
    {
        // May return fewer activities than asked for, after a timeout, or more, if others have
        // already arrived. Callers therefore check the exact size, which also catches an activity
        // sent once too often.
        return activities(wait_for([count](const auto& f) { return activities(f).size() >= count; }));
    }

private:
    void record(const Received& r)
    {
        {
            std::lock_guard lock(mutex_);
            frames_.push_back(r);
        }
        // Notifying after the lock is released lets the waiting test take the mutex at once.
        changed_.notify_all();
    }

    static json answer_to(const Received& request)
    {
        // Sends back the activity it was given, or an empty object if there was none, with a name
        // and type added. The nonce of the request is repeated because that is what ties an answer
        // to its question.
        json data = request.body.value("/args/activity"_json_pointer, json::object());
        data["name"] = "Gullstrike";
        data["type"] = 0;
        return {{"cmd", "SET_ACTIVITY"}, {"data", data}, {"evt", nullptr}, {"nonce", request.body.value("nonce", json())}};
    }

    void serve()
    {
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        while (gated_poll(fds, 2, -1) < 0) {
        }
        // The test ended before any worker connected.
        if (fds[1].revents)
            return;
        const int conn = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0)
            return;
        converse(conn);
        // Workers forked later hold copies of this descriptor: only a shutdown hangs up for sure.
        ::shutdown(conn, SHUT_RDWR);
        ::close(conn);
    }

    void converse(int conn)
    {
        const auto hello = read_frame(conn, stop_[0]);
        if (!hello)
            return;
        // The first frame is recorded whatever its opcode, so the tests can check for themselves
        // that it was a handshake.
        record(*hello);
        if (script_.greeting == Script::Greeting::refuse_client_id) {
            send_frame(conn, DiscordIpc::CLOSE, {{"code", 4000}, {"message", "Invalid Client ID"}});
            return;
        }
        send_frame(conn, DiscordIpc::FRAME, ready);

        // Counts activities alone. A pong is recorded but does not use up the scripted reply.
        int count = 0;
        while (const auto frame = read_frame(conn, stop_[0])) {
            record(*frame);
            if (!is_activity(*frame))
                continue;
            // The scripted reply applies to the first activity, and later ones get a proper
            // answer.
            const Script::Reply reply = ++count == 1 ? script_.reply : Script::Reply::answer;
            switch (reply) {
            case Script::Reply::answer:
                send_frame(conn, DiscordIpc::FRAME, answer_to(*frame));
                break;
            case Script::Reply::ping_then_answer:
                send_frame(conn, DiscordIpc::PING, ping_while_waiting);
                send_frame(conn, DiscordIpc::FRAME, answer_to(*frame));
                break;
            // The wrong frames below are followed by the right answer: a worker that let them
            // pass would go on running.
            case Script::Reply::garbage:
                // The header gives the true length of this text, so the frame arrives whole and
                // only its JSON is cut off.
                send_raw(conn, frame_bytes(DiscordIpc::FRAME, R"({"cmd":"SET_ACTIVITY","nonce":)"));
                send_frame(conn, DiscordIpc::FRAME, answer_to(*frame));
                break;
            case Script::Reply::huge_length:
                // The JSON around the padding takes 10 bytes, so max_frame_bytes - 9 of padding
                // makes a body exactly one byte over the limit.
                send_frame(conn, DiscordIpc::FRAME, {{"pad", std::string(DiscordIpc::max_frame_bytes - 9, 'x')}});
                send_frame(conn, DiscordIpc::FRAME, answer_to(*frame));
                break;
            case Script::Reply::hang_up:
                // Returning leads serve() to shut the connection down, which the worker sees as a
                // hang-up.
                return;
            case Script::Reply::close:
                send_frame(conn, DiscordIpc::CLOSE, {{"code", 1000}, {"message", "Closing"}});
                send_frame(conn, DiscordIpc::FRAME, answer_to(*frame));
                break;
            case Script::Reply::silence:
                // The connection stays open and the loop goes back to reading, so the worker has
                // nothing to go by but its own time limit.
                break;
            case Script::Reply::other_nonces:
                lie_until_hung_up(conn, *frame);
                return;
            case Script::Reply::error: {
                // The error carries the nonce of the request, so the worker can tell that its own
                // activity was rejected. No proper answer follows.
                json error = {{"cmd", "SET_ACTIVITY"},
                              {"evt", "ERROR"},
                              {"data", {{"code", 4002}, {"message", "child \"activity\" fails"}}},
                              {"nonce", frame->body.value("nonce", json())}};
                send_frame(conn, DiscordIpc::FRAME, error);
                break;
            }
            }
            // The later behaviour happens once, straight after the first proper answer. Replies
            // that already misbehaved do not get this far.
            if (count == 1 && (reply == Script::Reply::answer || reply == Script::Reply::ping_then_answer)) {
                switch (script_.then) {
                case Script::Then::stay:
                    break;
                case Script::Then::hang_up:
                    return;
                case Script::Then::close:
                    // The connection is left open after this frame, so a worker that ends does so
                    // because of the frame and not because of a hang-up.
                    send_frame(conn, DiscordIpc::CLOSE, {{"code", 1000}, {"message", "Closing"}});
                    break;
                case Script::Then::garbage:
                    send_raw(conn, frame_bytes(DiscordIpc::FRAME, "not json"));
                    break;
                case Script::Then::ping:
                    send_frame(conn, DiscordIpc::PING, ping_while_idle);
                    break;
                }
            }
        }
    }

    // Answers, again and again, with somebody else's nonce.
    void lie_until_hung_up(int conn, const Received& request)
    {
        json lie = answer_to(request);
        lie["nonce"] = "somebody-else";
        for (;;) {
            // A wrong answer goes out about every 100 ms, so the socket never stays quiet for
            // long. A worker that restarted its time limit at each frame would wait here for good.
            send_frame(conn, DiscordIpc::FRAME, lie);
            pollfd fds[2] = {{conn, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (gated_poll(fds, 2, 100) > 0) {
                if (fds[1].revents)
                    return;
                const auto frame = read_frame(conn, stop_[0]);
                if (!frame)
                    return;
                // Frames the worker sends in the meantime are still recorded, and its hang-up ends
                // the loop through the failed read above.
                record(*frame);
            }
        }
    }

    Script script_;
    int listen_fd_;
    int stop_[2] = {-1, -1};
    std::thread thread_;
    // Declared after thread_, yet ready in time, because the thread is started in the
    // constructor's body, when all members exist.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Received> frames_;
};

// ---------------------------------------------------------------------------------------------

class PresenceWorker : public ::testing::Test {
protected:
    // Installed before any worker is forked, so the child inherits the same clock and reads the
    // memory that the test writes.
    void SetUp() override { plat::set_tick_source(&clock); }
    // The global pointer must be cleared before the fixture destroys the clock it points to.
    void TearDown() override { plat::set_tick_source(nullptr); }

    EnvGuard env;
    SharedClock clock;
};

TEST_F(PresenceWorker, ShakesHandsThenShowsTheCurrentTextAtOnce)
{
    TempDir dir;
    FakeDiscord discord(dir.path());
    EnvGuard::use_only(dir.path());
    Presence presence(Presence::default_application_id());
    start(presence);

    const auto shown = discord.wait_for_activities(1);
    ASSERT_EQ(shown.size(), 1u);
    // The activity arrives after the handshake has been recorded, so once one activity is there
    // the first frame exists.
    auto frames = discord.received();
    EXPECT_EQ(frames[0].op, DiscordIpc::HANDSHAKE);
    EXPECT_EQ(frames[0].body["v"], 1);
    EXPECT_EQ(frames[0].body["client_id"], Presence::default_application_id());

    // A copy that is not const: operator[] then gives null for a missing key and the check fails
    // cleanly, whereas on a const object a missing key is undefined behaviour.
    json first = shown[0].body;
    // getpid() runs in the test, which stands in for the game, so the worker must send its
    // parent's id and not its own.
    EXPECT_EQ(first["args"]["pid"], static_cast<int>(getpid())) << "the activity belongs to the game's process";
    EXPECT_EQ(first["args"]["activity"]["details"], "Some text Here");
    EXPECT_EQ(first["args"]["activity"]["assets"]["large_image"], "ico");
    EXPECT_FALSE(first["args"]["activity"].contains("timestamps")) << "time 0 shows no elapsed time";
    EXPECT_TRUE(first["nonce"].is_string() && !first["nonce"].get<std::string>().empty());
    EXPECT_TRUE(presence.p.running()) << "an answered update keeps the worker going";
}

TEST_F(PresenceWorker, SendsEachNewTextAtOnceWithTheTimeSetBeforeIt)
{
    // The start is in whole seconds, so 1765000000.5 is expected as 1765000000. A time of 0 must
    // drop the timestamps altogether, also after an activity that had them.
    const struct {
        const char* details;
        double time;
        std::optional<long long> start;
    } steps[] = {
        {"In menu", 0.0, std::nullopt},
        {"in game : 2 - 2", 1765000000.5, 1765000000},
        {"in game : 2 - 1", 1765000000.5, 1765000000},
        {"team Pink Star has won !", 0.0, std::nullopt},
    };
    TempDir dir;
    FakeDiscord discord(dir.path());
    EnvGuard::use_only(dir.path());
    Presence presence("1318205426907414589");
    presence.details.set(steps[0].details);
    start(presence);

    std::set<std::string> nonces;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i].details);
        if (i > 0) {
            // The change of text triggers the sending, so the time has to be in place first. In
            // the other order the worker could send the new text with the old time.
            presence.time.set(steps[i].time);
            presence.details.set(steps[i].details);
        }
        const auto shown = discord.wait_for_activities(i + 1);
        ASSERT_EQ(shown.size(), i + 1);
        json activity = shown[i].body.value("/args/activity"_json_pointer, json());
        EXPECT_EQ(activity["details"], steps[i].details);
        if (steps[i].start)
            EXPECT_EQ(activity["timestamps"]["start"], *steps[i].start);
        else
            EXPECT_FALSE(activity.contains("timestamps"));
        nonces.insert(shown[i].body.value("nonce", ""));
    }
    EXPECT_EQ(nonces.size(), std::size(steps)) << "every request has its own nonce";
    // Without this wait, the count below could be taken before the worker had another chance to
    // send and would prove nothing.
    ASSERT_TRUE(clock.seen_by_worker());
    EXPECT_EQ(activities(discord.received()).size(), std::size(steps)) << "an unchanged text is not sent again";
}

TEST_F(PresenceWorker, RefreshesAnUnchangedTextEvery30SecondsOfTheGameClock)
{
    TempDir dir;
    FakeDiscord discord(dir.path());
    EnvGuard::use_only(dir.path());
    Presence presence("1318205426907414589");
    presence.details.set("in game : 2 - 2");
    clock.set(1000);
    start(presence);
    ASSERT_EQ(discord.wait_for_activities(1).size(), 1u);

    // A change of time alone waits for the refresh.
    presence.time.set(1765000123.0);
    clock.set(1000 + 29000);
    ASSERT_TRUE(clock.seen_by_worker());
    // The first activity went out at 1000, so exactly 30000 ms have passed here and the refresh is
    // not yet due. At 31001 below it is.
    clock.set(1000 + 30000);
    ASSERT_TRUE(clock.seen_by_worker());
    EXPECT_EQ(activities(discord.received()).size(), 1u) << "nothing is sent before 30 s have passed";

    clock.set(1000 + 30001);
    const auto shown = discord.wait_for_activities(2);
    ASSERT_EQ(shown.size(), 2u);
    json activity = shown[1].body.value("/args/activity"_json_pointer, json());
    EXPECT_EQ(activity["details"], "in game : 2 - 2");
    EXPECT_EQ(activity["timestamps"]["start"], 1765000123);

    // The period starts again from that refresh.
    clock.set(1000 + 30001 + 30000);
    // The refresh happened at 31001, so 61001 is still silent and 61002 brings the third activity.
    ASSERT_TRUE(clock.seen_by_worker());
    EXPECT_EQ(activities(discord.received()).size(), 2u);
    clock.set(1000 + 30001 + 30001);
    EXPECT_EQ(discord.wait_for_activities(3).size(), 3u);
}

TEST_F(PresenceWorker, WithoutDiscordSaysWhyOnStdoutAndEnds)
{
    enum class Setting { nothing, dead_socket, refusing_application };
    const struct {
        const char* name;
        Setting setting;
        const char* reason;
    } cases[] = {
        {"no socket at all", Setting::nothing, "Could not connect"},
        {"a socket nobody listens on any more", Setting::dead_socket, "Could not connect"},
        {"Discord refuses the application", Setting::refusing_application, "Invalid Client ID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::optional<FakeDiscord> discord;
        // Binding creates the file and closing ends the listening, so the path exists but a
        // connection to it is refused.
        if (c.setting == Setting::dead_socket)
            ::close(listen_at(dir.file("discord-ipc-0")));
        if (c.setting == Setting::refusing_application)
            discord.emplace(dir.path(), Script{Script::Greeting::refuse_client_id});
        EnvGuard::use_only(dir.path());

        Presence presence("1318205426907414589");
        {
            // The capture needs to cover only the fork. The worker keeps the file as its stdout
            // after this process has its own back.
            StdoutToFile capture(dir.file("stdout"));
            start(presence);
        }
        // Waiting for the end also makes sure that the message has been written before the file is
        // read.
        ASSERT_TRUE(ended_within(presence.p, soon));
        EXPECT_EQ(presence.p.exit_code(), 0);
        const std::string out = read_text(dir.file("stdout"));
        const std::string prefix = "Error while connecting to discord : ";
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(out.rfind(prefix, 0), 0u) << out;
        EXPECT_NE(out.find(c.reason, prefix.size()), std::string::npos) << out;
        // The first line break must be the last character, so there is exactly one line.
        EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line: " << out;
    }
}

// A socket served by another user could be anyone's: the worker must not talk to it.
TEST_F(PresenceWorker, RefusesADiscordSocketServedByAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to serve a socket as another user";
    TempDir dir;
    // TempDir is closed to other users, and the stranger must be able to create its socket there.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const std::string socket = dir.file("discord-ipc-0");
    // Another user's process that listens and greets any client like Discord would.
    const auto serve_as_stranger = [&]() -> int {
        // The group goes first, because after giving up root the process may no longer change it.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            return 1;
        // The socket starts under another name and is renamed once it listens. When the final path
        // appears, a connection to it is therefore accepted, and the test need not guess when the
        // stranger is ready.
        const int fd = listen_at(dir.file("pending"));
        if (::rename(dir.file("pending").c_str(), socket.c_str()) != 0)
            return 1;
        pollfd p{fd, POLLIN, 0};
        // Bounded, so that the stranger ends by itself when no client connects.
        if (::poll(&p, 1, 30000) <= 0)
            return 1;
        const int conn = ::accept(fd, nullptr, nullptr);
        // The greeting is the genuine one, so a worker that ignored who serves the socket would
        // carry on and fail the test. There is no stop pipe in this process, hence the -1.
        if (read_frame(conn, -1))
            send_frame(conn, DiscordIpc::FRAME, ready);
        ::poll(&p, 0, 30000);
        return 0;
    };
    auto stranger = forking([&] { return plat::ChildProcess::spawn("stranger", serve_as_stranger); });
    ASSERT_TRUE(eventually([&] { return fs::exists(socket); }, soon));
    EnvGuard::use_only(dir.path());

    Presence presence("1318205426907414589");
    {
        StdoutToFile capture(dir.file("stdout"));
        start(presence);
    }
    ASSERT_TRUE(ended_within(presence.p, soon));
    EXPECT_EQ(read_text(dir.file("stdout")).rfind("Error while connecting to discord : Could not connect", 0), 0u)
        << read_text(dir.file("stdout"));
}

TEST_F(PresenceWorker, FindsTheFirstLiveSocketInTheFirstDirectorySet)
{
    TempDir dir;
    ::close(listen_at(dir.file("discord-ipc-0"))); // left behind by a Discord that quit
    // Slot 0 is dead and slot 1 does not exist, so the worker must get past a refused connection
    // and a missing file to reach slot 2.
    FakeDiscord discord(dir.path(), {}, 2);
    // This leaves XDG_RUNTIME_DIR set but empty, which must count as not set so that TMPDIR is
    // used. TMP comes later in the order and points nowhere, so choosing it would fail.
    EnvGuard::use_only("");
    setenv("TMPDIR", (dir.path() + "/").c_str(), 1);
    setenv("TMP", "/nonexistent", 1);

    Presence presence("1318205426907414589");
    start(presence);
    EXPECT_EQ(discord.wait_for_activities(1).size(), 1u);
    EXPECT_TRUE(presence.p.running());
}

TEST_F(PresenceWorker, SocketPathFollowsTheEnvironment)
{
    // A null pointer leaves the variable unset, while "" sets it to nothing, and both must be
    // passed over. One trailing slash is dropped, so "/var/tmp/" gives "/var/tmp/discord-ipc-3".
    // With nothing usable the path falls back to /tmp.
    const struct {
        const char* xdg;
        const char* tmpdir;
        const char* tmp;
        const char* temp;
        const char* expected;
    } cases[] = {
        {"/run/user/1000/", "/var/tmp", nullptr, nullptr, "/run/user/1000/discord-ipc-3"},
        {"", "/var/tmp/", "/t", nullptr, "/var/tmp/discord-ipc-3"},
        {nullptr, nullptr, nullptr, "/temp", "/temp/discord-ipc-3"},
        {nullptr, "", "", nullptr, "/tmp/discord-ipc-3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const char* values[] = {c.xdg, c.tmpdir, c.tmp, c.temp};
        for (std::size_t i = 0; i < 4; ++i) {
            if (values[i])
                setenv(EnvGuard::names[i], values[i], 1);
            else
                unsetenv(EnvGuard::names[i]);
        }
        EXPECT_EQ(DiscordIpc::socket_path(3), c.expected);
    }
}

TEST_F(PresenceWorker, EndsQuietlyWhenDiscordMisbehaves)
{
    using R = Script::Reply;
    using T = Script::Then;
    const struct {
        const char* name;
        Script script;
    } cases[] = {
        {"answers with broken JSON", {Script::Greeting::ready, R::garbage, T::stay}},
        {"sends a frame over 64 KiB", {Script::Greeting::ready, R::huge_length, T::stay}},
        {"hangs up instead of answering", {Script::Greeting::ready, R::hang_up, T::stay}},
        {"closes instead of answering", {Script::Greeting::ready, R::close, T::stay}},
        {"never answers", {Script::Greeting::ready, R::silence, T::stay}},
        {"answers only with other nonces", {Script::Greeting::ready, R::other_nonces, T::stay}},
        {"rejects the activity", {Script::Greeting::ready, R::error, T::stay}},
        {"hangs up later", {Script::Greeting::ready, R::answer, T::hang_up}},
        {"closes later", {Script::Greeting::ready, R::answer, T::close}},
        {"sends broken JSON later", {Script::Greeting::ready, R::answer, T::garbage}},
    };
    // The cases run side by side: several of them wait out the worker's 5 s limit.
    struct Run {
        // Members are destroyed from last to first: the worker goes before the application it
        // talks to, and the directory goes last.
        TempDir dir;
        std::unique_ptr<FakeDiscord> discord;
        std::unique_ptr<Presence> presence;
    };
    std::vector<std::unique_ptr<Run>> runs;
    for (const auto& c : cases) {
        // Held by pointer, since neither TempDir nor FakeDiscord can be copied or moved.
        auto run = std::make_unique<Run>();
        run->discord = std::make_unique<FakeDiscord>(run->dir.path(), c.script);
        // The environment belongs to the whole process, so it is set just before each fork. A
        // worker has its own copy and does not notice when the next case changes it.
        EnvGuard::use_only(run->dir.path());
        run->presence = std::make_unique<Presence>("1318205426907414589");
        {
            StdoutToFile capture(run->dir.file("stdout"));
            start(*run->presence);
        }
        runs.push_back(std::move(run));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        Run& run = *runs[i];
        if (!ended_within(run.presence->p, after_the_answer_limit)) {
            ADD_FAILURE() << "the worker is still running";
            // An exit code means nothing while the worker runs, so this case is given up, but the
            // others are still checked.
            continue;
        }
        EXPECT_EQ(run.presence->p.exit_code(), 0) << "the worker returns; it neither crashes nor is killed";
        EXPECT_EQ(read_text(run.dir.file("stdout")), "") << "only a failed connection is reported";
        EXPECT_GE(activities(run.discord->received()).size(), 1u) << "the failure came after the handshake";
    }
}

TEST_F(PresenceWorker, AnswersPingsWithTheSameData)
{
    const struct {
        const char* name;
        Script script;
        json ping;
    } cases[] = {
        {"while waiting for an answer", {Script::Greeting::ready, Script::Reply::ping_then_answer}, ping_while_waiting},
        {"while idle", {Script::Greeting::ready, Script::Reply::answer, Script::Then::ping}, ping_while_idle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FakeDiscord discord(dir.path(), c.script);
        EnvGuard::use_only(dir.path());
        Presence presence("1318205426907414589");
        start(presence);
        const auto is_pong = [&](const Received& r) { return r.op == DiscordIpc::PONG; };
        // Kept in a named copy, because the iterator found below points into it.
        const auto frames = discord.wait_for(
            [&](const auto& f) { return std::find_if(f.begin(), f.end(), is_pong) != f.end(); });
        const auto pong = std::find_if(frames.begin(), frames.end(), is_pong);
        ASSERT_NE(pong, frames.end());
        EXPECT_EQ(pong->body, c.ping);
        EXPECT_TRUE(presence.p.running());
    }
}

TEST_F(PresenceWorker, StartWhileRunningStartsNothingAndSaysSo)
{
    TempDir dir;
    FakeDiscord discord(dir.path());
    EnvGuard::use_only(dir.path());
    Presence presence("1318205426907414589");
    start(presence);
    ASSERT_EQ(discord.wait_for_activities(1).size(), 1u);
    // A second worker would show up as a different process id.
    const pid_t first = presence.p.pid();
    {
        // The message comes from this process and not from a worker, so it reaches the file when
        // the capture is destroyed and flushes stdout. That is why the inner block ends before the
        // file is read.
        StdoutToFile capture(dir.file("stdout"));
        start(presence);
    }
    EXPECT_EQ(presence.p.pid(), first);
    EXPECT_TRUE(presence.p.running());
    const std::string out = read_text(dir.file("stdout"));
    EXPECT_EQ(out, presence.p.describe() + "\n");
    EXPECT_NE(out.find(std::to_string(first)), std::string::npos) << out;
}

// Our fake application satisfies a widely used npm client, and our worker puts on the wire what
// that client puts there.
TEST_F(PresenceWorker, SpeaksLikeTheNpmDiscordRpcClient)
{
    const std::string client_dir = GULL_PRESENCE_CLIENT_DIR;
    const auto on_path = [](const std::string& program) {
        // getenv returns null when PATH is missing, and a string must not be built from null.
        std::stringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
        for (std::string d; std::getline(path, d, ':');)
            if (!d.empty() && ::access((d + "/" + program).c_str(), X_OK) == 0)
                return true;
        return false;
    };
    // A missing tool fails the test instead of skipping it, so the comparison cannot silently drop
    // out of a run.
    ASSERT_TRUE(on_path("node")) << "node is not installed: this test runs the npm package discord-rpc "
                                    "(Debian packages nodejs and npm)";
    ASSERT_TRUE(fs::exists(client_dir + "/node_modules/discord-rpc/package.json"))
        << "the npm client is not installed in " << client_dir << ": run scripts/npm_test_deps.sh on the build directory";

    const std::string id = "1318205426907414589";
    const std::string details = "in game : 2 - 2";
    TempDir ours_dir;
    TempDir theirs_dir;
    // Both applications listen on slot 0, so they need separate directories.
    FakeDiscord ours(ours_dir.path());
    FakeDiscord theirs(theirs_dir.path());

    EnvGuard::use_only(ours_dir.path());
    Presence presence(id);
    presence.details.set(details);
    presence.time.set(1765000000.5);
    start(presence);
    const auto our_activity = ours.wait_for_activities(1);
    ASSERT_EQ(our_activity.size(), 1u);

    // Our worker is already connected and has its own copy of the environment, so this change
    // reaches only the npm client.
    EnvGuard::use_only(theirs_dir.path());
    const std::string log = theirs_dir.file("node.log");
    const auto run_node = [&]() -> int {
        // Opened without close-on-exec and copied onto stdout and stderr, so whatever node prints
        // is available to the failure messages below.
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        const std::string script = client_dir + "/client.js";
        ::execlp("node", "node", script.c_str(), id.c_str(), details.c_str(), "1765000000", nullptr);
        // Reached only if exec fails, since a successful one replaces the process. The value is
        // the shell's usual code for a command that was not found.
        return 127;
    };
    auto node = forking([&] { return plat::ChildProcess::spawn("npm client", run_node); });
    ASSERT_TRUE(ended_within(node, after_the_answer_limit)) << read_text(log);
    ASSERT_EQ(node.exit_code(), 0) << "the npm client did not complete: " << read_text(log);
    // No waiting is needed: the fake application records a frame before answering it, and the
    // client has already completed.
    const auto their_activity = activities(theirs.received());
    ASSERT_EQ(their_activity.size(), 1u);

    std::vector<Received> handshakes = {ours.received().front(), theirs.received().front()};
    // The handshake is the first frame recorded on either side, and both clients must send the
    // same version and application id.
    for (auto& h : handshakes) {
        EXPECT_EQ(h.op, DiscordIpc::HANDSHAKE);
        EXPECT_EQ(h.body["v"], 1);
        EXPECT_EQ(h.body["client_id"], id);
    }
    json a = our_activity[0].body;
    json b = their_activity[0].body;
    EXPECT_EQ(a["cmd"], b["cmd"]);
    for (const char* pointer : {"/args/activity/details", "/args/activity/assets/large_image",
                                "/args/activity/timestamps/start"}) {
        SCOPED_TRACE(pointer);
        const json::json_pointer p(pointer);
        // Presence is checked on both sides first, so two missing values cannot pass as equal.
        ASSERT_TRUE(a.contains(p) && b.contains(p)) << a << "\n" << b;
        EXPECT_EQ(a[p], b[p]);
    }
    // Nonces differ by design, so only their type is compared.
    EXPECT_TRUE(b["nonce"].is_string() && a["nonce"].is_string());
}

} // namespace

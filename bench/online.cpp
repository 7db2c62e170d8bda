#include "online.hpp"

#include "real_frames.hpp"
#include "virtual_display.hpp"
#include "x_player.hpp"

#include "net/FaultRelay.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string read_all(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A game root of its own: the program and the settings copied, the assets shared.
struct Root {
    explicit Root(const std::string& from)
    {
        std::string pattern = (fs::temp_directory_path() / "gull-online-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        fs::copy_file(fs::path(from) / "gullstrike", dir / "gullstrike");
        fs::create_directory_symlink(fs::absolute(fs::path(from) / "assets"), dir / "assets");
        fs::create_directories(dir / "data");
        if (fs::exists(fs::path(from) / "data/settings.json"))
            fs::copy_file(fs::path(from) / "data/settings.json", dir / "data/settings.json");
    }
    ~Root()
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path dir;
};

pid_t run(const fs::path& root, const std::string& display, const std::vector<std::string>& args,
          const std::string& out_name)
{
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::unsetenv("SDL_VIDEODRIVER");
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("GULL_FRAME_LOG", (root / "frames.log").c_str(), 1);
        if (!std::freopen((root / (out_name + ".out")).c_str(), "w", stdout) ||
            !std::freopen((root / (out_name + ".err")).c_str(), "w", stderr))
            ::_exit(126);
        const std::string exe = (root / "gullstrike").string();
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

std::optional<int> wait_exit(pid_t pid, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(50ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return std::nullopt;
}

std::string last_scene(const fs::path& log)
{
    std::istringstream lines(read_all(log));
    std::string line, scene;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string at, cpu, shown;
        if (fields >> at >> cpu >> shown)
            scene = shown;
    }
    return scene;
}

std::uint16_t free_port()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The replay's result and final hash as `--verify` gives them, or what went wrong.
std::pair<std::string, std::string> verified(const fs::path& root)
{
    const fs::path dir = root / "data/replays";
    if (!fs::exists(dir) || fs::is_empty(dir))
        return {"no replay", ""};
    const fs::path replay = fs::directory_iterator(dir)->path();
    const pid_t pid = run(root, "", {"--verify", replay.string()}, "verify");
    const auto status = wait_exit(pid, 120s);
    const std::string out = read_all(root / "verify.out");
    const auto field = [&out](const std::string& name) {
        const auto at = out.find(name);
        return at == std::string::npos ? std::string() : out.substr(at + name.size(), out.find('\n', at) - at - name.size());
    };
    if (!status || *status != 0)
        return {"verify failed: " + read_all(root / "verify.err"), ""};
    return {field("result: "), field("final hash: ")};
}

// "online match: S s, B bytes sent and R received, longest wait for the other machine's frames W ms"
struct Traffic {
    double seconds = 0;
    double sent = 0, received = 0;
    long long longest_wait_ms = -1;
};

Traffic traffic(const fs::path& root, const std::string& name)
{
    Traffic t;
    const std::string out = read_all(root / (name + ".out"));
    const auto at = out.find("online match: ");
    if (at != std::string::npos)
        std::sscanf(out.c_str() + at,
                    "online match: %lf s, %lf bytes sent and %lf received, longest wait for the other machine's "
                    "frames %lld ms",
                    &t.seconds, &t.sent, &t.received, &t.longest_wait_ms);
    return t;
}

bool show_team_choice(e2e::XPlayer& x, pid_t pid)
{
    const auto end = std::chrono::steady_clock::now() + 90s;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return false;
        if (x.screenshot().at(960, 540) != e2e::Rgb{})
            return true;
        std::this_thread::sleep_for(200ms);
    }
    return false;
}

} // namespace

void online_bench(const std::string& root, int matches)
{
    int desyncs = 0, agreed = 0;
    for (int match = 1; match <= matches; ++match) {
        Root host_root(root), guest_root(root);
        e2e::VirtualDisplay host_display, guest_display;
        e2e::XPlayer host_x(host_display.name()), guest_x(guest_display.name());
        const std::uint16_t port = free_port();
        const pid_t host = run(host_root.dir, host_display.name(), {"--host", std::to_string(port)}, "game");
        net::FaultRelay relay(port, net::Faults{50ms, 10ms, 0.02, 0, static_cast<std::uint64_t>(match)});
        const pid_t guest =
            run(guest_root.dir, guest_display.name(), {"--join", "127.0.0.1:" + std::to_string(relay.port())}, "game");
        if (!show_team_choice(host_x, host) || !show_team_choice(guest_x, guest)) {
            std::printf("online %d: a program did not show its team choice\n", match);
            ::kill(host, SIGKILL);
            ::kill(guest, SIGKILL);
            wait_exit(host, 10s);
            wait_exit(guest, 10s);
            continue;
        }
        guest_x.click(1402, 821);
        std::this_thread::sleep_for(2s);
        host_x.click(518, 821);
        std::this_thread::sleep_for(600ms);
        host_x.click(960, 540);
        const auto end = std::chrono::steady_clock::now() + 10min;
        while (std::chrono::steady_clock::now() < end &&
               (last_scene(host_root.dir / "frames.log") != "end" || last_scene(guest_root.dir / "frames.log") != "end"))
            std::this_thread::sleep_for(1s);
        host_x.close_window_of(host);
        guest_x.close_window_of(guest);
        wait_exit(host, 30s);
        wait_exit(guest, 30s);

        const auto [host_result, host_hash] = verified(host_root.dir);
        const auto [guest_result, guest_hash] = verified(guest_root.dir);
        const bool desync = read_all(host_root.dir / "game.err").find("no longer play the same match") != std::string::npos ||
                            read_all(guest_root.dir / "game.err").find("no longer play the same match") != std::string::npos;
        desyncs += desync;
        agreed += !host_hash.empty() && host_hash == guest_hash && host_result == guest_result;
        const Traffic h = traffic(host_root.dir, "game"), g = traffic(guest_root.dir, "game");
        const double minutes = std::max(h.seconds, 1.0) / 60.0;
        std::printf("online %d: host %s (%s), guest %s (%s)%s; %.0f s of match, %.0f bytes a minute host to guest, "
                    "%.0f guest to host; longest wait for the other's frames: host %lld ms, guest %lld ms; relay lost %llu "
                    "of %llu datagrams\n",
                    match, host_result.c_str(), host_hash.c_str(), guest_result.c_str(), guest_hash.c_str(),
                    desync ? ", DESYNC" : "", h.seconds, h.sent / minutes, g.sent / minutes, h.longest_wait_ms,
                    g.longest_wait_ms, static_cast<unsigned long long>(relay.dropped()),
                    static_cast<unsigned long long>(relay.dropped() + relay.relayed()));
        report_scene_frames(host_root.dir / "frames.log", "match", "online " + std::to_string(match) + ", host's match");
        report_scene_frames(guest_root.dir / "frames.log", "match", "online " + std::to_string(match) + ", guest's match");
    }
    std::printf("online: %d matches, %d with the same result and final hash on both sides, %d desyncs\n", matches, agreed,
                desyncs);
}

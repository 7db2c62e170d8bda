/*
 * Plays whole matches between two copies of the program over loopback and compares what each side
 * recorded. For each match it sets up two machines, puts the relay between them, clicks both
 * through the team choice and waits until both frame logs name the end scene. It then closes the
 * programs, runs each side's replay through the program's own check, and takes errors, traffic and
 * frame times from what the two runs left. The programs are closed before those results are read,
 * and both machines stay alive until the match is reported.
 */
#include "online.hpp"

#include "game_run.hpp"
#include "loopback.hpp"
#include "real_frames.hpp"
#include "virtual_display.hpp"
#include "x_player.hpp"

#include "net/FaultRelay.hpp"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// One machine: an X server of its own and ROOT's program in a game root of its own.
struct Machine {
    Machine(const fs::path& program, const fs::path& runtime) : x(display.name()), game(runtime)
    {
        game.on_display(display.name());
        game.use_program(program);
        game.log_frames();
    }
    // Polls until the middle pixel of the screen differs from a default Rgb. A program that has
    // died ends the wait at once instead of after the full 90 seconds.
    bool shows_team_choice()
    {
        const auto end = std::chrono::steady_clock::now() + 90s;
        while (std::chrono::steady_clock::now() < end) {
            if (!e2e::process_alive(game.pid()))
                return false;
            if (x.screenshot().at(960, 540) != e2e::Rgb{})
                return true;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }
    // Members are built in this order: x connects to the display by its name, so the display has
    // to come first, and it is also the last to be destroyed.
    e2e::VirtualDisplay display;
    e2e::XPlayer x;
    e2e::GameRun game;
};

// The replay's result and final hash as `--verify` gives them, or what went wrong.
std::pair<std::string, std::string> verified(const fs::path& program, const fs::path& runtime, const fs::path& root)
{
    const fs::path dir = root / "data/replays";
    if (!fs::exists(dir) || fs::is_empty(dir))
        return {"no replay", ""};
    e2e::GameRun check(runtime);
    check.use_program(program);
    // Takes the first entry the folder yields, in no fixed order, so it counts on the match having
    // left one replay.
    check.start({"--verify", fs::directory_iterator(dir)->path().string()});
    const auto status = check.wait_exit(120s);
    const std::string out = check.out();
    const auto field = [&out](const std::string& name) {
        // Gives the text after the name up to the end of its line: from "result: draw" it takes
        // "draw". With no newline left the count is huge, and substr stops at the end of the text.
        const auto at = out.find(name);
        return at == std::string::npos ? std::string()
                                       : out.substr(at + name.size(), out.find('\n', at) - at - name.size());
    };
    if (!status || *status != 0)
        return {"verify failed: " + check.err(), ""};
    return {field("result: "), field("final hash: ")};
}

// From "online match: S s, B bytes sent and R received, longest wait for the other machine's frames W ms".
struct Traffic {
    double seconds = 0;
    double sent = 0, received = 0;
    long long longest_wait_ms = -1;
};

Traffic traffic(const std::string& out)
{
    Traffic t;
    const auto at = out.find("online match: ");
    // sscanf stores fields up to the first mismatch, so without the summary line the zeros and the
    // wait of -1 stay.
    if (at != std::string::npos)
        std::sscanf(out.c_str() + at,
                    "online match: %lf s, %lf bytes sent and %lf received, longest wait for the other machine's "
                    "frames %lld ms",
                    &t.seconds, &t.sent, &t.received, &t.longest_wait_ms);
    return t;
}

} // namespace

void online_bench(const std::string& root, int matches)
{
    const fs::path program = fs::absolute(fs::path(root) / "gullstrike");
    std::string pattern = (fs::temp_directory_path() / "gull-online-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::printf("online: no temporary folder\n");
        return;
    }
    const fs::path runtime = pattern;
    int desyncs = 0, agreed = 0;
    for (int match = 1; match <= matches; ++match) {
        Machine host(program, runtime), guest(program, runtime);
        const std::uint16_t port = e2e::free_udp_port();
        host.game.start({"--host", std::to_string(port)});
        // The guest joins the relay's port, not the host's, so its traffic goes through the
        // faults. The match number is the seed, which gives each match its own.
        net::FaultRelay relay(port, net::Faults{50ms, 10ms, 0.02, 0, static_cast<std::uint64_t>(match)});
        guest.game.start({"--join", "127.0.0.1:" + std::to_string(relay.port())});
        if (!host.shows_team_choice() || !guest.shows_team_choice()) {
            std::printf("online %d: a program did not show its team choice\n", match);
            continue;
        }
        // Both sides "Computer: Normal" (two clicks of a sign), each chosen on its own machine; the
        // host starts.
        for (int click = 0; click < 2; ++click) {
            guest.x.click(1402, 821);
            std::this_thread::sleep_for(600ms);
        }
        std::this_thread::sleep_for(2s);
        for (int click = 0; click < 2; ++click) {
            host.x.click(518, 821);
            std::this_thread::sleep_for(600ms);
        }
        host.x.click(960, 540);
        const auto end = std::chrono::steady_clock::now() + 10min;
        while (std::chrono::steady_clock::now() < end && (host.game.frames_of("end") == 0 || guest.game.frames_of("end") == 0))
            std::this_thread::sleep_for(1s);
        for (Machine* m : {&host, &guest}) {
            m->x.close_window_of(m->game.pid());
            (void)m->game.wait_exit(30s);
        }

        const auto [host_result, host_hash] = verified(program, runtime, host.game.root());
        const auto [guest_result, guest_hash] = verified(program, runtime, guest.game.root());
        const bool desync = host.game.err().find("no longer play the same match") != std::string::npos ||
                            guest.game.err().find("no longer play the same match") != std::string::npos;
        desyncs += desync;
        // Two failed checks would both give an empty hash and perhaps the same text, so a hash has
        // to be there before the sides can agree.
        agreed += !host_hash.empty() && host_hash == guest_hash && host_result == guest_result;
        const Traffic h = traffic(host.game.out()), g = traffic(guest.game.out());
        // The floor of one second avoids a division by zero when no summary was found. With 300 s
        // the divisor is 5, so 600000 bytes print as 120000 a minute. The host's time serves both
        // directions.
        const double minutes = std::max(h.seconds, 1.0) / 60.0;
        std::printf("online %d: host %s (%s), guest %s (%s)%s; %.0f s of match, %.0f bytes a minute host to guest, "
                    "%.0f guest to host; longest wait for the other's frames: host %lld ms, guest %lld ms; the relay "
                    "lost %llu of %llu datagrams\n",
                    match, host_result.c_str(), host_hash.c_str(), guest_result.c_str(), guest_hash.c_str(),
                    desync ? ", DESYNC" : "", h.seconds, h.sent / minutes, g.sent / minutes, h.longest_wait_ms,
                    g.longest_wait_ms, static_cast<unsigned long long>(relay.dropped()),
                    static_cast<unsigned long long>(relay.dropped() + relay.relayed()));
        report_scene_frames(host.game.root() / "frames.log", "match", "online " + std::to_string(match) + ", host's match");
        report_scene_frames(guest.game.root() / "frames.log", "match",
                            "online " + std::to_string(match) + ", guest's match");
        std::fflush(stdout);
    }
    std::printf("online: %d matches, %d with the same result and final hash on both sides, %d desyncs\n", matches, agreed,
                desyncs);
    fs::remove_all(runtime);
}

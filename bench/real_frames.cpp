/*
 * Drives the real game with scripted keys and clicks and works out frame statistics from the log
 * the game writes. The script notes when each stretch begins and ends, and only after the game has
 * exited is the log cut up by those times, so both must come from the same clock. The settings
 * file is changed before the game starts and written back after it is gone. The same report also
 * serves logs of games played elsewhere, with the stretch taken from a scene's frames instead of
 * from the script.
 */
#include "real_frames.hpp"

#include "start_game.hpp"
#include "stats.hpp"

#include "x_player.hpp"

#include <X11/keysym.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Whole microseconds of the monotonic clock: 12 s and 345678900 ns give 12345678.
long long now_us()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// One line of the game's frame log.
struct Swap {
    long long at_us = 0;
    // A running total, so one frame's cost is the difference from the line before.
    long long cpu_us = 0;
    std::string scene;
};

// The log is also read while the game is still writing it, so a line without all three fields is
// skipped. Further fields on a line are ignored, and a file that does not exist yet gives an empty
// list.
std::vector<Swap> read_log(const std::filesystem::path& path)
{
    std::vector<Swap> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Swap s;
        if (fields >> s.at_us >> s.cpu_us >> s.scene)
            out.push_back(std::move(s));
    }
    return out;
}

// A stretch of the script, in the same clock as the game's log.
struct Phase {
    std::string name;
    long long from_us = 0;
    long long to_us = 0;
};

void report_phase(const Phase& phase, const std::vector<Swap>& log)
{
    std::vector<double> intervals;
    double cpu_ms = 0;
    std::vector<long long> swaps;
    for (std::size_t i = 1; i < log.size(); ++i) {
        // A frame belongs to the stretch in which its swap falls, even if its interval began
        // earlier: with a start at 1000000, swaps at 990000 and 1010000 count as one interval of
        // 20 ms. The log's first line has no predecessor and serves only as one.
        if (log[i].at_us <= phase.from_us || log[i].at_us > phase.to_us)
            continue;
        intervals.push_back(static_cast<double>(log[i].at_us - log[i - 1].at_us) / 1000.0);
        cpu_ms += static_cast<double>(log[i].cpu_us - log[i - 1].cpu_us) / 1000.0;
        swaps.push_back(log[i].at_us);
    }
    if (intervals.empty()) {
        std::printf("real frames, %s: no frame\n", phase.name.c_str());
        return;
    }
    // The fewest frames counted in any whole second of the stretch.
    long long fewest = -1;
    // Windows are laid end to end from the start and a last partial second is left out: a stretch
    // of 3.5 s has three. A stretch shorter than a second has none and prints -1.
    for (long long start = phase.from_us; start + 1000000 <= phase.to_us; start += 1000000) {
        const auto n = std::count_if(swaps.begin(), swaps.end(),
                                     [&](long long t) { return t > start && t <= start + 1000000; });
        fewest = fewest < 0 ? n : std::min<long long>(fewest, n);
    }
    // Cannot be zero here, since a counted swap lies after the start and no later than the end.
    // 240 swaps in 4 s give 60.0 fps.
    const double seconds = static_cast<double>(phase.to_us - phase.from_us) / 1e6;
    std::printf("real frames, %s: %.1f fps, fewest in a second %lld, median %.1f ms, p95 %.1f ms, worst %.1f ms, "
                "CPU %.1f ms per frame\n",
                phase.name.c_str(), static_cast<double>(intervals.size()) / seconds, fewest,
                bench::percentile(intervals, 0.5), bench::percentile(intervals, 0.95),
                *std::max_element(intervals.begin(), intervals.end()), cpu_ms / static_cast<double>(intervals.size()));
}

// The worst of the first frames after each change of scene.
void report_switches(const std::vector<Swap>& log)
{
    for (std::size_t i = 1; i < log.size(); ++i) {
        if (log[i].scene == log[i - 1].scene)
            continue;
        double worst = 0;
        // The first interval runs from the old scene's last frame to the new scene's first, so
        // time spent loading between them is included. Near the end of the log fewer than five are
        // looked at.
        for (std::size_t k = i; k < std::min(log.size(), i + 5); ++k)
            worst = std::max(worst, static_cast<double>(log[k].at_us - log[k - 1].at_us) / 1000.0);
        std::printf("real frames, switch %s -> %s: worst of its first 5 frames %.1f ms\n", log[i - 1].scene.c_str(),
                    log[i].scene.c_str(), worst);
    }
}

} // namespace

void real_frames(const std::string& root, bool windowed)
{
    if (!std::getenv("DISPLAY")) {
        std::printf("real frames: skipped (no X display)\n");
        return;
    }
    const auto log_path = std::filesystem::temp_directory_path() / ("gullstrike-frames-" + std::to_string(getpid()));
    e2e::XPlayer x;
    // The script's places are a 1920x1080 screen's; the frame is the screen, or a window of two thirds
    // of it in its middle.
    const e2e::Screenshot screen = x.screenshot();
    // On a 1920x1080 screen the window's scale is 2/3 and its corner is at (320, 180), so the
    // script's (960, 540) becomes 640 + 320 and 360 + 180, the middle again. The width alone sets
    // the scale for both directions.
    const double scale = screen.width() / 1920.0 * (windowed ? 2.0 / 3 : 1.0);
    const int left = windowed ? screen.width() / 6 : 0;
    const int top = windowed ? screen.height() / 6 : 0;
    const auto click = [&](int px, int py, unsigned int button = 1) {
        x.click(left + static_cast<int>(px * scale), top + static_cast<int>(py * scale), button);
    };
    std::printf("real frames at %dx%d, %s\n", screen.width(), screen.height(),
                windowed ? "in a window of two thirds of it" : "full screen");
    // The window's mode is the settings'; the player's own choice is put back afterwards.
    const auto settings = std::filesystem::path(root) / "data" / "settings.json";
    std::string kept;
    {
        std::ifstream in(settings);
        kept.assign(std::istreambuf_iterator<char>(in), {});
    }
    {
        // Parsing without exceptions gives a discarded value for broken text, which is not an
        // object and so is replaced by an empty one. Other settings in a readable file are carried
        // over.
        auto wanted = kept.empty() ? nlohmann::ordered_json::object() : nlohmann::ordered_json::parse(kept, nullptr, false);
        if (!wanted.is_object())
            wanted = nlohmann::ordered_json::object();
        wanted["full_screen"] = !windowed;
        std::ofstream(settings) << wanted.dump();
    }
    const pid_t game = start_game(root, "GULL_FRAME_LOG", log_path.string());
    // The first menu is up once the log names it and a second has passed.
    const auto t0 = std::chrono::steady_clock::now();
    // After a minute without a logged frame the script goes on regardless.
    while (read_log(log_path).empty() && std::chrono::steady_clock::now() - t0 < 60s)
        std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(1s);

    std::vector<Phase> phases;
    auto phase = [&](const std::string& name, const std::function<void()>& play) {
        Phase p{name, now_us(), 0};
        play();
        p.to_us = now_us();
        phases.push_back(p);
    };
    // Returns a function instead of sleeping, so that the pause happens inside phase, between its
    // two clock readings.
    auto wait = [](std::chrono::milliseconds d) { return [d] { std::this_thread::sleep_for(d); }; };

    phase("main menu, idle", wait(4s));
    click(960, 594); // Rules
    std::this_thread::sleep_for(700ms);
    phase("rules, scrolled with the wheel", [&] {
        for (int i = 0; i < 40; ++i) {
            // X reports the wheel as buttons: 5 turns it down for the first twenty steps, 4 up
            // again for the rest.
            click(960, 540, i < 20 ? 5 : 4);
            std::this_thread::sleep_for(100ms);
        }
    });
    click(345, 918); // back
    std::this_thread::sleep_for(700ms);
    click(960, 745); // Settings
    std::this_thread::sleep_for(700ms);
    click(1574, 918); // Credits
    phase("credits, scrolling", wait(6s));
    click(173, 1026); // back to the settings
    std::this_thread::sleep_for(700ms);
    click(345, 918); // back to the main menu
    std::this_thread::sleep_for(700ms);
    x.tap(XK_e);
    phase("team choice", wait(3s));
    x.tap(XK_e);
    phase("start explosion into the match", wait(4s));
    phase("match, idle", wait(3s));
    phase("match, walking", [&] {
        x.key_down(XK_d);
        std::this_thread::sleep_for(1500ms);
        x.key_up(XK_d);
        x.key_down(XK_q);
        std::this_thread::sleep_for(1500ms);
        x.key_up(XK_q);
    });
    phase("match, weapon wheel, aim and a charged shot", [&] {
        x.key_down(XK_i);
        x.key_down(XK_z);
        std::this_thread::sleep_for(600ms);
        x.key_up(XK_z);
        x.key_up(XK_i);
        x.key_down(XK_z);
        std::this_thread::sleep_for(400ms);
        x.key_up(XK_z);
        x.key_down(XK_e);
        std::this_thread::sleep_for(900ms);
        x.key_up(XK_e);
        std::this_thread::sleep_for(4s);
    });
    // Side 1 walks into the sea, again and again, until it has no one left: every character walks
    // left and its turn is ended; a character waiting to be dropped again is dropped.
    const auto shows = [&](const std::string& scene) {
        const auto log = read_log(log_path);
        return !log.empty() && log.back().scene == scene;
    };
    phase("match, played to its end", [&] {
        // The limit is looked at only between rounds of roughly eleven seconds, so the stretch can
        // run over it by about one round.
        const auto give_up = std::chrono::steady_clock::now() + 5min;
        while (!shows("end") && std::chrono::steady_clock::now() < give_up) {
            x.key_down(XK_q);
            std::this_thread::sleep_for(5s);
            x.key_up(XK_q);
            std::this_thread::sleep_for(500ms);
            x.tap(XK_e, 300ms);
            std::this_thread::sleep_for(2500ms);
            x.tap(XK_Return);
            std::this_thread::sleep_for(2500ms);
        }
    });
    std::this_thread::sleep_for(1s);
    phase("end screen", wait(5s));
    click(384, 940); // the menu button
    phase("main menu, from the end screen", wait(4s));
    x.tap(XK_e);
    std::this_thread::sleep_for(500ms);
    x.tap(XK_e);
    std::this_thread::sleep_for(5s);
    x.tap(XK_Escape, 700ms);
    phase("main menu, from a match left with the pause key", wait(4s));

    // The exit is waited for before the settings are put back and the log is read, so the game can
    // neither overwrite the restored file nor still be adding frames.
    kill(game, SIGTERM);
    waitpid(game, nullptr, 0);
    std::ofstream(settings) << kept;
    const auto log = read_log(log_path);
    // GULL_BENCH_KEEP_LOG keeps the game's frame log (with each frame's step and drawing times) for a closer look.
    if (std::getenv("GULL_BENCH_KEEP_LOG"))
        std::printf("real frames: the frame log is kept in %s\n", log_path.c_str());
    else
        std::filesystem::remove(log_path);
    for (const auto& p : phases)
        report_phase(p, log);
    report_switches(log);
}

void report_scene_frames(const std::filesystem::path& log_path, const std::string& scene, const std::string& label)
{
    const auto log = read_log(log_path);
    // With no frame of the scene both ends stay at -1, no swap falls between them, and the report
    // says so. If the scene comes up twice, all frames between its first and last are counted,
    // other scenes' included.
    Phase whole{label, -1, -1};
    for (const Swap& s : log)
        if (s.scene == scene) {
            whole.from_us = whole.from_us < 0 ? s.at_us : whole.from_us;
            whole.to_us = s.at_us;
        }
    report_phase(whole, log);
}

// A monkey at the controls: seeded random keys, clicks and wheel turns on the real game, through
// every menu and into matches, for GULL_MONKEY_SECONDS (180 by default). Whenever the monkey quits
// the game, a new one starts. Every run must end cleanly, with no sanitizer report, and its memory
// must not climb from match to match. The game records every match it plays; the replays of a run
// that failed are kept, so the failure can be played again exactly (gullstrike --replay FILE).
#include "game_run.hpp"
#include "presence_peer.hpp"
#include "x_player.hpp"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The keys of the game and a few it ignores.
constexpr std::array<unsigned long, 16> keys{XK_e, XK_e, XK_q, XK_d, XK_z, XK_s, XK_space, XK_Return,
                                             XK_i, XK_Escape, XK_Left, XK_Right, XK_Up, XK_x, XK_a, XK_F1};

int monkey_seconds()
{
    const char* text = std::getenv("GULL_MONKEY_SECONDS");
    return text ? std::max(10, std::atoi(text)) : 180;
}

// Nothing a sanitizer says may appear in a run's standard error.
void expect_no_report(const std::string& err)
{
    for (const char* mark : {"AddressSanitizer", "LeakSanitizer", "runtime error:", "UndefinedBehaviorSanitizer"})
        EXPECT_EQ(err.find(mark), std::string::npos) << err;
}

TEST(Monkey, PlaysMenusAndMatchesWithoutACrashALeakOrAClimb)
{
    std::string pattern = (fs::temp_directory_path() / "gull-monkey-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path runtime = pattern;
    e2e::XPlayer x;
    std::mt19937 chance(20261216);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(monkey_seconds());
    int runs = 0;
    int matches = 0;
    while (std::chrono::steady_clock::now() < end) {
        auto peer = std::make_unique<e2e::PresencePeer>(runtime);
        e2e::GameRun game(runtime);
        game.start();
        ++runs;
        ASSERT_TRUE(peer->wait_for("In menu", 60s)) << game.err();
        // Resident memory each time a match hands back to the menus: the first match fills the
        // caches (fonts, sheets); after that, matches may come and go without the memory climbing.
        std::vector<long> after_match_kib;
        bool in_match = false;
        std::optional<int> status;
        while (std::chrono::steady_clock::now() < end && !(status = game.wait_exit(0ms))) {
            const int roll = static_cast<int>(chance() % 100);
            if (roll < 40) {
                x.click(static_cast<int>(chance() % 1920), static_cast<int>(chance() % 1080),
                        roll < 36 ? 1u : (roll < 38 ? 3u : 4u + chance() % 2));
            } else if (roll < 90) {
                x.tap(keys[chance() % keys.size()], std::chrono::milliseconds(60 + chance() % 700));
            } else {
                // Straight into a match from the main menu, so matches come often.
                x.tap(XK_e);
                std::this_thread::sleep_for(300ms);
                x.tap(XK_e);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(chance() % 150));
            const auto texts = peer->details();
            const bool now_in_match = !texts.empty() && texts.back().rfind("in game", 0) == 0;
            matches += now_in_match && !in_match ? 1 : 0;
            if (in_match && !now_in_match)
                after_match_kib.push_back(game.resident_kib());
            in_match = now_in_match;
        }
        if (status) {
            // The monkey found an exit button: a normal end.
            EXPECT_EQ(*status, 0) << game.err();
        } else {
            game.signal(SIGTERM);
            const auto stopped = game.wait_exit(60s);
            ASSERT_TRUE(stopped.has_value()) << "the game did not stop";
            EXPECT_EQ(*stopped, 0) << game.err();
        }
        EXPECT_NE(game.out().find("bye !\n"), std::string::npos) << game.out();
        expect_no_report(game.err());
        // The sanitizer keeps up to 256 MiB of freed memory aside, so only a climb beyond that counts.
        if (after_match_kib.size() >= 3) {
            EXPECT_LT(after_match_kib.back() - after_match_kib[1], 320 * 1024)
                << "resident memory climbed from " << after_match_kib[1] << " KiB over " << after_match_kib.size()
                << " matches";
        }
        const auto replays = game.root() / "data/replays";
        if (::testing::Test::HasFailure() && fs::exists(replays)) {
            const fs::path kept = fs::temp_directory_path() / ("gull-monkey-replays-" + std::to_string(::getpid()) +
                                                              "-run" + std::to_string(runs));
            fs::copy(replays, kept, fs::copy_options::recursive);
            std::printf("monkey run %d failed: the replays of its matches are kept in %s\n", runs, kept.c_str());
        }
        std::printf("monkey run %d: %zu matches ended, resident", runs, after_match_kib.size());
        for (long kib : after_match_kib)
            std::printf(" %ld", kib / 1024);
        std::size_t recorded = 0;
        if (fs::exists(replays))
            recorded = static_cast<std::size_t>(std::distance(fs::directory_iterator(replays), fs::directory_iterator()));
        std::printf(" MiB; %zu replays kept\n", recorded);
    }
    std::printf("monkey: %d runs, %d matches started\n", runs, matches);
    EXPECT_GT(matches, 0);
    fs::remove_all(runtime);
}

} // namespace

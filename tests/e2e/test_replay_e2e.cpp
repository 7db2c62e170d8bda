// Replays on the real program: a match played to its end comes back from the end screen's button
// and from the command line, to the same winner; a file that is no playable replay is refused at
// once on the command line.
#include "game_e2e.hpp"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using e2e::GameE2E;

std::vector<fs::path> replays_in(const fs::path& root)
{
    std::vector<fs::path> found;
    if (fs::exists(root / "data/replays"))
        for (const auto& entry : fs::directory_iterator(root / "data/replays"))
            found.push_back(entry.path());
    return found;
}

bool ends_with(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(GameE2E, AMatchPlayedToItsEndPlaysBackToTheSameWinnerFromTheEndScreenAndTheCommandLine)
{
    x.tap(XK_e);
    std::this_thread::sleep_for(500ms);
    x.tap(XK_e);
    ASSERT_TRUE(peer->wait_for("in game : 2 - 2", 60s)) << game->err();

    // Each turn's pirate walks and jumps towards the sea, fires now and then and ends the turn,
    // until one side has no one left. A pirate can be held by a wall on one side, so when three
    // rounds go by with no one lost the walk turns the other way.
    const auto latest = [&] {
        const auto texts = peer->details();
        return texts.empty() ? std::string() : texts.back();
    };
    const auto give_up = std::chrono::steady_clock::now() + 6min;
    unsigned long walk = XK_q;
    std::string standing = latest();
    int rounds_unchanged = 0;
    while (!ends_with(latest(), "has won !") && std::chrono::steady_clock::now() < give_up) {
        x.key_down(walk);
        for (int jump = 0; jump < 4; ++jump) {
            std::this_thread::sleep_for(900ms);
            x.tap(XK_space, 100ms);
        }
        x.key_up(walk);
        x.tap(XK_e, 300ms);
        std::this_thread::sleep_for(2s);
        x.tap(XK_Return);
        std::this_thread::sleep_for(2s);
        if (latest() != standing) {
            standing = latest();
            rounds_unchanged = 0;
        } else if (++rounds_unchanged == 3) {
            walk = walk == XK_q ? XK_d : XK_q;
            rounds_unchanged = 0;
        }
    }
    const std::string winner = latest();
    ASSERT_TRUE(ends_with(winner, "has won !")) << "the match did not end: " << winner << "\n" << game->err();
    const auto kept = replays_in(game->root());
    ASSERT_EQ(kept.size(), 1U) << "one replay for the one match";
    EXPECT_LT(fs::file_size(kept.front()), 200U * 1024);

    // The end screen's middle button; the fast-forward key held all along.
    std::this_thread::sleep_for(1500ms);
    x.click(960, 940);
    ASSERT_TRUE(peer->wait_for("Watching a replay", 30s)) << game->err();
    x.key_down(XK_f);
    const bool same_end = peer->wait_for(winner, 5min);
    x.key_up(XK_f);
    EXPECT_TRUE(same_end) << "the playback ended on " << latest() << "\n" << game->err();
    EXPECT_EQ(replays_in(game->root()).size(), 1U) << "watching records nothing";
    ASSERT_TRUE(x.close_window_of(game->pid()));
    expect_clean_exit();

    // The same file in a new run of the program, from its command line.
    e2e::GameRun again(runtime);
    again.start({"--replay", kept.front().string()});
    ASSERT_TRUE(peer->wait_for("Watching a replay", 60s)) << again.err();
    x.key_down(XK_f);
    const bool same_again = peer->wait_for(winner, 5min);
    x.key_up(XK_f);
    EXPECT_TRUE(same_again) << "the playback ended on " << latest() << "\n" << again.err();
    ASSERT_TRUE(x.close_window_of(again.pid()));
    const auto status = again.wait_exit(30s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << again.err();
}

// A match the program leaves before it ends (here on a termination request) leaves its replay too,
// which plays back to where it stopped and then to the main menu.
TEST_F(GameE2E, AMatchLeftByClosingTheProgramLeavesAReplayThatPlaysToItsEnd)
{
    x.tap(XK_e);
    std::this_thread::sleep_for(500ms);
    x.tap(XK_e);
    ASSERT_TRUE(peer->wait_for("in game : 2 - 2", 60s)) << game->err();
    std::this_thread::sleep_for(1s);
    x.key_down(XK_d);
    std::this_thread::sleep_for(800ms);
    x.key_up(XK_d);
    game->signal(SIGTERM);
    const auto status = game->wait_exit(30s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << game->err();
    const auto kept = replays_in(game->root());
    ASSERT_EQ(kept.size(), 1U) << game->err();

    e2e::GameRun again(runtime);
    again.start({"--replay", kept.front().string()});
    ASSERT_TRUE(peer->wait_for("Watching a replay", 60s)) << again.err();
    EXPECT_TRUE(peer->wait_for("In menu", 60s)) << again.err();
    ASSERT_TRUE(x.close_window_of(again.pid()));
    const auto again_status = again.wait_exit(30s);
    ASSERT_TRUE(again_status.has_value());
    EXPECT_EQ(*again_status, 0) << again.err();
}

struct BadFile {
    const char* name;
    std::string bytes; // nothing: the file is not there
    const char* says;
};

TEST(ReplayCommandLine, AFileThatIsNoPlayableReplayIsRefusedNamingItWithAFailureStatus)
{
    const fs::path runtime = fs::temp_directory_path() / ("gull-replay-cli-" + std::to_string(::getpid()));
    fs::create_directories(runtime);
    const std::vector<BadFile> cases = {
        {"settings.json", R"({"keys": {}})", "not a Gullstrike replay"},
        {"cut.gsreplay", std::string("GULLRPLY\x02\x00\x40\x00\x00\x00", 14), "truncated"},
        {"missing.gsreplay", "", "cannot be read"},
    };
    for (const auto& c : cases) {
        e2e::GameRun run(runtime);
        const fs::path file = run.root() / c.name;
        if (!c.bytes.empty())
            std::ofstream(file, std::ios::binary) << c.bytes;
        run.start({"--replay", file.string()});
        const auto status = run.wait_exit(30s);
        ASSERT_TRUE(status.has_value()) << c.name << ": the game did not stop";
        EXPECT_EQ(*status, 2) << c.name;
        EXPECT_NE(run.err().find(file.string() + ": "), std::string::npos) << run.err();
        EXPECT_NE(run.err().find(c.says), std::string::npos) << run.err();
    }
    fs::remove_all(runtime);
}

// The headless check on the real program: the checked-in match verifies to its final hash with no
// display at all, and hostile files are refused at once, naming the file, with status 2.
TEST(ReplayCommandLine, VerifyChecksAReplayHeadlessAndRefusesHostileFiles)
{
    const fs::path runtime = fs::temp_directory_path() / ("gull-verify-cli-" + std::to_string(::getpid()));
    fs::create_directories(runtime);
    const fs::path golden = fs::path(GULL_SOURCE_DIR) / "tests/golden";
    std::string hash;
    std::ifstream(golden / "match.hash") >> hash;
    {
        e2e::GameRun run(runtime);
        run.start({"--verify", (golden / "match.gsreplay").string()});
        const auto status = run.wait_exit(120s);
        ASSERT_TRUE(status.has_value()) << "the check did not end";
        EXPECT_EQ(*status, 0) << run.err();
        EXPECT_NE(run.out().find("final hash: " + hash), std::string::npos) << run.out();
        EXPECT_NE(run.out().find("result: perso_1 beats perso_2"), std::string::npos) << run.out();
    }

    const fs::path folder = runtime / "folder.gsreplay";
    fs::create_directories(folder);
    const fs::path fifo = runtime / "pipe.gsreplay";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path huge = runtime / "huge.gsreplay";
    std::ofstream(huge).close();
    fs::resize_file(huge, 400ULL << 20); // sparse
    struct Case {
        fs::path path;
        const char* says;
    };
    for (const Case& c : {Case{"/dev/zero", "not a regular file"}, Case{folder, "is a folder"},
                          Case{fifo, "not a regular file"}, Case{huge, "larger than any replay"}}) {
        e2e::GameRun run(runtime);
        run.start({"--verify", c.path.string()});
        const auto status = run.wait_exit(30s);
        ASSERT_TRUE(status.has_value()) << c.path << ": the game did not stop";
        EXPECT_EQ(*status, 2) << c.path;
        EXPECT_NE(run.err().find(c.path.string() + ": "), std::string::npos) << run.err();
        EXPECT_NE(run.err().find(c.says), std::string::npos) << run.err();
    }
    fs::remove_all(runtime);
}

} // namespace

// The real game under the test's X display, played with real key presses and clicks.
#include "game_e2e.hpp"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using e2e::GameE2E;

TEST_F(GameE2E, InteractTwiceStartsAMatchATurnIsPlayedAndPauseReturnsToTheMenu)
{
    const e2e::Screenshot menu = x.screenshot();
    x.tap(XK_e);
    std::this_thread::sleep_for(500ms);
    const e2e::Screenshot play = x.screenshot();
    EXPECT_GT(play.difference(menu, 0, 0, 1920, 1080), 0.2) << "the team choice replaces the main menu";
    x.tap(XK_e);
    ASSERT_TRUE(peer->wait_for("in game : 2 - 2", 60s)) << game->err();

    // A turn: a few steps, a shot of the rifle, and the turn's clock running.
    std::this_thread::sleep_for(1s);
    x.key_down(XK_d);
    std::this_thread::sleep_for(600ms);
    x.key_up(XK_d);
    x.tap(XK_e, 300ms); // the interact key fires the weapon in hand, the rifle at first
    const e2e::Screenshot early = x.screenshot();
    std::this_thread::sleep_for(2500ms);
    const e2e::Screenshot later = x.screenshot();
    EXPECT_GT(later.difference(early, 0, 0, 1920, 1080), 0.0);

    x.tap(XK_Escape, 700ms); // the pause key is read as held, once per frame
    EXPECT_TRUE(peer->wait_for("In menu", 30s)) << game->err();
    ASSERT_TRUE(x.close_window_of(game->pid()));
    expect_clean_exit();
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The shipped settings file with one piece of its text replaced, as the game must write it.
std::string shipped_with(const std::string& from, const std::string& to)
{
    std::ifstream in(fs::path(GULL_SOURCE_DIR) / "data/settings.json", std::ios::binary);
    return replaced(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), from, to);
}

// Waits until the settings file holds the text; false when it does not within the limit.
bool settings_become(const e2e::GameRun& game, const std::string& text, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (game.settings() == text)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST_F(GameE2E, MusicStepSevenAndJumpOnXAreSavedInTheSettingsFile)
{
    x.click(960, 745); // Settings
    std::this_thread::sleep_for(700ms);
    x.click(1319, 621); // music step 7
    const std::string music = shipped_with("\"volume_musique\": 0.5", "\"volume_musique\": 0.7");
    EXPECT_TRUE(settings_become(*game, music, 10s)) << game->settings();

    x.click(960, 756); // Key bindings
    std::this_thread::sleep_for(700ms);
    x.click(1021, 456); // Jump's main key
    std::this_thread::sleep_for(500ms);
    x.tap(XK_x);
    const std::string jump = replaced(music, "\"jump\": [32, -1]", "\"jump\": [120, -1]");
    EXPECT_TRUE(settings_become(*game, jump, 10s)) << game->settings();
    ASSERT_TRUE(x.close_window_of(game->pid()));
    expect_clean_exit();
}

TEST_F(GameE2E, TheCreditsHeadingOpensTheReadmeThatComesWithTheGame)
{
    x.click(960, 745);  // Settings
    std::this_thread::sleep_for(700ms);
    x.click(1574, 918); // Credits
    std::this_thread::sleep_for(300ms);
    x.click(960, 388); // the lettering of the project's own entry on the game code: no link
    // The game reads the pointer when it handles a release: the next click waits for this one.
    std::this_thread::sleep_for(300ms);
    x.click(960, 223); // that of "This game was produced by:", before the list starts to rise
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (game->opened().empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(300ms);
    // A build that names the project's home page opens that instead.
    const std::string home = *GULL_HOME_PAGE ? GULL_HOME_PAGE : "file://" + (game->root() / "README.md").string();
    EXPECT_EQ(game->opened(), home + "\n");
    EXPECT_TRUE(fs::is_regular_file(game->root() / "README.md"));
    game->signal(SIGTERM);
    expect_clean_exit();
}

TEST_F(GameE2E, TerminationSignalEndsTheGameCleanly)
{
    game->signal(SIGTERM);
    expect_clean_exit();
}

} // namespace

namespace {

// Faults: the game and its workers under a kill, a dead worker and a broken installation.
class GameFaults : public GameE2E {};

TEST_F(GameFaults, AKilledGameLeavesNoWorkerBehind)
{
    ASSERT_EQ(game->children().size(), 2u);
    ASSERT_EQ(game->running_copies().size(), 3u); // the game and its two workers
    game->signal(SIGKILL);
    ASSERT_TRUE(game->wait_exit(10s).has_value());
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(game->running_copies().empty()) << "a worker outlived a killed game";
}

// The System V shared-memory segments a process made, from the kernel's own table.
std::vector<long> segments_made_by(pid_t pid)
{
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line); // the heading
    std::vector<long> ids;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        long key = 0, id = 0, size = 0, cpid = 0;
        std::string perms;
        if (fields >> key >> id >> perms >> size >> cpid && cpid == pid)
            ids.push_back(id);
    }
    return ids;
}

// The frame the X server shows from shared memory lives in a segment of the game's: killed, the game
// can free nothing, and the segment must still go.
TEST_F(GameFaults, AKilledGameLeavesNoSharedMemorySegment)
{
    ASSERT_FALSE(segments_made_by(game->pid()).empty()) << "the game shows its frames from no shared segment";
    const pid_t pid = game->pid();
    game->signal(SIGKILL);
    ASSERT_TRUE(game->wait_exit(10s).has_value());
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!segments_made_by(pid).empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(segments_made_by(pid).empty()) << "a segment outlived the killed game";
}

TEST_F(GameFaults, AKilledMusicWorkerComesBackAndTheMatchGoesOn)
{
    // The music worker is forked first, the presence worker next, both before the window; a match
    // begins by starting the music worker afresh.
    const auto at_start = settled_workers();
    ASSERT_EQ(at_start.size(), 2u);
    const pid_t presence = at_start.back();
    x.tap(XK_e);
    std::this_thread::sleep_for(500ms);
    x.tap(XK_e);
    ASSERT_TRUE(peer->wait_for("in game : 2 - 2", 60s)) << game->err();
    pid_t music = 0;
    for (int i = 0; i < 200 && music == 0; ++i) {
        for (pid_t p : game->children())
            if (p != presence && p != at_start.front())
                music = p;
        std::this_thread::sleep_for(25ms);
    }
    ASSERT_NE(music, 0) << "no music worker for the match";
    ::kill(music, SIGKILL);
    const auto end = std::chrono::steady_clock::now() + 2s;
    bool back = false;
    while (!back && std::chrono::steady_clock::now() < end) {
        const auto now = game->children();
        back = now.size() == 2 && std::find(now.begin(), now.end(), music) == now.end();
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(back) << "no new music worker within 2 s";
    EXPECT_FALSE(game->wait_exit(0ms).has_value()) << "the game ended: " << game->err();
    EXPECT_EQ(peer->details().back(), "in game : 2 - 2");
    game->signal(SIGTERM);
    expect_clean_exit();
}

// The settings cannot be saved: data/ is read-only.
class GameReadOnlyData : public GameE2E {
protected:
    void prepare(e2e::GameRun& run) override { run.read_only_data(); }

    bool err_holds(const std::string& text, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (game->err().find(text) == std::string::npos && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(50ms);
        return game->err().find(text) != std::string::npos;
    }
};

TEST_F(GameReadOnlyData, EachRefusedSaveIsLoggedTheGamePlaysOnAndTheOldFileIsKept)
{
    const std::string shipped = game->settings();
    const std::string file = (game->root() / "data/settings.json").string();
    x.click(960, 745); // Settings
    std::this_thread::sleep_for(700ms);
    x.click(1319, 621); // music step 7
    EXPECT_TRUE(err_holds(" - ERROR - Cannot save the volumes: ", 10s)) << game->err();

    x.click(960, 756); // Key bindings
    std::this_thread::sleep_for(700ms);
    x.click(1021, 456); // Jump's main key
    std::this_thread::sleep_for(500ms);
    x.tap(XK_x);
    EXPECT_TRUE(err_holds(" - ERROR - Cannot save the key bindings: ", 10s)) << game->err();
    EXPECT_NE(game->err().find(file), std::string::npos) << "the log names the file: " << game->err();

    EXPECT_EQ(game->settings(), shipped);
    std::vector<std::string> in_data;
    for (const auto& entry : fs::directory_iterator(game->root() / "data"))
        in_data.push_back(entry.path().filename().string());
    EXPECT_EQ(in_data, std::vector<std::string>{"settings.json"}) << "no temporary file is left";
    EXPECT_FALSE(game->wait_exit(0ms).has_value()) << game->err();
    ASSERT_TRUE(x.close_window_of(game->pid()));
    expect_clean_exit();
}

struct MissingPicture {
    const char* asset;  // under assets/
    const char* prefix; // how the error begins before the file's path
};

class GameInstallation : public ::testing::TestWithParam<MissingPicture> {};

// Every picture loads at start-up: the HUD's sheets too, not only when the first turn shows them.
TEST_P(GameInstallation, AMissingPictureStopsTheGameAtStartUpNamingIt)
{
    const MissingPicture c = GetParam();
    std::string pattern = (fs::temp_directory_path() / "gull-e2e-run-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    {
        e2e::GameRun game(pattern, c.asset);
        game.start();
        const auto status = game.wait_exit(60s);
        ASSERT_TRUE(status.has_value()) << "the game started without " << c.asset;
        EXPECT_NE(*status, 0);
        EXPECT_NE(game.err().find(c.prefix + (game.root() / "assets" / c.asset).string()), std::string::npos)
            << game.err();
        EXPECT_EQ(game.out().find("bye !"), std::string::npos);
        EXPECT_TRUE(game.running_copies().empty()) << "a worker outlived the failed start";
    }
    fs::remove_all(pattern);
}

INSTANTIATE_TEST_SUITE_P(Pictures, GameInstallation,
                         ::testing::Values(MissingPicture{"menu/principal/playbutton.png", "File not found: "},
                                           MissingPicture{"UI/hearts.png", "Cannot load picture "},
                                           MissingPicture{"UI/numbers.png", "Cannot load picture "}));

} // namespace

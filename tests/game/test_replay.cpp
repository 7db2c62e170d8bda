// Replays: the file format and its faults, the store of the newest replays, and a scripted match
// recorded and played back to the same state, here and in a fresh process.
#include "game/Camera.hpp"
#include "game/Game.hpp"
#include "game_manager/Partie.hpp"
#include "game_manager/Replay.hpp"
#include "game_manager/Rules.hpp"
#include "game_manager/Verify.hpp"
#include "map/render_map.hpp"
#include "input/Keyboard.hpp"
#include "render/ScreenSize.hpp"
#include "game/constant.hpp"

#include "platform/Events.hpp"
#include "platform/Sources.hpp"

#include "game/audio_fixtures.hpp"
#include "support/sdl_input.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

Replay small_replay()
{
    Replay r;
    r.team1 = "perso_1";
    r.team2 = "perso_3";
    r.side2 = Side::hard;
    r.seed = 0x0123456789abcdefULL;
    r.winner = "perso_3";
    r.loser = "perso_1";
    const double odd_factor = 0.123456789;
    const std::uint32_t ticks[] = {0xfffffff0U, 0xfffffff0U + 16, 0x10, 0x21, 0x32};
    const double factors[] = {0, 16 / 16.7, 17 / 16.7, odd_factor, longest_frame_factor};
    for (int i = 0; i < 5; ++i) {
        FrameInput f;
        f.tick = ticks[i];
        f.serialized = factors[i];
        f.sides[static_cast<std::size_t>(i % 2)].controls.set(static_cast<Control>(i), true);
        f.sides[1].controls.set(Control::pause, i == 4);
        if (i == 2) {
            f.sides[0].keys = {{0, true, 2}, {1, false, 1 + 7}, {3, true, key_role_count - 1}};
            f.sides[1].keys = {{1, true, 0}};
        }
        r.frames.push_back(f);
    }
    r.rules = 0x5eed5eed5eed5eedULL;
    r.frames.resize(130, r.frames.back());
    r.hashes = {0xdeadbeefcafef00dULL, 42};
    return r;
}

void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class ReplayFiles : public ::testing::Test {
protected:
    void SetUp() override { dir = audio_fixtures::make_temp_dir("gull-replay"); }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST(ReplayFormat, EncodesEveryFieldAndDecodesItBack)
{
    const Replay r = small_replay();
    const Replay back = decode_replay(encode_replay(r));
    EXPECT_EQ(back, r);
    // A second of frames costs a few bytes each.
    EXPECT_LT(encode_replay(r).size(), 130U * 8 + 100);
}

TEST_F(ReplayFiles, EachKindOfBadFileIsRefusedNamingTheFileAndTheFault)
{
    const std::vector<std::uint8_t> good = encode_replay(small_replay());
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* says;
    };
    std::vector<std::uint8_t> truncated(good.begin(), good.end() - 7);
    std::vector<std::uint8_t> header_only(good.begin(), good.begin() + 12);
    std::vector<std::uint8_t> flipped = good;
    flipped[flipped.size() / 2] ^= 0x10;
    std::vector<std::uint8_t> other_version = good;
    other_version[8] = 7;
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    const std::string text = "{\"keys\": {}}\n";
    const std::vector<Case> cases = {
        {"truncated", truncated, "truncated"},
        {"header_only", header_only, "truncated"},
        {"flipped", flipped, "checksum"},
        {"other_version", other_version, "format 7"},
        {"longer", longer, "after its end"},
        {"settings", {text.begin(), text.end()}, "not a Gullstrike replay"},
        {"empty", {}, "not a Gullstrike replay"},
    };
    for (const auto& c : cases) {
        const fs::path path = dir / (std::string(c.name) + replay_extension);
        write_bytes(path, c.bytes);
        try {
            (void)load_replay(path);
            ADD_FAILURE() << c.name << " was read as a replay";
        } catch (const ReplayError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind(path.string() + ": ", 0), 0U) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << c.name << ": " << what;
        }
    }
    try {
        (void)load_replay(dir / "missing.gsreplay");
        ADD_FAILURE() << "a missing file was read";
    } catch (const ReplayError& e) {
        EXPECT_NE(std::string(e.what()).find("missing.gsreplay: cannot be read"), std::string::npos) << e.what();
    }
}

// Files made to hurt the reader: it never blocks, never reads past its cap and refuses each
// naming the file and the fault, before any frame takes memory.
TEST_F(ReplayFiles, HostileFilesAreRefusedWithoutReadingThemWhole)
{
    const fs::path folder = dir / "a-folder.gsreplay";
    fs::create_directories(folder);
    const fs::path fifo = dir / "pipe.gsreplay";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path huge = dir / "huge.gsreplay";
    {
        const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 400LL << 20), 0); // 400 MB, sparse
        ::close(fd);
    }
    // Valid checksums around values live play never makes.
    Replay long_frame = small_replay();
    long_frame.frames[3].serialized = 3600000 / 16.7; // a frame after an hour's stop
    Replay long_step = small_replay();
    for (std::size_t i = 5; i < long_step.frames.size(); ++i)
        long_step.frames[i].tick = long_step.frames[4].tick + 3600000 + static_cast<std::uint32_t>(i);
    write_bytes(dir / "long-frame.gsreplay", encode_replay(long_frame));
    write_bytes(dir / "long-step.gsreplay", encode_replay(long_step));
    struct Case {
        fs::path path;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"/dev/zero", "not a regular file"},
        {folder, "is a folder"},
        {fifo, "not a regular file"},
        {huge, "larger than any replay"},
        {dir / "long-frame.gsreplay", "frame 3 lasts longer than a match frame may"},
        {dir / "long-step.gsreplay", "frame 5 comes 3600005 ms after the one before"},
    };
    for (const auto& c : cases) {
        try {
            (void)load_replay(c.path);
            ADD_FAILURE() << c.path << " was read as a replay";
        } catch (const ReplayError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind(c.path.string() + ": ", 0), 0U) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << c.path << ": " << what;
        }
    }
}

TEST_F(ReplayFiles, AReplayOfOtherRulesIsRefusedBeforeItsFirstFrame)
{
    Replay r = small_replay();
    r.team1 = "perso_1";
    r.team2 = "perso_2";
    r.winner = r.loser = "";
    r.rules = rules_identity(PATH) ^ 1;
    write_bytes(dir / "other-rules.gsreplay", encode_replay(r));
    try {
        (void)Game::load_playable_replay(dir / "other-rules.gsreplay");
        ADD_FAILURE() << "a replay of other rules was accepted";
    } catch (const ReplayError& e) {
        EXPECT_NE(std::string(e.what()).find("played by other rules"), std::string::npos) << e.what();
    }
    r.rules = rules_identity(PATH);
    write_bytes(dir / "our-rules.gsreplay", encode_replay(r));
    EXPECT_EQ(Game::load_playable_replay(dir / "our-rules.gsreplay"), r);
}

// A match's record takes its rules' identity from the island the match loaded; a replay's check
// decodes the island's file. Both must name the same rules.
TEST_F(ReplayFiles, TheRulesIdentityIsTheSameFromTheFileAndFromALoadedIsland)
{
    // Another root, with the same shield, so that neither way answers from the other's cache.
    fs::create_directories(dir / "assets/weapons");
    fs::copy_file(PATH / "assets/weapons/shield.png", dir / "assets/weapons/shield.png");
    const Map island(PATH);
    EXPECT_EQ(rules_identity(dir, island.mask), rules_identity(PATH));
}

TEST_F(ReplayFiles, GameRefusesAReplayOfCrewsItDoesNotHave)
{
    Replay r = small_replay();
    r.team2 = "perso_9";
    write_bytes(dir / "crews.gsreplay", encode_replay(r));
    try {
        (void)Game::load_playable_replay(dir / "crews.gsreplay");
        ADD_FAILURE() << "an unknown crew was accepted";
    } catch (const ReplayError& e) {
        EXPECT_NE(std::string(e.what()).find("perso_9"), std::string::npos) << e.what();
    }
}

TEST_F(ReplayFiles, TheStoreKeepsTheTwentyNewestAndNoPartialFile)
{
    const Replay r = small_replay();
    for (int i = 0; i < 23; ++i) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "2026-12-17_10-00-%02d-000", i);
        const fs::path written = store_replay(dir, r, stamp);
        EXPECT_EQ(load_replay(written), r);
    }
    // The same stamp twice keeps both.
    const fs::path again = store_replay(dir, r, "2026-12-17_10-00-22-000");
    EXPECT_NE(again, dir / ("000023_2026-12-17_10-00-22-000" + std::string(replay_extension)));
    const auto kept = stored_replays(dir);
    ASSERT_EQ(kept.size(), 20U);
    EXPECT_EQ(kept.front().filename().string(), "000005_2026-12-17_10-00-04-000.gsreplay");
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().extension(), replay_extension) << entry.path();
}

// The store prunes its own replays in the order they were recorded: a clock set back, a player's
// own files and a crash's leftovers change nothing of that.
TEST_F(ReplayFiles, TheStorePrunesOnlyItsOwnReplaysInTheOrderTheyWereRecorded)
{
    const Replay r = small_replay();
    write_bytes(dir / "1-final.gsreplay", encode_replay(r));                // the player's
    write_bytes(dir / "best-match.gsreplay.part", {1, 2, 3});                // the player's too
    write_bytes(dir / "000007_2026-12-17_10-00-00-000.gsreplay.part", {1}); // left by a crash
    std::vector<fs::path> written;
    for (int i = 0; i < 4; ++i) {
        // The clock goes back an hour at every match.
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "2026-12-17_%02d-00-00-000", 12 - i);
        written.push_back(store_replay(dir, r, stamp, 3));
        EXPECT_TRUE(fs::exists(written.back())) << "the replay just written was removed";
    }
    const std::vector<fs::path> kept = stored_replays(dir);
    EXPECT_EQ(kept, std::vector<fs::path>(written.begin() + 1, written.end()));
    EXPECT_TRUE(fs::exists(dir / "1-final.gsreplay"));
    EXPECT_TRUE(fs::exists(dir / "best-match.gsreplay.part"));
    EXPECT_FALSE(fs::exists(dir / "000007_2026-12-17_10-00-00-000.gsreplay.part"));
    // The first name the game made, in the order of the numbers it gives.
    EXPECT_EQ(written.front().filename().string(), "000001_2026-12-17_12-00-00-000.gsreplay");
}

TEST_F(ReplayFiles, AFolderThatCannotBeWrittenFailsTheStoreNamingThePath)
{
    // A file where the folder should be: what root cannot write either.
    write_bytes(dir / "replays", {0});
    try {
        (void)store_replay(dir / "replays", small_replay(), "2026-12-17_10-00-00-000");
        ADD_FAILURE() << "the store claimed to write";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find((dir / "replays").string()), std::string::npos) << e.what();
    }
}

// A whole match played by a script that reads the match as a player reads the screen: side 1's
// characters walk left into the sea, side 2's fire and end their turn. Frames take 16 or 17 ms,
// now and then 33.
class ScriptedMatch : public ::testing::Test, protected test_support::SdlInput {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        plat::flush_events();
        saved_resolution = ScreenSize::resolution;
        ScreenSize::resolution = vellum::Vector2(1920, 1080);
        Camera::create(PATH);
        plat::set_tick_source(&clock);
        plat::set_key_state_source(&keys);
        dir = audio_fixtures::make_temp_dir("gull-replay-match");
    }
    void TearDown() override
    {
        fs::remove_all(dir);
        ScreenSize::resolution = saved_resolution;
        plat::flush_events();
        plat::set_tick_source(nullptr);
        plat::set_key_state_source(nullptr);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    struct Outcome {
        std::optional<EndPartie> end;
        std::optional<std::string> fault;
        std::uint64_t final_hash = 0;
        std::uint64_t craters = 0;
        std::size_t frames = 0;
        Replay record;
    };

    static std::uint32_t frame_ms(std::size_t f) { return f % 97 == 96 ? 33 : (f % 3 == 2 ? 17 : 16); }

    static void key_up(SDL_Keycode sym)
    {
        SDL_Event e{};
        e.type = SDL_KEYUP;
        e.key.keysym.sym = sym;
        push(e);
    }

    // The script's keys for one frame of the active character's turn.
    void script(const Partie& match)
    {
        std::shared_ptr<Player> active;
        for (const auto& p : match.players())
            if (!p->lock)
                active = p;
        if (active != turn_of) {
            keys.release_all();
            turn_of = active;
            t = 0;
        }
        if (!active)
            return;
        const bool side1 = active->name.rfind("j1", 0) == 0;
        if (side1) {
            if (t == 0) {
                key(SDLK_q);
                keys.press(SDL_SCANCODE_Q);
            } else if (t == 600) {
                keys.release(SDL_SCANCODE_Q);
                key_up(SDLK_q);
                key_up(SDLK_RETURN);
            }
        } else {
            if (t == 0) {
                key(SDLK_e);
                keys.press(SDL_SCANCODE_E);
            } else if (t == 40) {
                keys.release(SDL_SCANCODE_E);
                key_up(SDLK_e);
            } else if (t == 150) {
                key_up(SDLK_RETURN);
            }
        }
        ++t;
    }

    // Steps the match in `game` until it ends, driving it with the script when `scripted`.
    Outcome run(Game& game, bool scripted, std::size_t limit = 20000)
    {
        Outcome out;
        game.serialized = 0;
        std::uint64_t first_revision = game.partie->map->revision;
        for (std::size_t f = 0; f < limit; ++f) {
            if (scripted)
                script(*game.partie);
            try {
                game.partie->Update(game);
            } catch (const EndPartie& e) {
                out.end = e;
            } catch (const ReplayError& e) {
                out.fault = e.what();
            }
            out.frames = f + 1;
            if (out.end || out.fault)
                break;
            clock.advance(frame_ms(f));
            game.serialized = frame_ms(f) / 16.7;
        }
        out.final_hash = game.partie->state_hash();
        out.craters = game.partie->map->revision - first_revision;
        out.record = game.partie->record;
        keys.release_all();
        plat::flush_events();
        return out;
    }

    Outcome record_match(std::uint64_t seed)
    {
        Game game;
        clock.set(5000);
        game.start_partie("perso_1", "perso_2", seed);
        return run(game, true);
    }

    Outcome play_file(const fs::path& path)
    {
        Game game;
        // The watcher's clock and keys are nothing like the player's.
        clock.set(777777);
        keys.press(SDL_SCANCODE_D);
        keys.press(SDL_SCANCODE_SPACE);
        if (const auto fault = game.start_replay(path)) {
            Outcome out;
            out.fault = fault;
            return out;
        }
        return run(game, false);
    }

    plat::ManualTicks clock;
    plat::ManualKeyState keys;
    vellum::Vector2 saved_resolution;
    fs::path dir;
    std::shared_ptr<Player> turn_of;
    int t = 0;
};

TEST_F(ScriptedMatch, PlaysBackToTheSameStateEverySecondAndTheSameResult)
{
    const Outcome played = record_match(20261217);
    ASSERT_TRUE(played.end && played.end->result) << "the script's match did not end with a winner in "
                                                  << played.frames << " frames";
    EXPECT_EQ(played.end->result->first, "perso_2");
    EXPECT_GT(played.craters, 0U);
    EXPECT_EQ(played.record.frames.size(), played.frames);
    EXPECT_EQ(played.record.hashes.size(), played.frames / Replay::hash_every);
    ASSERT_GE(played.record.hashes.size(), 10U);

    Replay saved = played.record;
    saved.winner = played.end->result->first;
    saved.loser = played.end->result->second;
    const fs::path file = dir / "match.gsreplay";
    save_replay(file, saved);

    const Outcome watched = play_file(file);
    ASSERT_FALSE(watched.fault) << *watched.fault;
    ASSERT_TRUE(watched.end && watched.end->result);
    EXPECT_EQ(*watched.end->result, *played.end->result);
    EXPECT_EQ(watched.frames, played.frames);
    EXPECT_EQ(watched.final_hash, played.final_hash);
    EXPECT_EQ(watched.craters, played.craters);

    // The same file in a fresh process: nothing may depend on addresses or on this process.
    const std::string expect = std::to_string(played.final_hash) + " " + std::to_string(played.frames);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("GULL_REPLAY_CHILD_FILE", file.c_str(), 1);
        setenv("GULL_REPLAY_CHILD_EXPECT", expect.c_str(), 1);
        // The one test runs whichever share of the tests this process was given.
        unsetenv("GTEST_TOTAL_SHARDS");
        unsetenv("GTEST_SHARD_INDEX");
        execl("/proc/self/exe", "game_tests", "--gtest_filter=ScriptedMatch.FreshProcessPlaysTheFileBack", nullptr);
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the fresh process played the replay differently";
}

// Run by the test above in a process of its own.
TEST_F(ScriptedMatch, FreshProcessPlaysTheFileBack)
{
    const char* file = std::getenv("GULL_REPLAY_CHILD_FILE");
    const char* expect = std::getenv("GULL_REPLAY_CHILD_EXPECT");
    if (!file || !expect)
        GTEST_SKIP() << "run by PlaysBackToTheSameStateEverySecondAndTheSameResult";
    const Outcome watched = play_file(file);
    ASSERT_FALSE(watched.fault) << *watched.fault;
    ASSERT_TRUE(watched.end && watched.end->result);
    EXPECT_EQ(std::to_string(watched.final_hash) + " " + std::to_string(watched.frames), expect);
}

// A key-state source that counts the reads made of it: the match's step must make none.
class CountedKeys final : public plat::KeyStateSource {
public:
    bool is_held(SDL_Scancode) override
    {
        ++reads;
        return false;
    }
    int reads = 0;
};

// The same recorded inputs, whatever feeds them in: the keyboard as the match was played, the
// recording played back at another screen size, and the headless step with no screen at all.
TEST_F(ScriptedMatch, EverySourceOfTheSameInputsStepsToTheSameStates)
{
    const Outcome played = record_match(20261217);
    ASSERT_TRUE(played.end && played.end->result);
    Replay saved = played.record;
    saved.winner = played.end->result->first;
    saved.loser = played.end->result->second;
    const fs::path file = dir / "match.gsreplay";
    save_replay(file, saved);

    struct Source {
        const char* name;
        int width, height;
        bool headless;
    };
    const Source sources[] = {{"playback, 1920x1080", 1920, 1080, false},
                              {"playback, 1280x1024", 1280, 1024, false},
                              {"headless step", 800, 600, true}};
    for (const auto& source : sources) {
        ScreenSize::resolution = vellum::Vector2(source.width, source.height);
        std::uint64_t final_hash = 0;
        std::size_t frames = 0;
        if (source.headless) {
            // No keyboard may be read; no screen is drawn: the HUD has no surface.
            CountedKeys counted;
            plat::set_key_state_source(&counted);
            plat::Surface hud = std::exchange(Camera::_screen_UI, plat::Surface());
            try {
                const Verified v = verify_replay(Game::load_playable_replay(file));
                final_hash = v.final_hash;
                frames = v.frames;
                EXPECT_EQ(v.hashes_checked, saved.hashes.size()) << source.name;
                EXPECT_EQ(v.result, played.end->result) << source.name;
            } catch (const ReplayError& e) {
                ADD_FAILURE() << source.name << ": " << e.what();
            }
            Camera::_screen_UI = std::move(hud);
            plat::set_key_state_source(&keys);
            EXPECT_EQ(counted.reads, 0) << "the step read the keyboard";
        } else {
            Camera::create(PATH);
            const Outcome watched = play_file(file);
            ASSERT_FALSE(watched.fault) << source.name << ": " << *watched.fault;
            final_hash = watched.final_hash;
            frames = watched.frames;
        }
        EXPECT_EQ(final_hash, played.final_hash) << source.name;
        EXPECT_EQ(frames, played.frames) << source.name;
    }
}

TEST_F(ScriptedMatch, AChangedInputIsNoticedWithinASecondAndACutRecordingEndsOrIsRefused)
{
    Outcome played = record_match(99);
    ASSERT_TRUE(played.end);
    Replay changed = played.record;
    // Side 1's first walk, held back for one frame after its 20th: the playback drifts.
    std::size_t walk = 0;
    while (walk < changed.frames.size() && !changed.frames[walk].sides[0].controls.is_held(Control::left))
        ++walk;
    ASSERT_LT(walk + 20 + Replay::hash_every, changed.frames.size());
    changed.frames[walk + 20].sides[0].controls = {};
    save_replay(dir / "changed.gsreplay", changed);
    const Outcome watched = play_file(dir / "changed.gsreplay");
    ASSERT_TRUE(watched.fault) << "the playback did not notice";
    const std::size_t second = (walk + 20) / Replay::hash_every + 1;
    EXPECT_NE(watched.fault->find("no longer matches the recording at second " + std::to_string(second)),
              std::string::npos)
        << *watched.fault;
    // The headless check stops at the same second.
    try {
        (void)verify_replay(changed);
        ADD_FAILURE() << "the headless check did not notice";
    } catch (const ReplayDesync& e) {
        EXPECT_EQ(e.second, static_cast<int>(second)) << e.what();
    }

    // A match left by closing the program ends where its recording does, without a result; a
    // recording that stops before the result it names is refused.
    Replay cut = played.record;
    cut.frames.resize(200);
    cut.hashes.resize(200 / Replay::hash_every);
    save_replay(dir / "cut.gsreplay", cut);
    const Outcome left = play_file(dir / "cut.gsreplay");
    ASSERT_FALSE(left.fault) << *left.fault;
    ASSERT_TRUE(left.end);
    EXPECT_FALSE(left.end->result);
    EXPECT_EQ(left.frames, 201U);
    cut.winner = "perso_2";
    cut.loser = "perso_1";
    save_replay(dir / "cut.gsreplay", cut);
    const Outcome short_of_result = play_file(dir / "cut.gsreplay");
    ASSERT_TRUE(short_of_result.fault);
    EXPECT_NE(short_of_result.fault->find("the recording ends before its match does"), std::string::npos)
        << *short_of_result.fault;
}

TEST_F(ScriptedMatch, ThePauseKeyLeavesAPlayback)
{
    Outcome played = record_match(7);
    ASSERT_TRUE(played.end);
    save_replay(dir / "paused.gsreplay", played.record);

    Game game;
    ASSERT_FALSE(game.start_replay(dir / "paused.gsreplay"));
    for (int f = 0; f < 30; ++f)
        game.partie->Update(game);
    key(SDLK_ESCAPE);
    try {
        game.partie->Update(game);
        ADD_FAILURE() << "the playback went on";
    } catch (const EndPartie& e) {
        EXPECT_FALSE(e.result);
    }
}

} // namespace

// The computer crew: it plays its turns through the controls alone (its recorded match plays back
// to the same state without it), fires within its turn and ends it, keeps the keyboard out of its
// turns but for the pause key, and drops a waiting character again by itself.
#include "crew_ai/Crew.hpp"
#include "game/Camera.hpp"
#include "game/Game.hpp"
#include "game_manager/Partie.hpp"
#include "game_manager/Replay.hpp"
#include "map/render_map.hpp"
#include "mobs/player.hpp"
#include "render/ScreenSize.hpp"
#include "game/constant.hpp"

#include "platform/Events.hpp"
#include "platform/Sources.hpp"

#include "game/audio_fixtures.hpp"
#include "support/sdl_input.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class CrewMatch : public ::testing::Test, protected test_support::SdlInput {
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
        dir = audio_fixtures::make_temp_dir("gull-crew");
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

public:
    // One frame of `game`'s match; the match's end, if it came.
    std::optional<EndPartie> step(Game& game)
    {
        std::optional<EndPartie> ended;
        try {
            game.partie->Update(game);
        } catch (const EndPartie& e) {
            ended = e;
        }
        const std::uint32_t ms = frames % 3 == 2 ? 17 : 16;
        clock.advance(ms);
        game.serialized = ms / 16.7;
        ++frames;
        return ended;
    }
    static std::string controlled_name(const Partie& match)
    {
        const auto c = match.controlled();
        return c.first ? c.first->name : "";
    }

    plat::ManualTicks clock{1000};
    plat::ManualKeyState keys;
    vellum::Vector2 saved_resolution;
    fs::path dir;
    long long frames = 0;
};

TEST_F(CrewMatch, ATurnFiresWithinItsFifteenSecondsAndEnds)
{
    Game game;
    game.start_partie("perso_1", "perso_3", 5, {Side::normal, Side::player});
    ASSERT_FALSE(step(game));
    ASSERT_EQ(controlled_name(*game.partie), "j1.1");
    bool fired = false;
    long long turn_frames = 0;
    while (frames < 20 * 60 && controlled_name(*game.partie) != "j2.1") {
        ASSERT_FALSE(step(game)) << "the match ended";
        for (const auto& mob : game.partie->mobs.members())
            fired |= !mob->is_player();
        if (controlled_name(*game.partie) == "j1.1")
            turn_frames = frames;
    }
    EXPECT_TRUE(fired) << "no shot in the turn";
    EXPECT_LT(turn_frames, 15 * 60) << "the turn ran out instead of being ended";
    EXPECT_EQ(controlled_name(*game.partie), "j2.1");
}

// Every level, as the replay header names it: the recording alone plays it back.
class CrewLevels : public CrewMatch, public ::testing::WithParamInterface<std::array<Side, 2>> {};

INSTANTIATE_TEST_SUITE_P(Levels, CrewLevels,
                         ::testing::Values(std::array<Side, 2>{Side::easy, Side::hard},
                                           std::array<Side, 2>{Side::normal, Side::easy}));

TEST_P(CrewLevels, TwoCrewsPlayThroughInputsAloneTheirRecordingPlaysBackToTheSameState)
{
    const auto [level1, level2] = GetParam();
    Game game;
    game.start_partie("perso_2", "perso_4", 9, {level1, level2});
    // Someone at the keyboard all along: the jump key held, the wheel key tapped. None of it may
    // reach the match while the computer plays.
    keys.press(SDL_SCANCODE_SPACE);
    std::optional<EndPartie> end;
    while (!end && frames < 1800) {
        key(SDLK_i);
        end = step(game);
    }
    keys.release_all();
    const Replay& record = game.partie->record;
    ASSERT_EQ(record.frames.size(), static_cast<std::size_t>(frames));
    int shots = 0;
    for (const FrameInput& f : record.frames)
        for (const SideInput& side : f.sides) {
            EXPECT_FALSE(side.controls.is_held(Control::jump));
            for (const KeyInput& k : side.keys)
                EXPECT_NE(k.role, 1 + static_cast<int>(Control::inventory)) << "a key of the keyboard reached the match";
            shots += side.controls.is_held(Control::interact);
        }
    EXPECT_GT(shots, 0);
    EXPECT_EQ(record.side1, level1);
    EXPECT_EQ(record.side2, level2);
    const std::uint64_t played = game.partie->state_hash();
    save_replay(dir / "crews.gsreplay", record);

    Game watcher;
    const long long recorded = frames;
    ASSERT_FALSE(watcher.start_replay(dir / "crews.gsreplay"));
    EXPECT_FALSE(watcher.partie->crew(0));
    EXPECT_FALSE(watcher.partie->crew(1));
    frames = 0;
    std::optional<EndPartie> watched_end;
    while (!watched_end && frames < recorded) {
        try {
            watched_end = step(watcher);
        } catch (const ReplayError& e) {
            FAIL() << e.what();
        }
    }
    EXPECT_EQ(watcher.partie->state_hash(), played);
}

struct TurnOutcome {
    bool damaged = false; // the enemy took damage
    bool out = false;     // the enemy lost a life: thrown into the sea or off the world
};

// The first turn of a crew of `level` as side 1, with j1.1 standing at `shooter_x` and the enemy
// j2.1 at `enemy_x` with the damage factor `enemy_damage`; the two others out of the way.
TurnOutcome first_turn(CrewMatch& fixture, Side level, std::uint64_t seed, int shooter_x, int enemy_x,
                       double enemy_damage)
{
    Game game;
    game.start_partie("perso_1", "perso_2", seed, {level, Side::player});
    Partie& match = *game.partie;
    const auto named = [&](const std::string& name) {
        for (const auto& p : match.players())
            if (p->name == name)
                return p;
        return std::shared_ptr<Player>();
    };
    const auto stand = [&](Player& p, int x) {
        p.rect.x = x;
        int y = 0;
        while (y < match.map->rect.h && !match.map->mask.get_at(p.rect.centerx(), y))
            ++y;
        p.rect.y = y - p.rect.h;
        p.inertia = {};
    };
    stand(*named("j1.1"), shooter_x);
    const auto enemy = named("j2.1");
    stand(*enemy, enemy_x);
    enemy->life_multiplicator = enemy_damage;
    for (const char* other : {"j1.2", "j2.2"}) {
        auto p = named(other);
        p->visible = false;
        p->phatom = true;
        p->rect.x = -5000;
        p->rect.y = -5000;
    }
    const int lives = enemy->life;
    TurnOutcome outcome;
    const long long began = fixture.frames;
    while (fixture.frames - began < 20 * 60 && !outcome.out) {
        if (fixture.step(game))
            break;
        outcome.damaged |= enemy->life_multiplicator > enemy_damage + 1e-9;
        outcome.out = !enemy->visible || enemy->life < lives;
        const std::string now = CrewMatch::controlled_name(match);
        if (fixture.frames - began > 60 && !now.empty() && now != "j1.1")
            break; // the turn is over
    }
    return outcome;
}

// A damaged enemy (100 %) by the island's left edge, the sea below: the crew throws it out. Its
// shot must still do so when the steered aim lands a little off the chosen one; the shot it first
// thinks best only grazes the enemy.
TEST_F(CrewMatch, ItThrowsADamagedEnemyByTheEdgeIntoTheSea)
{
    EXPECT_TRUE(first_turn(*this, Side::hard, 203, 300, 140, 1.0).out);
}

// One scene per level where what sets it apart shows, so that levels made alike fail here. The
// first turn in each, the crews as the game makes them for the same seed.
TEST_F(CrewMatch, EachLevelPlaysAFixedSceneAsItsLevelDoes)
{
    struct Case {
        const char* what;
        Side level;
        std::uint64_t seed;
        int shooter_x, enemy_x;
        double enemy_damage;
        bool damaged, out;
    } cases[] = {
        // An exposed enemy within reach: Easy's unsteady hand misses what Normal hits.
        {"Easy misses an exposed enemy", Side::easy, 100, 300, 520, 0, false, false},
        {"Normal hits it", Side::normal, 100, 300, 520, 0, true, false},
        // An enemy at 100 % by the sea: Easy, which looks for damage only and aims loosely, leaves
        // it there; Normal throws it out.
        {"Easy leaves an enemy by the sea", Side::easy, 201, 350, 130, 1.0, false, false},
        {"Normal throws it out", Side::normal, 201, 350, 130, 1.0, true, true},
        // Another: Normal's shot misses it where Hard, weighing more shots and the sea to come,
        // throws it out.
        {"Normal misses this one", Side::normal, 200, 400, 150, 1.0, false, false},
        {"Hard throws it out", Side::hard, 200, 400, 150, 1.0, true, true},
    };
    for (const Case& c : cases) {
        const TurnOutcome got = first_turn(*this, c.level, c.seed, c.shooter_x, c.enemy_x, c.enemy_damage);
        EXPECT_EQ(got.damaged || got.out, c.damaged) << c.what;
        EXPECT_EQ(got.out, c.out) << c.what;
    }
}

// Between two crews' turns nobody is at the keys: when the field never comes to rest (here a body
// that keeps shifting), the crew that has just played ends the wait with the end-turn key, as a
// person would, instead of the match waiting for ever.
TEST_F(CrewMatch, BetweenTwoCrewsAWaitForRestThatNeverEndsIsEnded)
{
    Game game;
    game.start_partie("perso_1", "perso_3", 5, {Side::normal, Side::normal});
    Partie& match = *game.partie;
    // The first turn, then the wait after it.
    while (frames < 20 * 60 && controlled_name(match) != "j1.1")
        ASSERT_FALSE(step(game));
    while (frames < 40 * 60 && controlled_name(match) == "j1.1")
        ASSERT_FALSE(step(game));
    ASSERT_EQ(controlled_name(match), "") << "no wait between the turns";
    std::shared_ptr<Player> restless;
    for (const auto& p : match.players())
        if (p->name == "j2.2")
            restless = p;
    const long long began = frames;
    int shift = 1;
    while (frames - began < 30 * 60 && controlled_name(match).empty()) {
        restless->rect.x += shift;
        shift = -shift;
        ASSERT_FALSE(step(game));
    }
    EXPECT_EQ(controlled_name(match), "j2.1");
    EXPECT_GE(frames - began, Crew::longest_rest_wait);
    EXPECT_LE(frames - began, Crew::longest_rest_wait + 5);
    bool pressed = false;
    for (long long f = frames - 3; f < frames; ++f)
        pressed |= match.record.frames[static_cast<std::size_t>(f)].either_holds(Control::end_turn);
    EXPECT_TRUE(pressed) << "the wait was not ended through the controls";
}

TEST_F(CrewMatch, ThePauseKeyStillLeavesDuringAComputerTurn)
{
    Game game;
    game.start_partie("perso_1", "perso_2", 3, {Side::hard, Side::player});
    for (int f = 0; f < 40; ++f)
        ASSERT_FALSE(step(game));
    keys.press(SDL_SCANCODE_ESCAPE);
    const auto end = step(game);
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->result);
}

} // namespace

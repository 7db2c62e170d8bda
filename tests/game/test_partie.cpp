#include "game/Camera.hpp"
#include "game/Game.hpp"
#include "game_effect/UI.hpp"
#include "game_effect/particule.hpp"
#include "game_manager/Partie.hpp"
#include "map/object_map.hpp"
#include "map/render_map.hpp"
#include "tools/Keyboard.hpp"
#include "tools/ScreenSize.hpp"
#include "tools/constant.hpp"
#include "utils/presence.hpp"
#include "weapons/manager.hpp"

#include "platform/Events.hpp"
#include "platform/Sources.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <optional>

namespace {

// A whole match as the main loop runs it, with the clock, keys and chance in the test's hands.
class Match : public ::testing::Test {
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
        plat::rng().seed(3);
        game.serialized = 1;
        game.partie = std::make_unique<Partie>(&presence);
        Partie& p = *game.partie;
        p.add_player("j1.1", "perso_1");
        p.add_player("j2.1", "perso_2", true);
        p.add_player("j1.2", "perso_1", true);
        p.add_player("j2.2", "perso_2", true);
    }
    void TearDown() override
    {
        game.partie.reset();
        ScreenSize::resolution = saved_resolution;
        plat::flush_events();
        plat::set_tick_source(nullptr);
        plat::set_key_state_source(nullptr);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    // One frame; the match's end, if it came, is kept.
    void frame(std::uint32_t ms = 16)
    {
        try {
            game.partie->Update(game);
        } catch (const EndPartie& e) {
            ended = e;
        }
        clock.advance(ms);
    }
    Partie& match() { return *game.partie; }
    std::shared_ptr<Player> player(const std::string& name)
    {
        for (const auto& p : match().players())
            if (p->name == name)
                return p;
        return nullptr;
    }
    void post_death(const std::shared_ptr<Player>& p)
    {
        auto death = std::make_unique<DeathEvent>();
        death->player = p;
        p->visible = false;
        plat::post_event(DEATH, std::move(death));
    }
    bool current_is(const std::type_info& type) const
    {
        return game.partie->timeline.current_action_type() == std::optional<std::type_index>(type);
    }
    // Whether the HUD shows the given two-digit seconds count.
    static bool hud_seconds(const std::string& two)
    {
        for (int k = 0; k < 2; ++k) {
            digit expected(two.substr(static_cast<std::size_t>(k), 1), 2);
            const int x = k == 0 ? 349 : 371;
            for (int y = 0; y < expected.image().height(); ++y)
                for (int dx = 0; dx < expected.image().width(); ++dx)
                    if (Camera::_screen_UI.get_at(x + dx, 12 + y) != expected.image().get_at(dx, y))
                        return false;
        }
        return true;
    }

    vellum::Vector2 saved_resolution;
    plat::ManualTicks clock{50000};
    plat::ManualKeyState keys;
    Presence presence{"0"};
    Game game;
    std::optional<EndPartie> ended;
};

TEST_F(Match, TheFirstFrameStartsTheFirstTurnWhoseClockWaitsForAKey)
{
    frame();
    ASSERT_TRUE(current_is(typeid(Turn)));
    EXPECT_EQ(static_cast<Turn&>(*match().timeline.current_action).player->name, "j1.1");
    EXPECT_TRUE(hud_seconds("16"));
    for (int i = 0; i < 30; ++i)
        frame(100);
    EXPECT_TRUE(hud_seconds("15")) << "the clock ran before the first key press";
    EXPECT_FALSE(player("j1.1")->lock);
    EXPECT_TRUE(player("j2.1")->lock);
}

TEST_F(Match, EndTurnEndsATurnButNotATransition)
{
    frame();
    plat::post_event(ENDTURN);
    frame();
    ASSERT_TRUE(current_is(typeid(TurnTransition)) || match().timeline.current_action == nullptr);
    frame();
    ASSERT_TRUE(current_is(typeid(TurnTransition)));
    plat::post_event(ENDTURN);
    frame();
    EXPECT_TRUE(current_is(typeid(TurnTransition)));
    EXPECT_EQ(match().last_players[-1]->name, "j1.1") << "the turn rotated its character to the back";
}

TEST_F(Match, ADeathWithASpareLifeRunsTheKrakenBesideAndQueuesTheRespawn)
{
    frame();
    const auto victim = player("j2.1");
    victim->rect.y = 600; // down near the shore, where the kraken can be seen
    post_death(victim);
    frame();
    EXPECT_EQ(match().timeline.async_actions.size(), 1u);
    ASSERT_FALSE(match().timeline.actions.empty());
    EXPECT_NE(dynamic_cast<Respawn*>(match().timeline.actions.front().get()), nullptr);
    EXPECT_TRUE(current_is(typeid(Turn))) << "the current phase goes on";
    EXPECT_DOUBLE_EQ(match().map->water_target, match().map->rect.h - 30);
}

TEST_F(Match, FallingInTheSeaDuringItsOwnTurnTransitionFirstThenRespawnThenTheNextTurn)
{
    frame();
    const auto active = player("j1.1");
    active->rect.y = 820; // its feet in the water
    frame();              // it falls out of play and its turn ends
    EXPECT_FALSE(active->visible);
    EXPECT_FALSE(current_is(typeid(Turn)));
    frame(); // DEATH handled: the kraken beside, the respawn behind the queued transition
    EXPECT_EQ(match().timeline.async_actions.size(), 1u);
    ASSERT_TRUE(current_is(typeid(TurnTransition)));
    ASSERT_EQ(match().timeline.actions.size(), 1u);
    EXPECT_NE(dynamic_cast<Respawn*>(match().timeline.actions.front().get()), nullptr);
    // The transition waits for the kraken (1.5 s), then the respawn runs before the next turn.
    std::vector<std::string> phases;
    for (int i = 0; i < 400 && phases.size() < 3; ++i) {
        frame();
        const auto type = match().timeline.current_action_type();
        const std::string name = !type ? "" : *type == typeid(Respawn) ? "respawn" : *type == typeid(Turn) ? "turn" : "transition";
        if (!name.empty() && (phases.empty() || phases.back() != name))
            phases.push_back(name);
        if (name == "respawn")
            keys.press(SDL_GetScancodeFromKey(Keyboard::interact.key)); // confirm at once
    }
    EXPECT_EQ(phases, (std::vector<std::string>{"transition", "respawn", "turn"}));
}

TEST_F(Match, AFinalDeathRemovesTheCharacterAndUpdatesThePresence)
{
    frame();
    const auto victim = player("j2.1");
    victim->life = 0;
    post_death(victim);
    frame();
    EXPECT_EQ(player("j2.1"), nullptr);
    EXPECT_EQ(presence.details.get(), "in game : 2 - 1");
    EXPECT_FALSE(ended);
}

TEST_F(Match, HoldingPauseEndsTheMatchWithoutAResult)
{
    frame();
    keys.press(SDL_GetScancodeFromKey(Keyboard::pause.key));
    frame();
    ASSERT_TRUE(ended);
    EXPECT_FALSE(ended->result);
}

TEST_F(Match, SideOneEmptyEndsAtOnceSideTwoEmptyWaitsForTheTransition)
{
    // Side 2 loses its last character during a transition: the end waits for the transition's end.
    frame();
    plat::post_event(ENDTURN);
    frame();
    frame();
    ASSERT_TRUE(current_is(typeid(TurnTransition)));
    player("j2.1")->kill();
    player("j2.2")->kill();
    frame();
    EXPECT_FALSE(ended) << "ended during the transition";
    keys.press(SDL_GetScancodeFromKey(Keyboard::end_turn.key));
    for (int i = 0; i < 5 && !ended; ++i)
        frame();
    ASSERT_TRUE(ended);
    ASSERT_TRUE(ended->result);
    EXPECT_EQ(ended->result->first, "perso_1");
    EXPECT_EQ(ended->result->second, "perso_2");
}

TEST_F(Match, SideOneEmptyEndsTheMatchInTheSameFrame)
{
    frame();
    player("j1.1")->kill();
    player("j1.2")->kill();
    frame();
    ASSERT_TRUE(ended && ended->result);
    EXPECT_EQ(ended->result->first, "perso_2");
    EXPECT_EQ(ended->result->second, "perso_1");
}

TEST_F(Match, BothSidesEmptyInOneFrameGoBackToTheMenu)
{
    frame();
    for (const auto& p : match().players())
        p->kill();
    frame();
    ASSERT_TRUE(ended);
    EXPECT_FALSE(ended->result);
}

TEST_F(Match, AChainsawImpactNearAWaitingCharacterCarvesNothingAProjectileOneDoes)
{
    const auto waiting = player("j2.1");
    for (int i = 0; i < 300 && !waiting->grounded; ++i)
        frame();
    ASSERT_TRUE(waiting->grounded);
    const auto c = waiting->rect.center();
    for (const bool chainsaw : {true, false}) {
        const long long solid = match().map->mask.count();
        auto impact = std::make_unique<ImpactEvent>();
        impact->x = c.x;
        impact->y = waiting->rect.bottom() + 5;
        impact->radius = 35;
        impact->damage = 3;
        impact->player_cancel = chainsaw;
        plat::post_event(IMPACT, std::move(impact));
        frame();
        if (chainsaw)
            EXPECT_EQ(match().map->mask.count(), solid);
        else
            EXPECT_LT(match().map->mask.count(), solid);
        EXPECT_GT(waiting->life_multiplicator, 0) << "the waiting character still receives it";
    }
}

TEST_F(Match, ARespawnStaysInItsBandNeedsANewPressAndShiftsOutOfOverlap)
{
    frame();
    const auto victim = player("j2.1");
    const auto interact = SDL_GetScancodeFromKey(Keyboard::interact.key);
    const auto left = SDL_GetScancodeFromKey(Keyboard::left.key);
    keys.press(interact); // held when the respawn starts
    auto respawn = std::make_unique<Respawn>(victim);
    Respawn& r = *respawn;
    victim->visible = false;
    match().timeline.current_action.reset();
    match().timeline.actions.clear();
    match().timeline.add_action(std::move(respawn));
    keys.press(left);
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_TRUE(current_is(typeid(Respawn))) << "a press held from before does not confirm";
    EXPECT_EQ(victim->rect.x, 100) << "the band's left edge";
    EXPECT_TRUE(victim->phatom);
    keys.release(interact);
    keys.release(left);
    frame();
    EXPECT_TRUE(r.interract_up);
    // Drop it into the ground, then confirm: it moves right to the first free place.
    victim->rect.y = 470;
    const int before = victim->rect.x;
    keys.press(interact);
    frame();
    EXPECT_FALSE(current_is(typeid(Respawn)));
    EXPECT_EQ(victim->life, 0);
    EXPECT_FALSE(victim->phatom);
    EXPECT_GE(victim->rect.x, before);
    EXPECT_FALSE(victim->body_mask.collide({double(victim->rect.x), double(victim->rect.y)}, *match().map));
}

TEST_F(Match, TheSceneShowsEveryCraterFromTheNextFrameOn)
{
    frame();
    Map& map = *match().map;
    int y = 0;
    while (y < map.rect.h && !map.mask.get_at(700, y))
        ++y;
    ASSERT_LT(y + 10, map.water_level);
    const plat::Point inside{700, y + 6};
    const plat::Color ground = map.image().get_at(inside.x, inside.y);
    EXPECT_EQ(Camera::_off_screen.get_at(inside.x, inside.y), ground);
    map.add_damage(inside.x, inside.y, 12);
    frame();
    EXPECT_NE(Camera::_off_screen.get_at(inside.x, inside.y), ground);
    EXPECT_EQ(Camera::_off_screen.get_at(inside.x, inside.y).a, 0) << "nothing behind the hole there";
}

} // namespace

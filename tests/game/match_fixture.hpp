#pragma once
// A match on the generated map with the frame stepped by hand: the clock, the held keys and chance
// are the test's, and events go through SDL's real queue as in the game.
#include "game/Camera.hpp"
#include "game/Game.hpp"
#include "game_effect/particule.hpp"
#include "game_manager/Partie.hpp"
#include "map/object_map.hpp"
#include "map/render_map.hpp"
#include "mobs/player.hpp"
#include "render/ScreenSize.hpp"
#include "game/constant.hpp"

#include "platform/Events.hpp"
#include "platform/Sources.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class MatchScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Key bindings map keycodes to scancodes through the video subsystem's keymap.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        plat::flush_events();
        clock.set(10000);
        plat::set_tick_source(&clock);
        plat::set_key_state_source(&keys);
        plat::rng().seed(7);
        // The active character steers the camera, which maps through the screen's size.
        saved_resolution = ScreenSize::resolution;
        ScreenSize::resolution = vellum::Vector2(1920, 1080);
        Camera::create(PATH);
        game.serialized = 1.0;
        game.partie = std::make_unique<Partie>();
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

    std::shared_ptr<Player> add_player(const std::string& name, Vec2 pos, const std::string& team = "perso_1",
                                       bool lock = false)
    {
        const FrameSize idle = TEAM.at(team).idle;
        auto p = std::make_shared<Player>(name, pos, Vec2{double(idle.w), double(idle.h)}, team);
        p->lock = lock;
        game.partie->mobs.add(p);
        return p;
    }

    // One match frame: GRAVITY, the queued events to every body and object, the bodies and the
    // particles. Events of the kinds in `keep` are recorded instead of being swallowed.
    void frame(std::uint32_t ms = 16)
    {
        auto gravity = std::make_unique<GravityEvent>();
        gravity->serialized = game.serialized;
        plat::post_event(GRAVITY, std::move(gravity));
        // Each character is handed its side's controls, as the match hands them from the keyboard.
        for (const auto& p : game.partie->players())
            p->controls = Controls::from_keyboard();
        for (const auto& event : plat::drain_events()) {
            seen.push_back(event.type());
            if (event.type() == IMPACT) {
                impacts.push_back(*event.payload<ImpactEvent>());
                if (carve)
                    game.partie->map->add_damage(impacts.back().x, impacts.back().y, impacts.back().radius);
            }
            for (const auto& mob : game.partie->mobs.sprites())
                mob->handle(event, game);
            for (const auto& object : game.partie->group_object.sprites())
                object->handle(event, game);
        }
        game.partie->mobs.update(game);
        game.partie->group_particle.update(game.serialized);
        clock.advance(ms);
    }
    int count(Uint32 type) const { return static_cast<int>(std::count(seen.begin(), seen.end(), type)); }

    vellum::Vector2 saved_resolution;
    plat::ManualTicks clock;
    plat::ManualKeyState keys;
    Game game;
    std::vector<Uint32> seen;
    std::vector<ImpactEvent> impacts;
    bool carve = true;
};

#pragma once
// A whole match as the main loop runs it: the real Partie, its events through SDL's queue, with the
// clock, the held keys and chance in the test's hands.
#include "game/Camera.hpp"
#include "game/Game.hpp"
#include "game_effect/UI.hpp"
#include "game_effect/particule.hpp"
#include "game_manager/Partie.hpp"
#include "map/object_map.hpp"
#include "map/render_map.hpp"
#include "input/Keyboard.hpp"
#include "audio/MixeurAudio.hpp"
#include "render/ScreenSize.hpp"
#include "game/constant.hpp"
#include "utils/presence.hpp"
#include "weapons/manager.hpp"

#include "platform/Events.hpp"
#include "platform/Sources.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <typeindex>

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

    // Puts the character on the ground under its centre, where it rests from its first move on.
    void stand_on_ground(Player& p)
    {
        const Map& map = *match().map;
        int y = 0;
        while (y < map.rect.h && !map.mask.get_at(p.rect.centerx(), y))
            ++y;
        p.rect.y = y - p.rect.h;
        p.inertia = {};
    }
    // Solid pixels of the terrain within r of (x, y): a crater there would carve them.
    long long solid_within(double x, double y, double r) const
    {
        const Map& map = *game.partie->map;
        long long n = 0;
        for (int j = static_cast<int>(y - r); j <= static_cast<int>(y + r); ++j)
            for (int i = static_cast<int>(x - r); i <= static_cast<int>(x + r); ++i)
                if (i >= 0 && j >= 0 && i < map.rect.w && j < map.rect.h && std::hypot(i - x, j - y) < r)
                    n += map.mask.get_at(i, j);
        return n;
    }
    // A chainsaw-sized impact, 35 pixels round with 3 % damage.
    static void post_impact(double x, double y, bool player_cancel)
    {
        auto impact = std::make_unique<ImpactEvent>();
        impact->x = x;
        impact->y = y;
        impact->radius = 35;
        impact->damage = 3;
        impact->multiplicator_repulsion = 0.25;
        impact->player_cancel = player_cancel;
        plat::post_event(IMPACT, std::move(impact));
    }
    // A key pressed and released, as the player's first press of a turn.
    static void tap_key(SDL_Keycode sym)
    {
        for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.keysym.sym = sym;
            SDL_PushEvent(&e);
        }
    }

    vellum::Vector2 saved_resolution;
    plat::ManualTicks clock{50000};
    plat::ManualKeyState keys;
    Presence presence{"0"};
    Game game;
    std::optional<EndPartie> ended;
};


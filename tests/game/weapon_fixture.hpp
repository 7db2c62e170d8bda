#pragma once
// A match with hand-driven time, keys and chance, and a character whose turn it is holding a chosen
// weapon: the shared ground of the weapon and inventory tests.
#include "game/Camera.hpp"
#include "game/Game.hpp"
#include "game_effect/particule.hpp"
#include "game_manager/Partie.hpp"
#include "mobs/player.hpp"
#include "platform/Events.hpp"
#include "platform/Sources.hpp"
#include "input/Keyboard.hpp"
#include "audio/MixeurAudio.hpp"
#include "game/constant.hpp"
#include "weapons/WEAPON.hpp"
#include "weapons/manager.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace weapon_fixture {

enum Slot { rifle = 0, launcher = 1, chainsaw = 2 };

class MatchFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Key lookups need SDL's keymap, which the video subsystem sets up; events need the queue.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    static void TearDownTestSuite()
    {
        MixeurAudio::close(); // releases the sounds the weapons loaded
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    void SetUp() override
    {
        plat::set_tick_source(&clock);
        plat::set_key_state_source(&keys);
        plat::rng().seed(3);
        Keyboard::reset_defaults();
        plat::flush_events();
        Camera::_screen_UI = plat::Surface(720, 480, true);
        game.serialized = 1;
        game.partie = std::make_unique<Partie>();
    }

    void TearDown() override
    {
        plat::flush_events();
        MixeurAudio::stop("effect"); // no loop outlives its test
        game.partie.reset();
        plat::set_tick_source(nullptr);
        plat::set_key_state_source(nullptr);
        plat::rng().seed(0x6a11u);
    }

    // A character of `team` whose turn it is (unlocked, its first key already pressed), holding the
    // weapon in `slot` with every magazine full.
    std::shared_ptr<Player> holder(const std::string& team, Slot slot, bool right = true)
    {
        const FrameSize idle = TEAM.at(team).idle;
        auto p = std::make_shared<Player>("j1.1", Vec2{700, 400}, Vec2{double(idle.w), double(idle.h)}, team);
        p->lock = false;
        p->input_lock = false;
        p->right_direction = right;
        inventory& hands = *p->weapon_manager;
        hands.index = slot;
        hands.current_weapon = hands.weapon_list[slot];
        hands.reload();
        hands.visible = true;
        return p;
    }

    // One match frame as far as a character's weapons go: the events queued by the frame before
    // reach its inventory, then the inventory takes its step. Returns the events handled.
    std::vector<plat::Event> frame(Player& p)
    {
        clock.advance(16);
        hand_keys(p);
        auto events = plat::drain_events();
        for (const auto& e : events)
            p.weapon_manager->handle(e, p, game);
        p.weapon_manager->update(p, game);
        return events;
    }

    // The character is handed the controls held on the keyboard, as the match hands them over.
    static void hand_keys(Player& p) { p.controls = Controls::from_keyboard(); }

    // A CHARGING event for `weapon`, as the match would hand it over.
    static plat::Event charging(const std::shared_ptr<WEAPON>& weapon, double value = 0.1)
    {
        auto payload = std::make_shared<ChargingEvent>();
        payload->weapon = weapon;
        payload->value = value;
        SDL_Event raw{};
        raw.type = CHARGING;
        return plat::Event(raw, std::move(payload));
    }

    static std::vector<plat::Event> of_type(const std::vector<plat::Event>& events, Uint32 type)
    {
        std::vector<plat::Event> out;
        for (const auto& e : events)
            if (e.type() == type)
                out.push_back(e);
        return out;
    }

    plat::ManualTicks clock{10000};
    plat::ManualKeyState keys;
    Game game;
};

} // namespace weapon_fixture

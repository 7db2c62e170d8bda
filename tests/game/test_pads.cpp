// Gamepads through SDL's own virtual pads: what each button and the stick stand for, which side a
// pad plays for, a pad plugged in mid-menu moving the focus and pressing a button, and a pad playing
// a turn that its replay plays back exactly, unplugged midway with the keyboard taking over.
#include "menu_fixture.hpp"
#include "support/virtual_pad.hpp"

#include "game_manager/Partie.hpp"
#include "game_manager/Replay.hpp"
#include "game_manager/Verify.hpp"
#include "render/ScreenSize.hpp"
#include "input/Pads.hpp"
#include "mobs/player.hpp"
#include "weapons/WEAPON.hpp"
#include "weapons/manager.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <set>
#include <optional>
#include <vector>

namespace {

using test_support::VirtualPad;

Controls controls_of(std::initializer_list<Control> held)
{
    Controls c;
    for (const Control h : held)
        c.set(h, true);
    return c;
}

class Pads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        pads::start("/nonexistent/gamecontrollerdb.txt");
    }
    void TearDown() override
    {
        pads::stop();
        plat::flush_events();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
};

TEST_F(Pads, EachButtonAndTheStickPastItsDeadZoneStandForOneControl)
{
    VirtualPad pad;
    ASSERT_TRUE(pads::update());
    ASSERT_EQ(pads::plugged(), std::vector<SDL_JoystickID>{pad.id()});

    struct Case {
        const char* what;
        std::optional<SDL_GameControllerButton> button;
        SDL_GameControllerAxis axis;
        int value;
        Controls expected;
    };
    const auto b = [](SDL_GameControllerButton button) { return std::optional(button); };
    const Case cases[] = {
        {"South", b(SDL_CONTROLLER_BUTTON_A), {}, 0, controls_of({Control::jump})},
        {"East", b(SDL_CONTROLLER_BUTTON_B), {}, 0, controls_of({Control::interact})},
        {"West", b(SDL_CONTROLLER_BUTTON_X), {}, 0, controls_of({Control::inventory})},
        {"left shoulder", b(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), {}, 0, controls_of({Control::inventory})},
        {"right shoulder", b(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), {}, 0, controls_of({Control::inventory})},
        {"Start", b(SDL_CONTROLLER_BUTTON_START), {}, 0, controls_of({Control::pause})},
        {"Back", b(SDL_CONTROLLER_BUTTON_BACK), {}, 0, controls_of({Control::end_turn})},
        {"North, another key", b(SDL_CONTROLLER_BUTTON_Y), {}, 0, controls_of({})},
        {"d-pad right", b(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), {}, 0, controls_of({Control::right})},
        {"d-pad left", b(SDL_CONTROLLER_BUTTON_DPAD_LEFT), {}, 0, controls_of({Control::left})},
        {"d-pad up", b(SDL_CONTROLLER_BUTTON_DPAD_UP), {}, 0, controls_of({Control::up})},
        {"d-pad down", b(SDL_CONTROLLER_BUTTON_DPAD_DOWN), {}, 0, controls_of({Control::down})},
        {"stick right", std::nullopt, SDL_CONTROLLER_AXIS_LEFTX, 20000, controls_of({Control::right})},
        {"stick left", std::nullopt, SDL_CONTROLLER_AXIS_LEFTX, -20000, controls_of({Control::left})},
        {"stick up", std::nullopt, SDL_CONTROLLER_AXIS_LEFTY, -20000, controls_of({Control::up})},
        {"stick down", std::nullopt, SDL_CONTROLLER_AXIS_LEFTY, 32767, controls_of({Control::down})},
        {"stick resting off centre", std::nullopt, SDL_CONTROLLER_AXIS_LEFTX, 10000, controls_of({})},
        {"stick a little up", std::nullopt, SDL_CONTROLLER_AXIS_LEFTY, -10000, controls_of({})},
        {"right stick", std::nullopt, SDL_CONTROLLER_AXIS_RIGHTX, 32767, controls_of({})},
    };
    for (const Case& c : cases) {
        const auto set = [&](bool on) {
            if (c.button)
                pad.button(*c.button, on);
            else
                pad.axis(c.axis, on ? c.value : 0);
        };
        set(true);
        pads::update();
        EXPECT_EQ(pads::held(0), c.expected) << c.what;
        EXPECT_EQ(pads::held(1), c.expected) << c.what << ": a pad of no side plays for either";
        // Each control that changed is one press of its main key, and one release when let go.
        std::vector<std::uint8_t> pressed;
        for (const auto& k : pads::frame_keys()) {
            EXPECT_TRUE(k.key.down) << c.what;
            EXPECT_EQ(k.side, -1) << c.what;
            pressed.push_back(k.key.role);
        }
        std::vector<std::uint8_t> expected_roles;
        for (int i = 0; i < control_count; ++i)
            if (c.expected.is_held(static_cast<Control>(i)))
                expected_roles.push_back(main_key_role(static_cast<Control>(i)));
        if (c.button == SDL_CONTROLLER_BUTTON_Y)
            expected_roles.push_back(0);
        EXPECT_EQ(pressed, expected_roles) << c.what;
        set(false);
        pads::update();
        EXPECT_EQ(pads::held(0), Controls{}) << c.what;
        EXPECT_EQ(pads::frame_keys().size(), expected_roles.size()) << c.what;
        for (const auto& k : pads::frame_keys())
            EXPECT_FALSE(k.key.down) << c.what;
    }
}

TEST_F(Pads, AClaimedPadPlaysForItsSideOnlyAndEachSideHasOnePad)
{
    VirtualPad first, second;
    pads::update();
    first.button(SDL_CONTROLLER_BUTTON_A, true);
    second.button(SDL_CONTROLLER_BUTTON_B, true);
    pads::update();
    EXPECT_EQ(pads::held(0), controls_of({Control::jump, Control::interact}));

    ASSERT_TRUE(pads::claim(first.id(), 1));
    EXPECT_EQ(pads::side_of(first.id()), 1);
    EXPECT_EQ(pads::pad_of(1), first.id());
    EXPECT_EQ(pads::held(0), controls_of({Control::interact})) << "the claimed pad still played for side 1's rival";
    EXPECT_EQ(pads::held(1), controls_of({Control::jump, Control::interact}));

    // The second pad takes side 1: the first belongs to no side again.
    ASSERT_TRUE(pads::claim(second.id(), 1));
    EXPECT_EQ(pads::side_of(first.id()), std::nullopt);
    EXPECT_EQ(pads::held(0), controls_of({Control::jump}));
    first.button(SDL_CONTROLLER_BUTTON_A, false);
    second.button(SDL_CONTROLLER_BUTTON_B, false);
    pads::update();
    ASSERT_EQ(pads::frame_keys().size(), 2u);
    EXPECT_EQ(pads::frame_keys()[0].side, -1);
    EXPECT_EQ(pads::frame_keys()[1].side, 1);
    EXPECT_FALSE(pads::claim(-5, 0)) << "no such pad";
}

TEST_F(Pads, APadUnpluggedWhileHeldSendsNoReleaseAndHoldsNothing)
{
    std::optional<VirtualPad> pad(std::in_place);
    pads::update();
    pad->button(SDL_CONTROLLER_BUTTON_BACK, true);
    pad->button(SDL_CONTROLLER_BUTTON_B, true);
    pads::update();
    ASSERT_EQ(pads::held(0), controls_of({Control::end_turn, Control::interact}));
    pad.reset();
    pads::update();
    EXPECT_TRUE(pads::plugged().empty());
    EXPECT_EQ(pads::held(0), Controls{});
    // A release of the end-turn button would end the turn of whoever was playing.
    EXPECT_TRUE(pads::frame_keys().empty());
}

// The main menu built by the game, then a pad plugged in.
class PadInMenus : public MenuScene {
protected:
    void SetUp() override
    {
        MenuScene::SetUp();
        pads::start("/nonexistent/gamecontrollerdb.txt");
    }
    void TearDown() override
    {
        pad.reset();
        pads::stop();
        MenuScene::TearDown();
    }
    // A frame of the game: the pads first, then the menu.
    void pad_frame()
    {
        pads::update();
        frame();
    }
    void tap(SDL_GameControllerButton b)
    {
        pad->button(b, true);
        pad_frame();
        pad->button(b, false);
        pad_frame();
    }
    std::optional<VirtualPad> pad;
};

TEST_F(PadInMenus, APadPluggedInMidMenuMovesAVisibleFocusAndSouthPresses)
{
    build();
    pad_frame();
    ASSERT_EQ(current().name, "Principal");
    EXPECT_EQ(current().focus(), nullptr);
    const plat::Surface& screen = menu_main::game->screen();
    const auto gold_left_of = [&](const std::string& name) {
        const plat::Rect r = current().get_sprite(name)->rect;
        const plat::Color c = screen.get_at(r.x - 3, r.centery());
        return c.r == 254 && c.g == 174 && c.b == 52;
    };

    pad.emplace();
    pad_frame();
    // The first press shows the focus where it starts: the top button.
    tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    ASSERT_NE(current().focus(), nullptr);
    EXPECT_EQ(current().focus()->name, "play");
    EXPECT_TRUE(gold_left_of("play")) << "the focus is not drawn";
    tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(current().focus()->name, "rules");
    EXPECT_FALSE(gold_left_of("play"));
    EXPECT_TRUE(gold_left_of("rules"));
    tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(current().focus()->name, "settings");
    tap(SDL_CONTROLLER_BUTTON_DPAD_UP);
    EXPECT_EQ(current().focus()->name, "rules");
    tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);

    tap(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(current().name, "Settings");
    // The new screen's focus starts again from its top, shown at the first press.
    tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    ASSERT_NE(current().focus(), nullptr);
    EXPECT_NE(current().focus()->name, "settings");
}

TEST_F(PadInMenus, SouthUnderAPlateOfTheTeamChoiceGivesThePadThatSide)
{
    build();
    open("Play");
    pad.emplace();
    pad_frame();
    tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    ASSERT_NE(current().focus(), nullptr);
    // Down to the second side's plate: right until the focus is there.
    for (int i = 0; i < 8 && current().focus()->name != "plateform2"; ++i)
        tap(i < 2 ? SDL_CONTROLLER_BUTTON_DPAD_DOWN : SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    ASSERT_EQ(current().focus()->name, "plateform2");
    const auto plate_pixels = [&] {
        std::vector<std::uint8_t> out;
        current().get_sprite("plateform2")->image().to_rgba(out);
        return out;
    };
    const auto without_pad = plate_pixels();
    tap(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(pads::side_of(pad->id()), 1);
    EXPECT_EQ(pads::pad_of(0), std::nullopt);
    // The plate shows a pad while one plays for its side.
    EXPECT_NE(plate_pixels(), without_pad);
    // A mouse click on a plate gives nobody a side.
    pads::free_all();
    click("plateform1");
    pad_frame();
    EXPECT_EQ(pads::pad_of(0), std::nullopt);
    EXPECT_EQ(plate_pixels(), without_pad);
}

// Two pads and no key: from the main menu to the team choice, each pad taking a side, the match
// started with South, each side's turn played and ended by its own pad, and Start back to the menu.
TEST_F(PadInMenus, TwoPadsPlayFromTheMainMenuThroughAMatchWithoutAKey)
{
    plat::ManualKeyState no_keys;
    plat::set_key_state_source(&no_keys);
    game.start_menu();
    std::array<std::optional<VirtualPad>, 2> pad_of;
    pad_of[0].emplace();
    pad_of[1].emplace();
    const auto step = [this](int n = 1) {
        for (int i = 0; i < n; ++i) {
            game.step();
            clock.advance(16);
        }
    };
    const auto tap = [&](int side, SDL_GameControllerButton b) {
        pad_of[static_cast<std::size_t>(side)]->button(b, true);
        step();
        pad_of[static_cast<std::size_t>(side)]->button(b, false);
        step();
    };
    const auto focus_on = [&](int side, const std::string& name) {
        vellum::Menu& menu = *game.menu->actual_menu();
        tap(side, SDL_CONTROLLER_BUTTON_DPAD_DOWN); // shows the focus where it is
        for (int i = 0; i < 12 && (!menu.focus() || menu.focus()->name != name); ++i) {
            const plat::Point from = menu.focus()->rect.center(), to = menu.get_sprite(name)->rect.center();
            // Up or down to the row first, then along it, as a player would.
            const bool across = std::abs(to.y - from.y) < 60;
            tap(side, across ? (to.x > from.x ? SDL_CONTROLLER_BUTTON_DPAD_RIGHT : SDL_CONTROLLER_BUTTON_DPAD_LEFT)
                             : (to.y > from.y ? SDL_CONTROLLER_BUTTON_DPAD_DOWN : SDL_CONTROLLER_BUTTON_DPAD_UP));
        }
        ASSERT_NE(menu.focus(), nullptr);
        ASSERT_EQ(menu.focus()->name, name);
    };
    step();

    focus_on(0, "play");
    tap(0, SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(game.menu->actual_menu()->name, "Play");
    focus_on(0, "plateform1");
    tap(0, SDL_CONTROLLER_BUTTON_A);
    focus_on(1, "plateform2");
    tap(1, SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(pads::pad_of(0), pad_of[0]->id());
    ASSERT_EQ(pads::pad_of(1), pad_of[1]->id());
    focus_on(0, "playbutton");
    tap(0, SDL_CONTROLLER_BUTTON_A);
    for (int i = 0; i < 600 && !game.partie; ++i)
        step();
    ASSERT_TRUE(game.partie) << "the match did not start";

    // Each turn: its side's pad starts it, the other pad's end-turn button does nothing, its own ends it.
    std::set<int> sides_played;
    for (int turn = 0; turn < 3; ++turn) {
        std::shared_ptr<Player> active;
        for (int i = 0; i < 900 && !active; ++i) {
            step();
            for (const auto& p : game.partie->players())
                if (!p->lock && p->input_lock && p->visible)
                    active = p;
        }
        ASSERT_NE(active, nullptr) << "turn " << turn << " did not begin";
        const int side = side_of_name(active->name);
        tap(1 - side, SDL_CONTROLLER_BUTTON_Y);
        EXPECT_TRUE(active->input_lock) << "the other side's pad started the turn";
        tap(side, SDL_CONTROLLER_BUTTON_Y);
        EXPECT_FALSE(active->input_lock) << "the side's own pad did not start its turn";
        tap(1 - side, SDL_CONTROLLER_BUTTON_BACK);
        step(5);
        EXPECT_FALSE(active->lock) << "the other side's pad ended the turn";
        tap(side, SDL_CONTROLLER_BUTTON_BACK);
        step(5);
        EXPECT_TRUE(active->lock) << "the side's own pad did not end its turn";
        sides_played.insert(side);
    }
    EXPECT_EQ(sides_played, (std::set<int>{0, 1}));

    tap(1, SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(game.partie, nullptr) << "Start did not leave the match";
    ASSERT_NE(game.menu, nullptr);
    EXPECT_EQ(game.menu->actual_menu()->name, "Principal");
    game.partie.reset();
    game.menu.reset();
    plat::set_key_state_source(nullptr);
}

// A match between two people, stepped frame by frame as the game does (the pads, then the match),
// on a clock and a keyboard of the test's.
class PadMatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        plat::flush_events();
        saved_resolution = ScreenSize::resolution;
        ScreenSize::resolution = vellum::Vector2(1920, 1080);
        Camera::create(PATH);
        clock.set(5000);
        plat::set_tick_source(&clock);
        plat::set_key_state_source(&keys);
        pads::start("/nonexistent/gamecontrollerdb.txt");
        game.start_partie("perso_1", "perso_2", 4242);
        game.serialized = 1;
    }
    void TearDown() override
    {
        pad.reset();
        pads::stop();
        game.partie.reset();
        ScreenSize::resolution = saved_resolution;
        plat::flush_events();
        plat::set_tick_source(nullptr);
        plat::set_key_state_source(nullptr);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            pads::update();
            ASSERT_NO_THROW(game.partie->Update(game)) << "the match ended";
            clock.advance(16);
        }
    }
    // The one character whose turn it is, if a turn is being played.
    std::shared_ptr<Player> active() const
    {
        std::shared_ptr<Player> free;
        for (const auto& p : game.partie->players())
            if (!p->lock) {
                if (free)
                    return nullptr;
                free = p;
            }
        return free;
    }
    // Steps until a character has the turn and the pad's first press has freed its controls.
    std::shared_ptr<Player> turn_begins()
    {
        // A turn begins with its controls locked until the first press; its first frames set it up.
        frames(5);
        for (int i = 0; i < 600 && !(active() && active()->input_lock); ++i)
            frames(1);
        auto player = active();
        EXPECT_NE(player, nullptr) << "no turn began";
        pad->button(SDL_CONTROLLER_BUTTON_Y, true); // a button that does nothing but start the turn
        frames(2);
        pad->button(SDL_CONTROLLER_BUTTON_Y, false);
        frames(2);
        EXPECT_FALSE(player && player->input_lock);
        return player;
    }
    // The match recorded so far verifies headless to the state it is in.
    void replay_verifies()
    {
        const Verified v = verify_replay(game.partie->record);
        EXPECT_EQ(v.frames, game.partie->record.frames.size());
        EXPECT_GT(v.hashes_checked, 0u);
        EXPECT_EQ(v.final_hash, game.partie->state_hash());
    }

    Game game;
    plat::ManualTicks clock{0};
    plat::ManualKeyState keys;
    vellum::Vector2 saved_resolution;
    std::optional<VirtualPad> pad{std::in_place};
};

TEST_F(PadMatch, APadWalksAimsChargesAndFiresAndTheReplayPlaysItBack)
{
    const auto player = turn_begins();
    ASSERT_NE(player, nullptr);

    const int x0 = player->rect.x;
    pad->axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
    frames(40);
    pad->axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    frames(5);
    EXPECT_LT(player->rect.x, x0 - 10) << "the stick did not walk";
    EXPECT_FALSE(player->right_direction);

    // The weapon wheel: West held, the stick up chooses the launcher.
    pad->button(SDL_CONTROLLER_BUTTON_X, true);
    pad->axis(SDL_CONTROLLER_AXIS_LEFTY, -30000);
    frames(30);
    pad->axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    pad->button(SDL_CONTROLLER_BUTTON_X, false);
    frames(5);
    inventory& weapons = *player->weapon_manager;
    ASSERT_NE(dynamic_cast<Launcher*>(weapons.current_weapon.get()), nullptr) << "the wheel did not take the launcher";

    const double angle0 = weapons.angle;
    pad->button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    frames(20);
    pad->button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    frames(2);
    EXPECT_NE(weapons.angle, angle0) << "the d-pad did not aim";

    const int grenades = weapons.current_weapon->magazine;
    pad->button(SDL_CONTROLLER_BUTTON_B, true);
    frames(20);
    EXPECT_GT(weapons.current_weapon->charge(), 0.1) << "holding East did not charge";
    pad->button(SDL_CONTROLLER_BUTTON_B, false);
    frames(90);
    EXPECT_LT(weapons.current_weapon->magazine, grenades) << "letting East go did not fire";

    replay_verifies();
    const Replay& record = game.partie->record;
    bool pressed = false;
    for (const FrameInput& f : record.frames)
        for (const KeyInput& k : f.sides[0].keys)
            pressed |= k.down && k.role == main_key_role(Control::interact);
    EXPECT_TRUE(pressed) << "the pad's press of fire is not in the replay";
}

TEST_F(PadMatch, APadUnpluggedMidTurnLeavesTheKeyboardInChargeOfTheSameTurn)
{
    const auto player = turn_begins();
    ASSERT_NE(player, nullptr);
    pad->axis(SDL_CONTROLLER_AXIS_LEFTX, 30000);
    pad->button(SDL_CONTROLLER_BUTTON_BACK, true);
    frames(20);
    pad.reset();
    frames(30);
    const int stopped = player->rect.x;
    frames(20);
    EXPECT_EQ(player->rect.x, stopped) << "the unplugged pad still walks";
    EXPECT_EQ(active(), player) << "unplugging the pad ended the turn";

    keys.press(SDL_SCANCODE_D);
    frames(30);
    keys.release_all();
    frames(5);
    EXPECT_GT(player->rect.x, stopped + 10) << "the keyboard is not in charge";
    EXPECT_EQ(active(), player);
    replay_verifies();
}

} // namespace

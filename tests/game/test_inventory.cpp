// The inventory: the weapon in hand at creation, the wheel and its switching rules, the aim, and the
// fire key turned into CHARGING events.
#include "weapons/manager.hpp"

#include "render/ScreenSize.hpp"

#include "audio_fixtures.hpp"
#include "weapon_fixture.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <numbers>
#include <optional>

namespace {

using namespace weapon_fixture;

// The match as the camera shows it at zoom 1 on a screen of the scene's size, so a world point
// reaches the HUD at 720/1536 of its coordinates.
class Inventory : public MatchFixture {
protected:
    void SetUp() override
    {
        MatchFixture::SetUp();
        saved_resolution = ScreenSize::resolution;
        ScreenSize::resolution = vellum::Vector2(1536, 864);
        Camera::_off_screen = plat::Surface(1536, 864, true);
        Camera::x = 0;
        Camera::y = 0;
        Camera::zoom = 1;
        Camera::zoom_offset = {1, 1};
    }
    void TearDown() override
    {
        ScreenSize::resolution = saved_resolution;
        MatchFixture::TearDown();
    }

    // Where the HUD shows a pixel of the alpha channel: 255 opaque, 0 untouched.
    std::vector<plat::Point> hud_pixels(std::uint8_t low, std::uint8_t high) const
    {
        std::vector<plat::Point> out;
        const plat::Surface& hud = Camera::_screen_UI;
        for (int y = 0; y < hud.height(); ++y)
            for (int x = 0; x < hud.width(); ++x) {
                const auto a = hud.get_at(x, y).a;
                if (a >= low && a <= high)
                    out.push_back({x, y});
            }
        return out;
    }
    bool wheel_drawn() const { return !hud_pixels(1, 255).empty(); }

    // A holder whose gauge stays off the HUD, so that whatever is drawn there is the wheel.
    std::shared_ptr<Player> wheel_holder(const std::string& team, Slot slot)
    {
        auto p = holder(team, slot);
        p->weapon_manager->visible = false;
        for (auto& weapon : p->weapon_manager->weapon_list)
            weapon->visible = false; // the gauge follows the inventory a frame late
        return p;
    }

    vellum::Vector2 saved_resolution;
};

TEST_F(Inventory, HoldsOneOfEachWeaponInOrderAndARandomOneInHand)
{
    std::array<int, 3> seen{};
    for (int i = 0; i < 30; ++i) {
        inventory hands("perso_1");
        ASSERT_EQ(hands.weapon_list.size(), 3u);
        EXPECT_NE(dynamic_cast<Auto*>(hands.weapon_list[0].get()), nullptr);
        EXPECT_NE(dynamic_cast<Launcher*>(hands.weapon_list[1].get()), nullptr);
        EXPECT_NE(dynamic_cast<Chainsaw*>(hands.weapon_list[2].get()), nullptr);
        EXPECT_EQ(hands.current_weapon, hands.weapon_list[static_cast<std::size_t>(hands.index)]);
        ++seen[static_cast<std::size_t>(hands.index)];
    }
    for (int count : seen)
        EXPECT_GT(count, 0);
}

// From rest the axes need one frame to move, so the choice falls on the second frame.
TEST_F(Inventory, WheelDirectionsPickTheWeaponDrawnThere)
{
    const struct {
        const char* name;
        std::vector<SDL_Scancode> direction;
        Slot start;
        Slot picked;
    } cases[] = {
        {"left", {SDL_SCANCODE_Q}, launcher, rifle},
        {"up", {SDL_SCANCODE_Z}, rifle, launcher},
        {"right", {SDL_SCANCODE_D}, launcher, chainsaw},
        {"up_left", {SDL_SCANCODE_Z, SDL_SCANCODE_Q}, chainsaw, launcher},
        {"up_right", {SDL_SCANCODE_Z, SDL_SCANCODE_D}, rifle, launcher},
        {"down", {SDL_SCANCODE_S}, rifle, rifle},
    };
    for (const auto& c : cases) {
        auto p = wheel_holder("perso_2", c.start);
        auto& hands = *p->weapon_manager;
        keys.press(SDL_SCANCODE_I);
        for (auto key : c.direction)
            keys.press(key);
        frame(*p);
        EXPECT_EQ(hands.index, c.start) << c.name;
        frame(*p);
        EXPECT_EQ(hands.index, c.picked) << c.name;
        EXPECT_EQ(hands.current_weapon, hands.weapon_list[c.picked]) << c.name;
        EXPECT_TRUE(wheel_drawn()) << c.name;
        keys.release_all();
        Camera::_screen_UI.fill({0, 0, 0, 0});
    }
}

TEST_F(Inventory, ChoicesComeAtMostEvery200ms)
{
    auto p = holder("perso_1", launcher);
    auto& hands = *p->weapon_manager;
    keys.press(SDL_SCANCODE_I);
    keys.press(SDL_SCANCODE_Q);
    frame(*p);
    frame(*p); // the rifle
    keys.release(SDL_SCANCODE_Q);
    keys.press(SDL_SCANCODE_D);
    int frames = 0;
    while (hands.index == rifle && frames < 30) {
        frame(*p);
        ++frames;
    }
    EXPECT_EQ(hands.index, chainsaw);
    EXPECT_EQ(frames, 13); // 16 ms frames: the first past 200 ms is the 13th
}

// The wheel shows only while the weapon in hand may be put away; otherwise the key gets the error
// sound and nothing changes.
TEST_F(Inventory, SwitchingRulesDecideBetweenTheWheelAndTheErrorSound)
{
    const struct {
        const char* name;
        Slot slot;
        int magazine; // -1: as reloaded
        bool weapon_locked;
        bool holder_locked;
        bool allowed;
        bool error_sound;
    } cases[] = {
        {"rifle_before_its_first_shot", rifle, -1, false, false, true, false},
        {"rifle_after_one_shot", rifle, 15, false, false, false, true},
        {"chainsaw_with_8_cuts_left", chainsaw, 8, false, false, true, false},
        {"chainsaw_with_7_cuts_left", chainsaw, 7, false, false, false, true},
        {"launcher_at_rest", launcher, -1, false, false, true, false},
        {"launcher_charging", launcher, -1, true, false, false, true},
        {"not_its_turn", launcher, -1, false, true, false, false},
    };
    const auto real_root = PATH;
    for (const auto& c : cases) {
        auto p = wheel_holder("perso_3", c.slot);
        auto& hands = *p->weapon_manager;
        if (c.magazine >= 0)
            hands.current_weapon->magazine = c.magazine;
        hands.current_weapon->lock = c.weapon_locked;
        p->lock = c.holder_locked;
        EXPECT_EQ(hands.can_switch(*p), c.allowed) << c.name;

        // A fresh root without sounds: the mixer names the sound it was asked for when it fails to
        // load it, once per path.
        const std::filesystem::path without_sounds = audio_fixtures::make_temp_dir("gull-inventory");
        PATH = without_sounds;
        audio_fixtures::LogCapture log;
        keys.press(SDL_SCANCODE_I);
        keys.press(c.slot == launcher ? SDL_SCANCODE_Q : SDL_SCANCODE_Z);
        frame(*p);
        frame(*p);
        PATH = real_root;
        std::filesystem::remove_all(without_sounds);

        const Slot picked = c.slot == launcher ? rifle : launcher;
        EXPECT_EQ(hands.index, c.allowed ? picked : c.slot) << c.name;
        EXPECT_EQ(wheel_drawn(), c.allowed) << c.name;
        const auto lines = log.lines();
        const bool error_sound = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("assets/sound/error.wav") != std::string::npos;
        });
        EXPECT_EQ(error_sound, c.error_sound) << c.name;

        keys.release_all();
        Camera::_screen_UI.fill({0, 0, 0, 0});
    }
}

// The icon of the weapon in hand is opaque; the other two are dimmed. They sit up-left, above and
// up-right of the character.
TEST_F(Inventory, WheelShowsTheWeaponInHandOpaqueAndTheOthersDimmed)
{
    const plat::Point offsets[] = {{-20, -20}, {0, -35}, {20, -20}};
    for (Slot slot : {rifle, launcher, chainsaw}) {
        auto p = wheel_holder("perso_1", slot);
        auto& hands = *p->weapon_manager;
        keys.press(SDL_SCANCODE_I);
        frame(*p); // the axes at rest: nothing is chosen
        ASSERT_EQ(hands.index, slot);

        const plat::Surface& icon = hands.weapon_list[slot]->icon;
        const double cx = p->rect.centerx() * 720.0 / 1536 + offsets[slot].x;
        const double cy = p->rect.centery() * 480.0 / 864 + offsets[slot].y;
        const double margin = 2; // the screen mapping truncates twice
        const auto opaque = hud_pixels(255, 255);
        ASSERT_FALSE(opaque.empty()) << slot;
        for (const auto& px : opaque) {
            EXPECT_LE(std::abs(px.x - cx), icon.width() / 2.0 + margin) << slot;
            EXPECT_LE(std::abs(px.y - cy), icon.height() / 2.0 + margin) << slot;
        }
        EXPECT_FALSE(hud_pixels(89, 89).empty()) << slot;

        keys.release_all();
        Camera::_screen_UI.fill({0, 0, 0, 0});
    }
}

TEST_F(Inventory, AimFollowsTheHoldersVerticalAxisUpToAQuarterTurnAndCarriesOver)
{
    const struct {
        bool up;
        double limit;
    } cases[] = {{true, std::numbers::pi / 2}, {false, -std::numbers::pi / 2}};
    for (const auto& c : cases) {
        auto p = holder("perso_1", launcher);
        auto& hands = *p->weapon_manager;
        for (int i = 1; i <= 40; ++i) {
            p->y_axis.update(c.up, !c.up); // the character's own axes, as its update moves them
            frame(*p);
            if (i == 30) {
                EXPECT_LT(std::abs(hands.angle), std::numbers::pi / 2);
            }
        }
        EXPECT_EQ(hands.angle, c.limit);
        frame(*p);
        EXPECT_EQ(hands.angle, c.limit);
        hands.reload(); // the next turn
        p->y_axis = Axis{};
        frame(*p);
        EXPECT_EQ(hands.angle, c.limit);
    }
}

TEST_F(Inventory, FireKeyPullsTheWeaponInHandOnlyWhenNothingHoldsItBack)
{
    const struct {
        const char* name;
        bool input_lock;
        bool holder_locked;
        bool weapon_locked;
        bool pulls;
    } cases[] = {
        {"free", false, false, false, true},
        {"before_the_first_key_press", true, false, false, false},
        {"not_its_turn", false, true, false, false},
        {"launcher_charging", false, false, true, false},
    };
    for (const auto& c : cases) {
        auto p = holder("perso_1", launcher);
        auto& hands = *p->weapon_manager;
        p->input_lock = c.input_lock;
        p->lock = c.holder_locked;
        hands.current_weapon->lock = c.weapon_locked;
        keys.press(SDL_SCANCODE_E);
        hand_keys(*p);
        hands.update(*p, game);
        const auto pulls = of_type(plat::drain_events(), CHARGING);
        ASSERT_EQ(pulls.size(), c.pulls ? 1u : 0u) << c.name;
        if (c.pulls) {
            EXPECT_EQ(pulls[0].payload<ChargingEvent>()->weapon, hands.current_weapon);
            EXPECT_EQ(pulls[0].payload<ChargingEvent>()->value, 0.1);
        }
        keys.release_all();
    }
}

} // namespace

/*
 * Draws the turn HUD on the shared UI surface and looks for freshly made digit and heart sprites
 * at exact positions. Each draw clears the surface first, so glyphs of an earlier case cannot
 * satisfy or spoil a later one.
 */
#include "game_effect/UI.hpp"

#include "game/Camera.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Whether the HUD holds exactly this sprite's picture at (x, y).
bool shows(plat::Sprite&& expected, int x, int y)
{
    // Transparent pixels are compared too, so a neighbour overlapping the sprite's box makes the
    // answer false.
    const plat::Surface& want = expected.image();
    for (int j = 0; j < want.height(); ++j)
        for (int i = 0; i < want.width(); ++i)
            if (Camera::_screen_UI.get_at(x + i, y + j) != want.get_at(i, j))
                return false;
    return true;
}

class Hud : public ::testing::Test {
protected:
    void SetUp() override { Camera::_screen_UI = plat::Surface(720, 480, true); }
    void draw(int life, double damage, long long ms)
    {
        Camera::_screen_UI.fill({0, 0, 0, 0});
        draw_turn_hud(life, damage, ms);
    }
};

TEST_F(Hud, DamageDigitsAndTheSignSitInTheirColumns)
{
    // Damage is a fraction shown in percent with the rest cut off: 0.355 gives 35. Columns are 22
    // apart from x = 12, and the sign takes the one after the last digit.
    struct Case {
        double damage;
        std::vector<std::pair<std::string, int>> glyphs; // text and x, all at y 34
    };
    const Case table[] = {
        {0, {{"0", 12}, {"%", 34}}},
        {0.07, {{"7", 12}, {"%", 34}}},
        {0.355, {{"3", 12}, {"5", 34}, {"%", 56}}},
        {1.2, {{"1", 12}, {"2", 34}, {"0", 56}, {"%", 78}}},
        {12.34, {{"1", 12}, {"2", 34}, {"3", 56}, {"4", 78}, {"%", 100}}}, // every digit of 1234 %
    };
    for (const auto& c : table) {
        draw(1, c.damage, 5000);
        for (const auto& [text, x] : c.glyphs)
            EXPECT_TRUE(shows(digit(text, 2), x, 34)) << c.damage << ": " << text << " at " << x;
    }
}

TEST_F(Hud, SecondsLeftRoundUpAndHeartsFollowTheSpareLife)
{
    // The number is the whole seconds plus one, so 15000 ms shows 16 and 14999 ms shows 15. Two
    // digits sit 11 either side of x = 360.
    const std::pair<long long, std::string> table[] = {{15000, "16"}, {14999, "15"}, {999, "1"}};
    for (const auto& [ms, text] : table) {
        draw(1, 0, ms);
        if (text.size() == 2) {
            EXPECT_TRUE(shows(digit(text.substr(0, 1), 2), 349, 12)) << ms;
            EXPECT_TRUE(shows(digit(text.substr(1, 1), 2), 371, 12)) << ms;
        } else {
            EXPECT_TRUE(shows(digit(text, 2), 360, 12)) << ms;
        }
    }
    draw(1, 0, 1000);
    EXPECT_TRUE(shows(heart(1, 2), 12, 12));
    EXPECT_FALSE(shows(heart(0, 2), 12, 12));
    draw(0, 0, 1000);
    EXPECT_TRUE(shows(heart(0, 2), 12, 12));
}

} // namespace

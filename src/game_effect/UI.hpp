#pragma once
// The turn's heads-up display: the active character's spare-life heart, its damage percentage and
// the seconds left, drawn from the digits and hearts sheets on the camera's HUD surface.
#include "platform/Sprite.hpp"

#include <string>

class sprite_sheet;

// The hearts sheet, loaded once: frame 0 the full heart (a life left), frame 1 the empty one.
sprite_sheet& HEARTS();

// Loads the HUD's sheets, the hearts and the digits (which the damage digits share). The program
// calls it at start-up, so a missing sheet stops it there, naming the file, not at the first turn.
void load_hud_sheets();

// One digit (0 to 9) or "%" of the digits sheet, scaled by `size`.
class digit final : public plat::Sprite {
public:
    explicit digit(const std::string& nb, double size = 1);
};

// The full heart for a life count of 1, the empty one for 0, scaled by `size`.
class heart final : public plat::Sprite {
public:
    explicit heart(int life, double size = 1);
};

// Draws the turn HUD on Camera::_screen_UI. Percentages of four digits and more show every digit,
// each 22 pixels right of the one before.
void draw_turn_hud(int life, double life_multiplicator, long long time_left_ms);

// One line of text across the HUD, under the turn's figures: what the network says (the other
// player lost or gone).
void draw_notice(const std::string& text);

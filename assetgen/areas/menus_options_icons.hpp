#pragma once
// Small pictures for the settings signs, the action labels, the rules titles and the credits, and
// the keyboard keys of the key-binding menu.
#include "assetgen/Manifest.hpp"
#include "assetgen/areas/menus_options_kit.hpp"

namespace assetgen::menus_options {

// A small picture by name: "note", "bomb", "speaker" for the settings signs; "move", "aim", "jump",
// "chest", "shoot", "pause", "hourglass" for the actions; "team", "cutlasses", "tentacle", "heart",
// "trophy", "bang" for the rules. Each is outlined and at most 24 x 24.
Surface icon(const std::string& name);
// An owl hanging upside down from a palm frond, 26 x 30: the frond runs along the top rows.
Surface owl();
// A ship's helm of rim radius r, its handles reaching r + 3 from the hub, outlined.
Surface helm(int r);

// A gamepad seen from above, 40 x 24: d-pad, stick, Back and Start, four coloured face buttons.
Surface gamepad();
// The pad's layout on a signboard, 380 x 52: the pad, and what each of its controls does.
Surface pad_layout(const Context& c);

// Number of bindable keys; the key sheet holds one more picture, the empty slot.
inline constexpr int key_count = 52;
// The bindable keys' pictures in the key table's order, 28 x 28 each.
std::vector<Surface> key_pictures();
// An empty key slot: a dark socket waiting for a key.
Surface empty_key();

} // namespace assetgen::menus_options

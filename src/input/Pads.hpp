#pragma once
// Gamepads, through SDL's game-controller API: plugged in and out at any time, each read as the
// match's controls. A pad belongs to no side until a player claims one for it on the team choice;
// until then it plays for whichever side has the turn, as the shared keyboard does. One pad per side.
//
//   stick or d-pad   walk (left, right) and aim (up, down), past a dead zone
//   South            jump              East           fire, held to charge
//   West, shoulders  weapon wheel      Start          pause (leave the match)
//   Back             end the turn       any other      another key (it starts a turn, as any key does)
//
// Each frame `update` takes the pads' plug events, reads every pad and turns what changed into key
// presses and releases of the controls' main keys, so a match records and replays pad play exactly
// as key play. The menus read the pads' own button events (the d-pad moves a focus, South presses).
#include "mobs/FrameInput.hpp"

#include <SDL2/SDL_gamecontroller.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace pads {

// A change of one pad's controls in this frame, for `side` (-1: the pad belongs to no side).
struct PadKey {
    int side = -1;
    KeyInput key;
};

// Opens SDL's game-controller subsystem with SDL's own mappings, plus the player's file of extra
// ones (SDL's gamecontrollerdb.txt format) when it exists. A file that cannot be read is named in
// the log and the game plays on with SDL's mappings.
void start(const std::filesystem::path& extra_mappings);
// Closes every pad; the next start begins afresh.
void stop();

// One frame: pads plugged in or out since the last, then each pad's controls. Returns false
// without doing anything before start.
bool update();

// The controls held now on the pads that play for `side`: its own, and those of no side.
Controls held(int side);
// Whether any pad holds `c` now.
bool held_by_any(Control c);
// What changed on the pads in the last update, in the order of the pads.
const std::vector<PadKey>& frame_keys();

// The pads plugged in now, by SDL's instance number, in the order they came.
std::vector<SDL_JoystickID> plugged();
// The side a pad plays for, or nothing.
std::optional<int> side_of(SDL_JoystickID pad);
// The pad plays for `side` from now on; a pad that did is freed. Returns false for no such pad.
bool claim(SDL_JoystickID pad, int side);
// The pad that plays for `side`, if any.
std::optional<SDL_JoystickID> pad_of(int side);
// Every pad belongs to no side again.
void free_all();

} // namespace pads

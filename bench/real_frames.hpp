#pragma once
// The frames a player sees: the real program on the X display, played through a fixed script, with
// the time between its buffer swaps (which includes the renderer's work) reported per scene.
#include <string>

// Plays ROOT/gullstrike under the current DISPLAY; prints one line per scene and per scene switch.
void real_frames(const std::string& root);

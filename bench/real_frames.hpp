#pragma once
// The frames a player sees: the real program on the X display, played through a fixed script, with
// the time between its buffer swaps (which includes the renderer's work) reported per scene.
#include <filesystem>
#include <string>

// Plays ROOT/gullstrike under the current DISPLAY, full screen or in a window; prints one line per
// scene and per scene switch.
void real_frames(const std::string& root, bool windowed = false);

// One line for the frames a game's frame log (GULL_FRAME_LOG) holds from the first to the last frame
// of `scene`, as the script's phases are reported.
void report_scene_frames(const std::filesystem::path& log, const std::string& scene, const std::string& label);

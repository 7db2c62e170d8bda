#pragma once
// Everything from outside that one match frame depends on: its instant, its frame factor, and for
// each side the bindings held and the key presses and releases it made. A match frame is a function
// of these and the match's state; a replay is a list of them.
#include "mobs/Controls.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A key press or release: role as key_role gives it, placed before the match's own event number
// `at` of its frame (counted from 0; the frame's count when it came last).
struct KeyInput {
    std::uint32_t at = 0;
    bool down = false;
    std::uint8_t role = 0;
    friend bool operator==(const KeyInput&, const KeyInput&) = default;
};

// One side's part of a frame.
struct SideInput {
    Controls controls;
    std::vector<KeyInput> keys;
    friend bool operator==(const SideInput&, const SideInput&) = default;
};

struct FrameInput {
    std::uint32_t tick = 0; // the match's instant, in ms
    double serialized = 0;  // the frame factor the frame runs with
    std::array<SideInput, 2> sides;

    // Whether either side holds the control.
    bool either_holds(Control c) const { return sides[0].controls.is_held(c) || sides[1].controls.is_held(c); }
    friend bool operator==(const FrameInput&, const FrameInput&) = default;
};

// The longest frame the match steps at once, and the longest its clock moves between two frames: a
// frame after a long stall (a stopped process, a machine that slept) plays as this long, so no frame
// does unbounded work. Live play never exceeds them and a replay that does is refused.
inline constexpr std::uint32_t longest_frame_ms = 100;
inline constexpr std::uint32_t longest_tick_step_ms = 1000;
inline constexpr double longest_frame_factor = longest_frame_ms / 16.7;

// The side a character plays for: its name starts with j1 or j2.
inline int side_of_name(const std::string& name) { return name.rfind("j2", 0) == 0 ? 1 : 0; }

#pragma once
// Where a side's input comes from, one frame at a time: the keyboard, a recording, a computer crew.
// The match asks each side's source once per frame and steps from what they give; it never knows
// which kind it asked. The match owns its sources.
#include "input/Pads.hpp"
#include "mobs/FrameInput.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

class Partie;
struct Replay;

struct FrameTime {
    std::uint32_t tick = 0;
    double serialized = 0;
};

// What a source may look at when it fills its side's part of the next frame.
struct FrameContext {
    const Partie& match;
    int side = 0;
    std::uint64_t frame = 0; // the number of the frame to be stepped, from 0
    // The key presses and releases that reached the program since the last frame, in their places
    // among the match's own events.
    std::span<const KeyInput> keys;
    // What changed on the pads since the last frame, placed before the frame's first event.
    std::span<const pads::PadKey> pad_keys = {};
};

class InputSource {
public:
    virtual ~InputSource() = default;
    // This side's controls and key events for the next frame.
    virtual void fill(const FrameContext& frame, SideInput& out) = 0;
    // The next frame's instant and factor where this source decides them (a recording); nothing where
    // the program's clock does.
    virtual std::optional<FrameTime> time(std::uint64_t) { return std::nullopt; }
    // Whether a person at this program's keyboard plays through it.
    virtual bool at_keyboard() const { return false; }
};

// A person at this program: the bindings held now on the keyboard and on the side's pads, and what
// was pressed since the last frame.
class KeyboardInput final : public InputSource {
public:
    void fill(const FrameContext& frame, SideInput& out) override;
    bool at_keyboard() const override { return true; }
};

// One side of a recording, frame after frame. Past its last frame it throws ReplayError, or
// EndPartie where the recording ended without a result (a match left by closing the program).
class ReplayInput final : public InputSource {
public:
    ReplayInput(std::shared_ptr<const Replay> replay, int side);
    void fill(const FrameContext& frame, SideInput& out) override;
    std::optional<FrameTime> time(std::uint64_t frame) override;

private:
    std::shared_ptr<const Replay> replay_;
    int side_;
};

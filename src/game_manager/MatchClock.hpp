#pragma once
// The match's time. A match frame reads the clock once, when it begins, and everything the frame
// does sees that one instant: the frame is then a function of its inputs, and a replay gives the
// same instant back. Outside a match frame the tick source answers directly.
#include <cstdint>

namespace match_clock {

// The current frame's instant, or the tick source's time outside a frame.
std::uint32_t now();

// Holds the match's instant for as long as it lives (one frame).
class Frame {
public:
    explicit Frame(std::uint32_t at);
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

private:
    bool outer_held_;
    std::uint32_t outer_at_;
};

} // namespace match_clock

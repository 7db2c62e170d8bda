#include "game_manager/MatchClock.hpp"

#include "platform/Sources.hpp"

namespace match_clock {

namespace {
// Read and written only by the main thread, which steps the match.
bool held = false;
std::uint32_t held_at = 0;
} // namespace

std::uint32_t now() { return held ? held_at : plat::ticks().now_ms(); }

Frame::Frame(std::uint32_t at) : outer_held_(held), outer_at_(held_at)
{
    held = true;
    held_at = at;
}

Frame::~Frame()
{
    held = outer_held_;
    held_at = outer_at_;
}

} // namespace match_clock

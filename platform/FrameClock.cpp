/*
 * Sleeps out the rest of each frame and returns the time since the previous tick.
 */
#include "platform/FrameClock.hpp"

#include "platform/Sources.hpp"

namespace plat {

FrameClock::FrameClock() : last_(ticks().now_ms()) {}

std::uint32_t FrameClock::tick(int fps)
{
    auto& t = ticks();
    if (fps > 0) {
        // At 60 fps a frame is 16 ms; with 10 spent, the wait is 6.
        const std::uint32_t frame = static_cast<std::uint32_t>(1000 / fps);
        const std::uint32_t spent = t.now_ms() - last_;
        if (spent < frame)
            t.wait_ms(frame - spent);
    }
    const std::uint32_t now = t.now_ms();
    const std::uint32_t elapsed = now - last_;
    last_ = now;
    return elapsed;
}

} // namespace plat

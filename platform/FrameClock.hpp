#pragma once
// Caps a loop's frame rate and measures each frame, on the installed tick source.
#include <cstdint>

namespace plat {

class FrameClock {
public:
    FrameClock();
    // Waits until 1/fps seconds have passed since the previous tick (whole milliseconds, as the
    // loop has always counted them) and returns the milliseconds since that tick.
    std::uint32_t tick(int fps);

private:
    std::uint32_t last_;
};

} // namespace plat

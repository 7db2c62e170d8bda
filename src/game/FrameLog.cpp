/*
 * Writes one line of timings per shown frame to a file named by the environment. The loop marks
 * the end of its step and of its drawing, and frame() turns the marks into durations and clears
 * them. With no file open, each call returns without reading a clock.
 */
#include "game/FrameLog.hpp"

#include "platform/Log.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

long long micros(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    // Whole microseconds: 2 s and 500000 ns make 2000500.
    return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

} // namespace

FrameLog::FrameLog()
{
    const char* path = std::getenv("GULL_FRAME_LOG");
    if (!path || !*path)
        return;
    file_ = std::fopen(path, "w");
    if (!file_)
        plat::log_error(std::string("Cannot write the frame log ") + path + ": " + std::strerror(errno));
}

FrameLog::~FrameLog()
{
    if (file_)
        std::fclose(file_);
}

void FrameLog::step_done()
{
    if (file_)
        step_at_ = micros(CLOCK_MONOTONIC);
}

void FrameLog::draw_done()
{
    if (file_)
        draw_at_ = micros(CLOCK_MONOTONIC);
}

void FrameLog::frame(const std::string& scene)
{
    if (!file_)
        return;
    const long long now = micros(CLOCK_MONOTONIC);
    // A missing mark gives 0: the first frame has no earlier swap to measure from.
    const long long step = last_swap_ && step_at_ ? step_at_ - last_swap_ : 0;
    const long long draw = step_at_ && draw_at_ ? draw_at_ - step_at_ : 0;
    std::fprintf(file_, "%lld %lld %s %lld %lld %lld\n", now, micros(CLOCK_PROCESS_CPUTIME_ID), scene.c_str(), step,
                 draw, micros(CLOCK_THREAD_CPUTIME_ID));
    last_swap_ = now;
    // Cleared so that a frame shown without new marks, as Game::hold_frame does, logs zeros and
    // not the times of an earlier one.
    step_at_ = draw_at_ = 0;
    // A reader may follow the file while the game runs; a second's worth at a time keeps it cheap.
    if (++frames_ % 60 == 0)
        std::fflush(file_);
}

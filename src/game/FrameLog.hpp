#pragma once
// A measuring aid for the bench: when GULL_FRAME_LOG names a file, each presented frame adds one line
// "SWAP_US CPU_US SCENE STEP_US DRAW_US MAIN_CPU_US" (the steady clock after the buffer swap, the
// process's CPU time including the renderer's threads, the scene shown, how long the frame's step and its
// drawing took, and the main thread's own CPU time). Without the variable nothing is opened or written.
// It reads the real clocks on purpose: it measures the program and feeds nothing back into it.
#include <cstdio>
#include <string>

class FrameLog {
public:
    FrameLog();
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    bool enabled() const { return file_ != nullptr; }
    // The frame's work so far is its step; then its drawing, up to the frame's submission.
    void step_done();
    void draw_done();
    void frame(const std::string& scene);

private:
    std::FILE* file_ = nullptr;
    unsigned frames_ = 0;
    long long last_swap_ = 0;
    long long step_at_ = 0;
    long long draw_at_ = 0;
};

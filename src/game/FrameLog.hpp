#pragma once
// A measuring aid for the bench: when GULL_FRAME_LOG names a file, each presented frame adds one line
// "SWAP_US CPU_US SCENE" (the steady clock after the buffer swap, the process's CPU time including the
// renderer's threads, and the scene shown). Without the variable nothing is opened or written.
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
    void frame(const std::string& scene);

private:
    std::FILE* file_ = nullptr;
    unsigned frames_ = 0;
};

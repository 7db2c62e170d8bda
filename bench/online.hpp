#pragma once
// Online play measured: matches of two computer crews between two real programs, each on an X
// server of its own, through the fault relay.
#include <string>

// Plays `matches` matches between two copies of ROOT/gullstrike over loopback through a relay of
// 50 ± 10 ms one way and 2 % loss; prints per match the winner and final hash on both sides, desyncs,
// the passive side's longest wait, the bytes per minute each way and the frames of both programs.
void online_bench(const std::string& root, int matches);

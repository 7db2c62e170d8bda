#pragma once
// The computer crew's strength and cost, measured on headless matches at simulated time.
void crews_bench(int matches);

#include "game_manager/Replay.hpp"

#include <cstdint>

// A seeded match of the computer crew (side 1) against the random baseline, or against another
// crew, played headless to its end at simulated time; its recording, result included.
Replay record_crew_match(std::uint64_t seed, bool against_baseline);

#pragma once
// The computer crew's strength and cost, measured on headless matches at simulated time.
#include <string>

// Each level of computer crew against the one below it, and Hard against the random baseline, over
// `matches` seeded headless matches a series; then each level's first shot in fixed scenes. With
// `only_a` and `only_b` ("Hard", "Normal"), that one series alone.
void crews_bench(int matches, const std::string& only_a = "", const std::string& only_b = "");

#include "game_manager/Replay.hpp"

#include <cstdint>

// A seeded match of the computer crew (side 1) against the random baseline, or against another
// crew, played headless to its end at simulated time; its recording, result included.
Replay record_crew_match(std::uint64_t seed, bool against_baseline);

#pragma once
// The computer crew's strength and cost, measured on headless matches at simulated time.
void crews_bench(int matches);

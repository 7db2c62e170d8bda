#pragma once
#include <string>

// Times the real program's headless check of recorded crew matches (`gullstrike --verify`), and
// keeps the first recording at `write_to` when given.
void verify_bench(const std::string& root, const char* write_to);

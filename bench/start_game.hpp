#pragma once
// The real program started from the bench: silent, on the bench's own X display, its output dropped.
#include <sys/types.h>

#include <string>

// Starts ROOT/gullstrike with the variable `name` set to `value` (none when name is empty) and
// returns its process id.
pid_t start_game(const std::string& root, const std::string& name = {}, const std::string& value = {});

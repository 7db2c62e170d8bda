#pragma once
// Exceptions the platform layer raises or carries for the game.
#include <stdexcept>
#include <string>

namespace plat {

// The program's request to end: raised by a window close or an exit button, caught only by the entry.
// Deliberately not a std::exception, so no generic handler swallows it on the way up.
struct ExitRequest {};

// A file the game needs is not there (or cannot be read); the message names it.
class FileNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace plat

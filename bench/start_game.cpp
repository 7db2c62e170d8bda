/*
 * Forks and turns the child into the game, while the parent returns at once without waiting; the
 * caller has to end and reap the process.
 */
#include "start_game.hpp"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

pid_t start_game(const std::string& root, const std::string& name, const std::string& value)
{
    std::fflush(stdout); // the child must not write this process's pending output again
    const pid_t game = fork();
    if (game == 0) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_VIDEODRIVER");
        if (!name.empty())
            setenv(name.c_str(), value.c_str(), 1);
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(126);
        const std::string exe = root + "/gullstrike";
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit skips the exit handlers inherited from the bench.
        _exit(127);
    }
    return game;
}

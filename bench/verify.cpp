/*
 * Records three seeded matches in this process, saves each to a file and times the real program as
 * a child process while it checks that file. Matches that verify add their frames and seconds to a
 * common total, from which the overall speed is worked out.
 */
#include "verify.hpp"

#include "crews.hpp"
#include "game_manager/Replay.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Runs ROOT/gullstrike --verify FILE as a player would; its wall time in seconds, or a negative
// number when it did not verify.
double time_verify(const std::string& root, const std::filesystem::path& file)
{
    const std::string game = (std::filesystem::path(root) / "gullstrike").string();
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execl(game.c_str(), game.c_str(), "--verify", file.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The time covers starting the program and reading the file as well as the check itself.
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // A nonzero exit, a death by signal and the 127 of a failed exec all give -1.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

} // namespace

void verify_bench(const std::string& root, const char* write_to)
{
    // Matches of the crew against the random baseline last longest: their recordings are the bench's.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("gull-verify-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    long long frames = 0;
    double seconds = 0;
    for (std::uint64_t seed : {4242u, 4243u, 4244u}) {
        const Replay record = record_crew_match(seed, true);
        // A recording written to the caller's path lies outside the temporary folder's own names,
        // so it is not one of the files made for removal below.
        const std::filesystem::path file = write_to && seed == 4242u ? std::filesystem::path(write_to)
                                                                     : dir / ("match-" + std::to_string(seed) + ".gsreplay");
        save_replay(file, record);
        const double s = time_verify(root, file);
        std::printf("verify: seed %llu, %zu frames (%.0f s of play), %s: %.2f s, %.0f frames a second\n",
                    static_cast<unsigned long long>(seed), record.frames.size(), record.frames.size() / 60.0,
                    record.winner.empty() ? "no result" : (record.winner + " won").c_str(), s,
                    s > 0 ? record.frames.size() / s : 0.0);
        if (s < 0) {
            std::printf("verify: the recording did not verify\n");
            continue;
        }
        frames += static_cast<long long>(record.frames.size());
        seconds += s;
    }
    // Total frames over total seconds lets longer matches weigh more than a mean of rates would:
    // 54000 frames in 6 s are 9000 a second, so 18000 take 2.00 s.
    if (frames > 0)
        std::printf("verify: %.0f frames a second; a 5-minute match (18000 frames) in %.2f s\n", frames / seconds,
                    18000 / (frames / seconds));
    std::filesystem::remove_all(dir);
}

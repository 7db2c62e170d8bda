#pragma once
// The real game executable started in a temporary game root: its own copy of the program (the
// root is the folder that holds it), the generated assets linked in, the README and the shipped
// settings copied,
// a recording stand-in for xdg-open first on PATH, and its standard streams kept in files.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

class GameRun {
public:
    // runtime_dir becomes XDG_RUNTIME_DIR, where the chat presence looks for its peer. A game root
    // can leave one asset out (a path under assets/), as a broken installation would.
    explicit GameRun(const std::filesystem::path& runtime_dir, const std::filesystem::path& missing_asset = {});
    ~GameRun();
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    // Before start: data/ loses its write permission, and the game runs without the privileges
    // that let root write there all the same, so saving the settings fails as for a player.
    void read_only_data();
    // Before start: the game plays its sound into a file (SDL's disk driver) instead of on no device.
    void record_sound();
    // Before start: the game logs each frame it shows, with its scene (GULL_FRAME_LOG).
    void log_frames();
    // Before start: the game runs on that X display (":3") rather than on DISPLAY's.
    void on_display(const std::string& display);
    // Before start: this root plays another build of the program.
    void use_program(const std::filesystem::path& exe);
    // Before start: one asset (a path under assets/) is another file, as in another version of the game.
    void replace_asset(const std::filesystem::path& asset, const std::filesystem::path& with);
    // Before start: one more variable in the program's environment.
    void set_env(const std::string& name, const std::string& value);
    // The frames the log holds for a scene ("match", "end", a menu's name); complete once the game
    // has ended.
    std::size_t frames_of(const std::string& scene) const;
    // The sound played so far: interleaved 16-bit stereo at the mixer's 44.1 kHz, in real time.
    std::vector<std::int16_t> sound() const;

    // Starts the program with these arguments.
    void start(const std::vector<std::string>& args = {});
    pid_t pid() const { return pid_; }
    // The exit status once the game has ended within the limit; none if it still runs.
    std::optional<int> wait_exit(std::chrono::milliseconds limit);
    void signal(int sig) const;

    // The game's child processes now (its workers), oldest first.
    std::vector<pid_t> children() const;

    // Every live process running this root's copy of the program: the game and its forked workers,
    // whoever their parent is now.
    std::vector<pid_t> running_copies() const;

    // The game's resident memory in KiB, 0 once it has ended.
    long resident_kib() const;

    std::string out() const;
    std::string err() const;
    std::string settings() const;
    // The links the game asked the desktop to open, one per line.
    std::string opened() const;

    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
    std::filesystem::path runtime_dir_;
    pid_t pid_ = -1;
    bool reaped_ = false;
    bool drop_file_privileges_ = false;
    bool record_sound_ = false;
    bool log_frames_ = false;
    std::string display_;
    std::vector<std::pair<std::string, std::string>> env_;
};

// True while a process exists and is not a zombie.
bool process_alive(pid_t pid);

} // namespace e2e

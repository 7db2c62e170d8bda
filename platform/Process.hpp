#pragma once
// A worker process forked from the game. The child never outlives the game: it asks the kernel
// for SIGTERM when its parent dies, and it drops the signal handlers SDL installed in the parent
// (they would only queue a quit event that nobody reads). The owner terminates and reaps it; the
// destructor does so too, so no worker is left behind as an orphan or a zombie.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace plat {

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ~ChildProcess();

    // Forks and runs `body` in the child, whose exit status is the body's result (70 when it
    // throws). The child ends with _exit after flushing stdout: it runs none of the parent's
    // exit handlers. Throws std::system_error when the fork fails.
    static ChildProcess spawn(const std::string& name, std::function<int()> body);

    bool valid() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    const std::string& name() const { return name_; }

    // True while the child has not ended; reaps it once it has.
    bool running();
    // The exit status once the child has ended normally.
    std::optional<int> exit_code() const { return exit_code_; }

    // SIGTERM, then SIGKILL if the child is still there after `grace`; always reaps.
    void terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(500));
    // SIGKILL at once and reap: for a worker that may be stuck anywhere.
    void kill_now();

    // One line describing the process, for the "already running" notices.
    std::string describe() const;

private:
    bool reap(bool block);

    pid_t pid_ = -1;
    bool reaped_ = false;
    std::optional<int> exit_code_;
    std::string name_;
};

} // namespace plat

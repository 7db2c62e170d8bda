/*
 * Runs a function in a forked child and collects the child when it ends. spawn() gives the parent
 * an object owning the pid, while the child passes through become_worker() and leaves by _exit().
 * Waiting goes through reap(), whose reaped_ flag keeps a collected pid from being signalled
 * again. Destruction and move assignment terminate a child still held.
 */
#include "platform/Process.hpp"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <system_error>
#include <thread>
#include <utility>

namespace plat {

namespace {

// The child's first steps: default signal dispositions, nothing blocked, death with the parent.
void become_worker(pid_t parent)
{
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGPIPE, SIG_IGN); // a peer hanging up is an error return, not a death
    // The signal mask survives fork, so a SIGTERM blocked in the parent would otherwise stay
    // blocked here.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have died between fork and prctl: then nobody would signal us.
    if (getppid() != parent)
        _exit(0);
}

} // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), reaped_(other.reaped_), exit_code_(other.exit_code_),
      name_(std::move(other.name_))
{
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        // The child held so far must be ended first, or its pid would be lost uncollected.
        terminate();
        pid_ = std::exchange(other.pid_, -1);
        reaped_ = other.reaped_;
        exit_code_ = other.exit_code_;
        name_ = std::move(other.name_);
    }
    return *this;
}

ChildProcess::~ChildProcess() { terminate(); }

ChildProcess ChildProcess::spawn(const std::string& name, std::function<int()> body)
{
    // Text still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::system_error(errno, std::generic_category(), "cannot start the " + name);
    if (pid == 0) {
        become_worker(parent);
        int code = 70;
        try {
            code = body();
        } catch (...) {
            code = 70;
        }
        // _exit() skips stdio flushing along with exit handlers and static destructors, so output
        // is flushed by hand.
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code);
    }
    ChildProcess child;
    child.pid_ = pid;
    child.name_ = name;
    return child;
}

// Returns true when nothing is left to wait for, including a child never started. A failed wait
// also counts as ended; then, as after death by signal, exit_code_ keeps its earlier value.
bool ChildProcess::reap(bool block)
{
    if (pid_ <= 0 || reaped_)
        return true;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return false;
    reaped_ = true;
    if (r == pid_ && WIFEXITED(status))
        exit_code_ = WEXITSTATUS(status);
    return true;
}

bool ChildProcess::running()
{
    if (pid_ <= 0)
        return false;
    return !reap(false);
}

void ChildProcess::terminate(std::chrono::milliseconds grace)
{
    if (pid_ <= 0 || reaped_)
        return;
    if (reap(false))
        return;
    ::kill(pid_, SIGTERM);
    // Polls every 2 ms until the grace runs out. SIGKILL cannot be caught, so the blocking reap
    // that follows it collects the child.
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < deadline) {
        if (reap(false))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(pid_, SIGKILL);
    reap(true);
}

void ChildProcess::kill_now()
{
    if (pid_ <= 0 || reaped_)
        return;
    ::kill(pid_, SIGKILL);
    reap(true);
}

// Reports the last recorded state without polling, so an ended child reads as running until
// something reaps it.
std::string ChildProcess::describe() const
{
    if (pid_ <= 0)
        return "<" + name_ + ": not started>";
    return "<" + name_ + " pid=" + std::to_string(pid_) + (reaped_ ? " ended>" : " running>");
}

} // namespace plat

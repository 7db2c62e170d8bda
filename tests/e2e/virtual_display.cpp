/*
 * Forks a child that becomes Xvfb and blocks until it reports its display number through a pipe,
 * or throws. The destructor stops that same child and reaps it. The process id links the two.
 */
#include "virtual_display.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace e2e {

VirtualDisplay::VirtualDisplay()
{
    int fds[2];
    // Both ends close on exec, so the child gives Xvfb a dup of the write end, which does not
    // inherit that flag.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe for Xvfb");
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("cannot start Xvfb");
    if (pid_ == 0) {
        // Xvfb writes the display number it took to this descriptor once it accepts clients.
        const int out = ::dup(fds[1]);
        const std::string fd = std::to_string(out);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-r", "-nolisten", "tcp",
                 "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The 20 s limit is per byte. If exec fails, the child's exit closes the last write end and
    // read returns 0.
    while (::poll(&p, 1, 20000) > 0) {
        char c = 0;
        if (::read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        throw std::runtime_error("Xvfb did not start");
    }
    name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay()
{
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
        ::usleep(20000);
    // Zero means still running after 100 waits of 20 ms, about 2 s; a child reaped above gives -1
    // instead.
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

} // namespace e2e

/*
 * Passes UDP datagrams between loopback clients and one target port, and drops, doubles or delays
 * them in both directions. The constructor binds the listening socket and learns its port before
 * it starts the thread, so port() is settled once construction ends. The socket maps, random
 * source and queue are locals of run and need no lock; other threads read the atomic counters. A
 * datagram is received, given its fate by schedule, and waits in the queue until it is due.
 */
#include "net/FaultRelay.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <queue>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace net {

namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

int udp_socket(std::uint16_t port)
{
    // Non-blocking mode is what lets the receive loop in run empty a socket and then stop instead
    // of hanging.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error(std::string("the relay cannot open a socket: ") + std::strerror(errno));
    const sockaddr_in a = loopback(port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        throw std::runtime_error(std::string("the relay cannot bind a socket: ") + std::strerror(errno));
    }
    return fd;
}

std::uint16_t bound_port(int fd)
{
    // Port 0 at bind lets the system choose, so the real port has to be asked for afterwards.
    sockaddr_in a{};
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

struct Datagram {
    Clock::time_point due;
    std::uint64_t order; // ties keep their arrival order
    int from_fd;         // the socket it leaves by
    sockaddr_in to;
    std::vector<std::uint8_t> bytes;
    // Used with std::greater, this puts the datagram due first on top of the priority queue.
    bool operator>(const Datagram& o) const { return due != o.due ? due > o.due : order > o.order; }
};

} // namespace

FaultRelay::FaultRelay(std::uint16_t target, Faults faults) : faults_(faults), target_(target)
{
    listen_fd_ = udp_socket(0);
    port_ = bound_port(listen_fd_);
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

FaultRelay::~FaultRelay()
{
    // The thread notices the request after its current poll, which waits 20 ms at most. It must be
    // joined before the socket it uses is closed.
    thread_.request_stop();
    if (thread_.joinable())
        thread_.join();
    ::close(listen_fd_);
}

void FaultRelay::run(std::stop_token stop)
{
    std::mt19937_64 chance(faults_.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Each client of the relay has a socket of its own towards the target, so the target sees one
    // peer per client, as it would without the relay.
    std::map<std::uint64_t, int> upstream; // client address -> socket towards the target
    std::map<int, sockaddr_in> client_of;  // that socket -> the client
    std::priority_queue<Datagram, std::vector<Datagram>, std::greater<>> queue;
    std::uint64_t order = 0;
    std::vector<std::uint8_t> buffer(64 * 1024);

    const auto schedule = [&](int leave_by, const sockaddr_in& to, const std::uint8_t* data, std::size_t n) {
        // Draws are made in a fixed order (loss, duplication, then jitter for each copy), so a
        // seed gives the same sequence of decisions for the same sequence of arrivals.
        if (unit(chance) < faults_.loss) {
            ++dropped_;
            return;
        }
        const int copies = unit(chance) < faults_.duplicate ? 2 : 1;
        for (int c = 0; c < copies; ++c) {
            // Uniform around the delay: 50 ms with a jitter of 20 gives 30 to 70. Copies draw
            // separately and may arrive apart; a negative result becomes 0.
            const double spread = faults_.jitter.count() * (2 * unit(chance) - 1);
            const auto delay = std::chrono::microseconds(
                static_cast<long long>(std::max(0.0, (faults_.delay.count() + spread) * 1000.0)));
            // The bytes are copied because the next receive overwrites the shared buffer.
            queue.push(Datagram{Clock::now() + delay, order++, leave_by, to, std::vector<std::uint8_t>(data, data + n)});
        }
    };

    while (!stop.stop_requested()) {
        std::vector<pollfd> fds{{listen_fd_, POLLIN, 0}};
        for (const auto& [fd, client] : client_of)
            fds.push_back({fd, POLLIN, 0});
        int wait_ms = 20;
        // Sleeps until the first datagram is due, but no longer than 20 ms; an overdue one gives
        // 0.
        if (!queue.empty())
            wait_ms = static_cast<int>(std::clamp<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(queue.top().due - Clock::now()).count(), 0, 20));
        ::poll(fds.data(), fds.size(), wait_ms);

        for (const pollfd& p : fds) {
            if (!(p.revents & POLLIN))
                continue;
            for (;;) {
                sockaddr_in from{};
                socklen_t len = sizeof from;
                const ssize_t n =
                    ::recvfrom(p.fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
                // Only a negative result ends the loop; 0 is an empty datagram and is relayed like
                // the others.
                if (n < 0)
                    break;
                if (p.fd == listen_fd_) {
                    // The 32-bit address sits above the 16-bit port, so two clients share a key
                    // only if both match. Byte order does not matter, as the key is just compared.
                    const std::uint64_t key = (std::uint64_t{from.sin_addr.s_addr} << 16) | from.sin_port;
                    auto it = upstream.find(key);
                    if (it == upstream.end()) {
                        const int fd = udp_socket(0);
                        it = upstream.emplace(key, fd).first;
                        client_of[fd] = from;
                    }
                    schedule(it->second, loopback(target_), buffer.data(), static_cast<std::size_t>(n));
                } else {
                    // Replies leave by the listening socket, so the client sees them come from the
                    // address it wrote to.
                    schedule(listen_fd_, client_of.at(p.fd), buffer.data(), static_cast<std::size_t>(n));
                }
            }
        }
        while (!queue.empty() && queue.top().due <= Clock::now()) {
            // d refers into the queue, so the pop has to come after the send.
            const Datagram& d = queue.top();
            ::sendto(d.from_fd, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&d.to), sizeof d.to);
            ++relayed_;
            queue.pop();
        }
    }
    for (const auto& [fd, client] : client_of)
        ::close(fd);
}

} // namespace net

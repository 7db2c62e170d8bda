#pragma once
// A UDP relay between a peer and a host on this machine that makes the network worse on purpose:
// every datagram each way is delayed, with jitter (which reorders them), and some are lost or
// duplicated, from a seeded source so a run can be repeated. The benchmark and the tests put it
// between two game programs; the programs only see a slow and lossy network.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace net {

struct Faults {
    std::chrono::milliseconds delay{0};  // one way
    std::chrono::milliseconds jitter{0}; // each datagram's delay is delay ± jitter
    double loss = 0;                     // the share of datagrams dropped
    double duplicate = 0;                // the share of datagrams sent twice
    std::uint64_t seed = 1;
};

class FaultRelay {
public:
    // Listens on 127.0.0.1 at a free port and relays to 127.0.0.1:`target`. Throws
    // std::runtime_error when it cannot open its sockets.
    FaultRelay(std::uint16_t target, Faults faults);
    ~FaultRelay();
    FaultRelay(const FaultRelay&) = delete;
    FaultRelay& operator=(const FaultRelay&) = delete;

    std::uint16_t port() const { return port_; }
    std::uint64_t relayed() const { return relayed_; }
    std::uint64_t dropped() const { return dropped_; }

private:
    void run(std::stop_token stop);

    Faults faults_;
    std::uint16_t target_;
    std::uint16_t port_ = 0;
    int listen_fd_ = -1;
    std::atomic<std::uint64_t> relayed_{0}, dropped_{0};
    std::jthread thread_;
};

} // namespace net

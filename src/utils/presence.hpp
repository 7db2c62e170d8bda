#pragma once
// The chat presence: the player's Discord profile shows what they are doing ("In menu", the score
// and running time of a match, the winner). Talking to Discord may block or fail, so a worker
// process does it; the game only writes `details` and `time`, and runs on whatever happens to
// the worker.
//
// The shared values are mapped at construction, before any worker is forked. The controller owns
// the worker: the destructor terminates and reaps it. A worker that could not reach Discord, or
// whose update failed, has ended for good and nothing restarts it on its own.
#include "platform/Process.hpp"
#include "platform/Shared.hpp"

#include <cstdint>
#include <string>

class Presence {
public:
    // Maps the shared values; starts no worker.
    explicit Presence(std::string id);
    ~Presence();
    Presence(const Presence&) = delete;
    Presence& operator=(const Presence&) = delete;

    // Starts the worker unless one runs; then it prints the running worker on stdout instead.
    void start();

    // The Discord application identifier the game was built with.
    static const char* default_application_id();

    // The worker's body: connects, then keeps the profile in step with `details` and `time`
    // (re-sent every 30 s even when unchanged). Returns when the connection fails; only a failure
    // to connect is reported, on stdout.
    static int worker(const std::string& id, plat::SharedText& details, plat::SharedValue<double>& time);

    // The refresh period of an unchanged activity, in milliseconds of plat::ticks().
    static constexpr std::uint32_t refresh_ms = 30000;

    std::string id;
    // What the profile shows.
    plat::SharedText details{"Some text Here"};
    // The running match's start in seconds since the epoch, or 0.0 to show no elapsed time.
    plat::SharedValue<double> time{0.0};
    plat::ChildProcess p;
};

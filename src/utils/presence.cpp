#include "utils/presence.hpp"

#include "platform/Sources.hpp"
#include "utils/discord_ipc.hpp"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#ifndef GULL_DISCORD_APP_ID
#error "GULL_DISCORD_APP_ID must be defined by the build (see src/CMakeLists.txt)"
#endif

namespace {

// How long the worker sleeps on the socket between two looks at the shared values: short enough
// that a new text shows at once, long enough not to spin.
constexpr std::chrono::milliseconds check_period{20};

std::optional<std::int64_t> start_timestamp(double time)
{
    // Whole seconds, cut towards zero; a value no clock can hold shows no time rather than a wrong one.
    if (time == 0.0 || !std::isfinite(time) || std::fabs(time) > 9.0e15)
        return std::nullopt;
    return static_cast<std::int64_t>(time);
}

} // namespace

Presence::Presence(std::string id) : id(std::move(id)) {}

Presence::~Presence() { p.terminate(); }

const char* Presence::default_application_id() { return GULL_DISCORD_APP_ID; }

void Presence::start()
{
    if (p.running()) {
        std::printf("%s\n", p.describe().c_str());
        std::fflush(stdout);
        return;
    }
    p = plat::ChildProcess::spawn("presence worker", [this] { return worker(id, details, time); });
}

int Presence::worker(const std::string& id, plat::SharedText& details, plat::SharedValue<double>& time)
{
    DiscordIpc discord(id);
    try {
        discord.connect();
    } catch (const std::exception& e) {
        std::printf("Error while connecting to discord : %s\n", e.what());
        std::fflush(stdout);
        return 0;
    }

    // The activity belongs to the game, whose process forked this one.
    const int game = static_cast<int>(::getppid());
    std::string last_text;
    std::uint32_t last_refresh = plat::ticks().now_ms();
    try {
        for (;;) {
            const std::string text = details.get();
            const std::uint32_t now = plat::ticks().now_ms();
            // Unsigned difference: correct across the wrap of the tick count.
            if (text != last_text || now - last_refresh > refresh_ms) {
                last_text = text;
                last_refresh = now;
                discord.set_activity(game, text, "ico", start_timestamp(time.get()));
            }
            discord.serve(check_period);
        }
    } catch (const DiscordIpcError&) {
        // Discord went away or misbehaved: the profile simply stops being updated.
    }
    return 0;
}

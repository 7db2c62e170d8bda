// Online play between real game programs, each on an X display of its own, over loopback: two
// computer crews play a match to its end through a network that delays, reorders, loses and
// duplicates datagrams, with a spectator who comes in late; a guest killed mid-match is noticed and
// comes back; a guest of other rules is refused. The programs are the build a player runs when GULL_ONLINE_GAME names it (two
// sanitized programs with software rendering on two cores cannot hold the match's pace), this
// build's otherwise.
#include "game_run.hpp"
#include "loopback.hpp"
#include "net/FaultRelay.hpp"
#include "presence_peer.hpp"
#include "virtual_display.hpp"
#include "x_player.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using e2e::GameRun;

// One player's machine: a display, a chat stand-in and the game.
struct Machine {
    Machine() : runtime(fresh_runtime())
    {
        peer = std::make_unique<e2e::PresencePeer>(runtime);
        game = std::make_unique<GameRun>(runtime);
        game->on_display(display.name());
        if (const char* exe = std::getenv("GULL_ONLINE_GAME"))
            game->use_program(exe);
        x = std::make_unique<e2e::XPlayer>(display.name());
    }
    ~Machine()
    {
        game.reset();
        peer.reset();
        x.reset();
        fs::remove_all(runtime);
    }

    static fs::path fresh_runtime()
    {
        std::string pattern = (fs::temp_directory_path() / "gull-online-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        return pattern;
    }

    std::string latest() const
    {
        const auto texts = peer->details();
        return texts.empty() ? std::string() : texts.back();
    }
    // The team choice is on screen once its start button is.
    bool shows_team_choice(std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (e2e::process_alive(game->pid()) && x->screenshot().at(960, 540) != e2e::Rgb{})
                return true;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }
    // Waits for the end screen's presence text.
    std::optional<std::string> winner(std::chrono::minutes limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            const std::string text = latest();
            if (text.size() >= 9 && text.compare(text.size() - 9, 9, "has won !") == 0)
                return text;
            if (!e2e::process_alive(game->pid()))
                return std::nullopt;
            std::this_thread::sleep_for(500ms);
        }
        return std::nullopt;
    }
    void close()
    {
        ASSERT_TRUE(x->close_window_of(game->pid()));
        const auto status = game->wait_exit(30s);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 0) << game->err();
    }
    std::vector<fs::path> replays() const
    {
        std::vector<fs::path> found;
        if (fs::exists(game->root() / "data/replays"))
            for (const auto& entry : fs::directory_iterator(game->root() / "data/replays"))
                found.push_back(entry.path());
        return found;
    }

    e2e::VirtualDisplay display;
    fs::path runtime;
    std::unique_ptr<e2e::PresencePeer> peer;
    std::unique_ptr<GameRun> game;
    std::unique_ptr<e2e::XPlayer> x;
};

// `--verify` of a replay: its final hash, or the failure.
std::string final_hash_of(const fs::path& runtime, const fs::path& replay)
{
    GameRun check(runtime);
    if (const char* exe = std::getenv("GULL_ONLINE_GAME"))
        check.use_program(exe);
    check.start({"--verify", replay.string()});
    const auto status = check.wait_exit(120s);
    if (!status || *status != 0)
        return "failed: " + check.err();
    const std::string out = check.out();
    const auto at = out.find("final hash: ");
    return at == std::string::npos ? "no hash in: " + out : out.substr(at + 12, 16);
}

constexpr int side1_sign_x = 518, side2_sign_x = 1402, sign_y = 821;

// Both sides Computer, chosen each on its own machine; the host waits to see the guest's choice
// and starts the match.
void computers_on_both_sides(Machine& host, Machine& guest)
{
    ASSERT_TRUE(host.shows_team_choice(90s)) << host.game->err();
    ASSERT_TRUE(guest.shows_team_choice(90s)) << guest.game->err();
    const e2e::Screenshot before = host.x->screenshot();
    const auto end = std::chrono::steady_clock::now() + 30s;
    // Each sign turned twice: "Computer: Easy", then "Computer: Normal".
    guest.x->click(side2_sign_x, sign_y);
    std::this_thread::sleep_for(600ms);
    guest.x->click(side2_sign_x, sign_y);
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(300ms);
        seen = host.x->screenshot().difference(before, side2_sign_x - 118, 785, 236, 72) > 0.05;
    }
    ASSERT_TRUE(seen) << "the host never saw the guest's choice\n" << host.game->err() << guest.game->err();
    host.x->click(side1_sign_x, sign_y);
    std::this_thread::sleep_for(600ms);
    host.x->click(side1_sign_x, sign_y);
    std::this_thread::sleep_for(600ms);
    host.x->click(960, 540);
    ASSERT_TRUE(host.peer->wait_for("in game : 2 - 2", 60s)) << host.game->err();
    ASSERT_TRUE(guest.peer->wait_for("in game : 2 - 2", 60s)) << guest.game->err();
}

TEST(OnlineE2E, TwoComputerCrewsOnTwoProgramsAndASpectatorEndTheMatchAlikeThroughAFaultyNetwork)
{
    Machine host, guest;
    const std::uint16_t port = e2e::free_udp_port();
    host.game->start({"--host", std::to_string(port)});
    net::FaultRelay relay(port, net::Faults{40ms, 20ms, 0.03, 0.03, 7});
    guest.game->start({"--join", "127.0.0.1:" + std::to_string(relay.port())});
    computers_on_both_sides(host, guest);
    // A spectator comes in after the start: it receives the match so far and follows it.
    std::this_thread::sleep_for(10s);
    Machine spectator;
    spectator.game->start({"--watch", "127.0.0.1:" + std::to_string(port)});
    EXPECT_TRUE(spectator.peer->wait_for("Watching a match", 90s)) << spectator.game->err();

    const auto host_end = host.winner(8min);
    ASSERT_TRUE(host_end.has_value()) << "the host's match did not end: " << host.latest() << "\n" << host.game->err();
    const auto guest_end = guest.winner(1min);
    ASSERT_TRUE(guest_end.has_value()) << "the guest's match did not end: " << guest.latest() << "\n"
                                       << guest.game->err();
    EXPECT_EQ(*host_end, *guest_end);
    const auto spectator_end = spectator.winner(1min);
    ASSERT_TRUE(spectator_end.has_value()) << "the spectator's match did not end: " << spectator.latest() << "\n"
                                           << spectator.game->err();
    EXPECT_EQ(*host_end, *spectator_end);
    spectator.close();
    EXPECT_GT(relay.dropped(), 0U) << "the network lost nothing";
    host.close();
    guest.close();

    const auto host_replays = host.replays(), guest_replays = guest.replays();
    ASSERT_EQ(host_replays.size(), 1U);
    ASSERT_EQ(guest_replays.size(), 1U);
    const std::string host_hash = final_hash_of(host.runtime, host_replays.front());
    EXPECT_EQ(host_hash.size(), 16U) << host_hash;
    EXPECT_EQ(host_hash, final_hash_of(guest.runtime, guest_replays.front()));
}

TEST(OnlineE2E, AKilledGuestIsNoticedWithinFiveSecondsAndComesBackToPlayTheMatchToItsEnd)
{
    Machine host, guest;
    const std::uint16_t port = e2e::free_udp_port();
    host.game->start({"--host", std::to_string(port)});
    guest.game->start({"--join", "127.0.0.1:" + std::to_string(port)});
    computers_on_both_sides(host, guest);
    std::this_thread::sleep_for(8s);

    guest.game->signal(SIGKILL);
    ASSERT_TRUE(guest.game->wait_exit(10s).has_value());
    const auto killed = std::chrono::steady_clock::now();
    while (host.game->err().find("The other player is lost") == std::string::npos &&
           std::chrono::steady_clock::now() - killed < 10s)
        std::this_thread::sleep_for(100ms);
    const auto noticed = std::chrono::steady_clock::now() - killed;
    EXPECT_LT(noticed, 5s) << host.game->err();

    // The same machine joins again; the match it receives so far plays on to its end on both.
    Machine back;
    back.game->start({"--join", "127.0.0.1:" + std::to_string(port)});
    const auto host_end = host.winner(8min);
    ASSERT_TRUE(host_end.has_value()) << "the host's match did not end: " << host.latest() << "\n" << host.game->err();
    const auto back_end = back.winner(1min);
    ASSERT_TRUE(back_end.has_value()) << "the returning guest's match did not end: " << back.latest() << "\n"
                                      << back.game->err();
    EXPECT_EQ(*host_end, *back_end);
    host.close();
    back.close();
    ASSERT_EQ(host.replays().size(), 1U) << "the host keeps the match's replay";
    EXPECT_EQ(final_hash_of(host.runtime, host.replays().front()).size(), 16U);
}

TEST(OnlineE2E, AGuestOfOtherRulesIsRefusedAtTheHandshakeNamingBoth)
{
    Machine host, guest;
    // Another shield: its outline counts in the rules.
    guest.game->replace_asset("weapons/shield.png", fs::path(GULL_BUILD_DIR) / "assets/UI/hearts.png");
    const std::uint16_t port = e2e::free_udp_port();
    host.game->start({"--host", std::to_string(port)});
    ASSERT_TRUE(host.shows_team_choice(90s)) << host.game->err();
    guest.game->start({"--join", "127.0.0.1:" + std::to_string(port)});
    const auto status = guest.game->wait_exit(90s);
    ASSERT_TRUE(status.has_value()) << "the guest plays on";
    EXPECT_NE(*status, 0);
    const std::string said = guest.game->err();
    EXPECT_NE(said.find("The host refused: this game plays protocol 2 with rules "), std::string::npos) << said;
    EXPECT_NE(said.find("; yours plays protocol 2 with rules "), std::string::npos) << said;
    EXPECT_NE(host.game->err().find("Refused 127.0.0.1"), std::string::npos) << host.game->err();
    EXPECT_TRUE(e2e::process_alive(host.game->pid())) << "the host waits on";
    host.close();
}

} // namespace

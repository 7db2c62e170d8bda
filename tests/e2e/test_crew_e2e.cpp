// Two computer crews on the real program: both side signs turned to "Computer" with the mouse, the
// match started with the mouse, and then no key at all until the end screen.
#include "game_e2e.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

using e2e::GameE2E;

TEST_F(GameE2E, TwoComputerCrewsPlayAMatchToTheEndScreenWithNoKeyPressed)
{
    x.click(960, 432); // the main menu's play button
    std::this_thread::sleep_for(700ms);
    const e2e::Screenshot people = x.screenshot();
    x.click(518, 821); // side 1's sign
    x.click(1402, 821); // side 2's sign
    std::this_thread::sleep_for(500ms);
    const e2e::Screenshot computers = x.screenshot();
    EXPECT_GT(computers.difference(people, 418, 790, 200, 62), 0.05) << "side 1's sign did not turn";
    EXPECT_GT(computers.difference(people, 1302, 790, 200, 62), 0.05) << "side 2's sign did not turn";
    x.click(960, 540); // the start
    ASSERT_TRUE(peer->wait_for("in game : 2 - 2", 60s)) << game->err();
    const auto give_up = std::chrono::steady_clock::now() + 5min;
    std::string latest;
    while (std::chrono::steady_clock::now() < give_up) {
        const auto texts = peer->details();
        latest = texts.empty() ? "" : texts.back();
        if (latest.size() >= 9 && latest.compare(latest.size() - 9, 9, "has won !") == 0)
            break;
        std::this_thread::sleep_for(500ms);
    }
    EXPECT_EQ(latest.substr(latest.size() >= 9 ? latest.size() - 9 : 0), "has won !")
        << "the crews' match did not reach its end screen: " << latest << "\n" << game->err();
    ASSERT_TRUE(x.close_window_of(game->pid()));
    expect_clean_exit();
}

} // namespace

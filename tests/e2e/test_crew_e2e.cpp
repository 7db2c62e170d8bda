// Two computer crews on the real program: the team choice opened, both side signs turned to
// "Computer: Normal" and the match started with the mouse, and then no key at all. The suite watches a
// round of turns and verifies its recording; the soak (scripts/soak.sh) watches a whole match to the
// end screen. Play is counted in the frames the game shows (at 60 a second), so a build that cannot
// hold 60 frames a second (the sanitizers') is given the wall time it needs. Two crews' matches last
// 1.5 to 3.5 minutes of play (gullstrike-bench crews): the whole match is allowed 5.
#include "game_e2e.hpp"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

class CrewsE2E : public e2e::GameE2E {
protected:
    void prepare(e2e::GameRun& run) override
    {
        run.log_frames();
        // Each crew says on standard error which shot it takes, and for which character.
        run.set_env("GULL_CREW_DEBUG", "1");
    }

    void computers_on_both_sides_start()
    {
        x.tap(XK_e); // the team choice
        std::this_thread::sleep_for(1s);
        const e2e::Screenshot people = x.screenshot();
        // Each sign turned twice: "Computer: Easy", then "Computer: Normal".
        for (const int sign_x : {518, 1402})
            for (int click = 0; click < 2; ++click) {
                x.click(sign_x, 821);
                std::this_thread::sleep_for(600ms);
            }
        const e2e::Screenshot computers = x.screenshot();
        EXPECT_GT(computers.difference(people, 400, 785, 236, 72), 0.05) << "side 1's sign did not turn";
        EXPECT_GT(computers.difference(people, 1284, 785, 236, 72), 0.05) << "side 2's sign did not turn";
        x.click(960, 540); // the start
        ASSERT_TRUE(peer->wait_for("in game : 2 - 2", 60s)) << game->err();
    }

    // The sides whose characters took a plan, in order, one entry per turn: "1", "2", "1"...
    std::string turns_planned() const
    {
        std::istringstream lines(game->err());
        std::string line, turns;
        while (std::getline(lines, line)) {
            if (line.rfind("crew ", 0) != 0)
                continue;
            const char side = line.find("j2") != std::string::npos ? '2' : '1';
            if (turns.empty() || turns.back() != side)
                turns += side; // a crew plans again after it walks, in the same turn
        }
        return turns;
    }
};

TEST_F(CrewsE2E, TwoComputerCrewsPlayARoundWithNoKeyPressedAndTheRecordingVerifies)
{
    computers_on_both_sides_start();
    // Side 1's turn, side 2's, and side 1 planning again: each crew played a turn through its
    // controls and handed the turn over.
    const auto give_up = std::chrono::steady_clock::now() + 4min;
    while (turns_planned().size() < 3 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(500ms);
    ASSERT_EQ(turns_planned().substr(0, 3), "121") << game->err();
    ASSERT_TRUE(x.close_window_of(game->pid()));
    expect_clean_exit();

    const auto replays = game->root() / "data/replays";
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(replays))
        kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1U);
    e2e::GameRun check(runtime);
    check.start({"--verify", kept.front().string()});
    const auto status = check.wait_exit(120s);
    ASSERT_TRUE(status.has_value()) << "the verification did not end";
    EXPECT_EQ(*status, 0) << check.out() << check.err();
    EXPECT_NE(check.out().find("every state hash matches"), std::string::npos) << check.out();
}

TEST_F(CrewsE2E, TwoComputerCrewsPlayAMatchToTheEndScreenWithNoKeyPressed)
{
    computers_on_both_sides_start();
    const auto give_up = std::chrono::steady_clock::now() + 18min;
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
    const std::size_t played = game->frames_of("match");
    std::printf("crews' match: %zu frames, %.0f s of play at 60 frames a second\n", played, played / 60.0);
    EXPECT_LE(played, 5U * 60 * 60) << "longer than five minutes of play";
}

} // namespace

#pragma once
// The real game started in a temporary game root on the test's X display, with a stand-in for the
// chat application, once its first menu frame is on screen.
#include "game_run.hpp"
#include "presence_peer.hpp"
#include "x_player.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class GameE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "gull-e2e-run-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        runtime = pattern;
        peer = std::make_unique<PresencePeer>(runtime);
        game = std::make_unique<GameRun>(runtime);
        prepare(*game);
        game->start();
        ASSERT_TRUE(peer->wait_for("In menu", 60s))
            << "the game is " << (process_alive(game->pid()) ? "still running" : "gone") << "\nstdout:\n"
            << game->out() << "\nstderr:\n" << game->err();
        // The first menu frame is on screen once the play button shows where it stands.
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (x.screenshot().at(960, 432) == Rgb{} && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(100ms);
        std::this_thread::sleep_for(300ms);
    }
    // Something to set up in the game root before the game starts: a fault, a recording.
    virtual void prepare(GameRun&) {}

    void TearDown() override
    {
        game.reset();
        peer.reset();
        fs::remove_all(runtime);
    }

    // The game ends on its own with "bye !", status 0 and no worker left behind.
    // The game's children once they number two: a child that opened a link may still be on its way
    // out, and a match restarts its music worker as it begins.
    std::vector<pid_t> settled_workers()
    {
        auto workers = game->children();
        for (int i = 0; i < 100 && workers.size() != 2; ++i) {
            std::this_thread::sleep_for(50ms);
            workers = game->children();
        }
        return workers;
    }

    void expect_clean_exit()
    {
        const auto workers = settled_workers();
        EXPECT_EQ(workers.size(), 2u) << "the music and presence workers run";
        const auto status = game->wait_exit(30s);
        ASSERT_TRUE(status.has_value()) << "the game did not end";
        EXPECT_EQ(*status, 0) << game->err();
        EXPECT_NE(game->out().find("bye !\n"), std::string::npos) << game->out();
        for (pid_t w : workers)
            EXPECT_FALSE(process_alive(w)) << "worker " << w << " outlived the game";
    }

    fs::path runtime;
    XPlayer x;
    std::unique_ptr<PresencePeer> peer;
    std::unique_ptr<GameRun> game;
};

} // namespace e2e

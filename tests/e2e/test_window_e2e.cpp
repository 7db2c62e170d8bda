// The game in a window: opened at two thirds of the screen when the settings say so, resized at will
// with the frame kept in its proportions and black around it, its buttons still under the mouse, and
// switched to full screen and back by the settings' button and by F11, each choice saved.
#include "game_e2e.hpp"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include <array>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace e2e;

class WindowE2E : public GameE2E {
protected:
    void prepare(GameRun& run) override
    {
        auto settings = nlohmann::ordered_json::parse(run.settings());
        settings["full_screen"] = false;
        std::ofstream(run.root() / "data" / "settings.json") << settings.dump();
    }

    // The window's place once it is `want`; none when it does not become so within the limit.
    std::optional<std::array<int, 4>> window_becomes(const std::array<int, 4>& want)
    {
        const auto end = std::chrono::steady_clock::now() + 10s;
        std::optional<std::array<int, 4>> now;
        while (std::chrono::steady_clock::now() < end) {
            now = x.window_of(game->pid());
            if (now == want)
                return now;
            std::this_thread::sleep_for(100ms);
        }
        return now;
    }

    std::optional<bool> saved_full_screen() const
    {
        const auto settings = nlohmann::ordered_json::parse(game->settings(), nullptr, false);
        if (!settings.is_object() || !settings.contains("full_screen") || !settings["full_screen"].is_boolean())
            return std::nullopt;
        return settings["full_screen"].get<bool>();
    }

    bool saved_becomes(bool full)
    {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end) {
            if (saved_full_screen() == full)
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    // Whether every pixel of the screen's rectangle is black.
    static bool black(const Screenshot& s, int x0, int y0, int w, int h)
    {
        for (int y = y0; y < y0 + h; y += 3)
            for (int x1 = x0; x1 < x0 + w; x1 += 3)
                if (!(s.at(x1, y) == Rgb{}))
                    return false;
        return true;
    }
};

TEST_F(WindowE2E, AResizedWindowKeepsItsFrameInProportionTheButtonsUnderTheMouseAndTheModeSaved)
{
    // Two thirds of the 1920x1080 screen, in its middle.
    ASSERT_EQ(window_becomes({320, 180, 1280, 720}), (std::array<int, 4>{320, 180, 1280, 720}));
    Screenshot shot = x.screenshot();
    EXPECT_TRUE(black(shot, 0, 0, 300, 170)) << "the game drew outside its window";
    EXPECT_FALSE(black(shot, 600, 400, 100, 100)) << "the window shows no menu";

    // Taller than 16:9: a 1000x563 frame, 68 pixels down, black above and below.
    ASSERT_TRUE(x.resize_window_of(game->pid(), 1000, 700));
    ASSERT_EQ(window_becomes({320, 180, 1000, 700}), (std::array<int, 4>{320, 180, 1000, 700}));
    std::this_thread::sleep_for(700ms);
    shot = x.screenshot();
    EXPECT_TRUE(black(shot, 320, 180, 1000, 66)) << "stale pixels above the frame";
    EXPECT_TRUE(black(shot, 320, 180 + 68 + 563 + 2, 1000, 700 - 68 - 563 - 2)) << "stale pixels below the frame";
    EXPECT_FALSE(black(shot, 320 + 400, 180 + 68 + 200, 200, 100)) << "no frame in the window";

    // The Settings button, where the smaller frame shows it (0.5, 0.69 of the frame).
    const Screenshot menu = shot;
    x.click(320 + 500, 180 + 68 + static_cast<int>(0.69 * 563));
    std::this_thread::sleep_for(1500ms);
    shot = x.screenshot();
    EXPECT_GT(shot.difference(menu, 320, 248, 1000, 563), 0.2) << "the click did not reach the Settings button";

    // The window's mode button (0.5, 0.85 of the frame): full screen, saved.
    x.click(320 + 500, 180 + 68 + static_cast<int>(0.85 * 563));
    EXPECT_EQ(window_becomes({0, 0, 1920, 1080}), (std::array<int, 4>{0, 0, 1920, 1080}));
    EXPECT_TRUE(saved_becomes(true)) << game->settings();
    std::this_thread::sleep_for(700ms);
    EXPECT_FALSE(black(x.screenshot(), 0, 0, 200, 200)) << "full screen, the frame does not fill the screen";

    // F11: a window again, saved.
    x.tap(XK_F11);
    EXPECT_EQ(window_becomes({320, 180, 1280, 720}), (std::array<int, 4>{320, 180, 1280, 720}));
    EXPECT_TRUE(saved_becomes(false)) << game->settings();

    game->signal(SIGTERM);
    expect_clean_exit();
}

} // namespace

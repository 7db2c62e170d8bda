// Where the frame lies in a window of any size, and the window's mode as the settings file keeps it.
#include "render/Backends.hpp"
#include "render/ScreenSize.hpp"
#include "render/WindowMode.hpp"
#include "settings/Settings.hpp"

#include "platform/JsonFile.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(Letterbox, TheFrameKeepsItsProportionsCentredInAnyWindow)
{
    const double wide = 16.0 / 9;
    const struct {
        int w, h;
        double ratio;
        plat::Rect frame;
    } cases[] = {
        {1920, 1080, wide, {0, 0, 1920, 1080}},  // full screen on a 16:9 desktop
        {1000, 700, wide, {0, 68, 1000, 563}},   // taller: bands above and below
        {800, 200, wide, {222, 0, 356, 200}},    // wider: bands left and right
        {1280, 1024, 4.0 / 3, {0, 32, 1280, 960}},
        {1, 1, wide, {0, 0, 1, 1}},              // a window shrunk to nothing still has a frame
        {0, 0, wide, {0, 0, 1, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(render::letterbox(c.w, c.h, c.ratio), c.frame) << c.w << "x" << c.h;
}

class WindowModeSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/gull-window-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    void write(const std::string& text)
    {
        fs::create_directories(root / "data");
        std::ofstream(SettingsFile::settings_path(root)) << text;
    }
    nlohmann::ordered_json saved() const
    {
        return nlohmann::ordered_json::parse(*plat::read_file(SettingsFile::settings_path(root)));
    }

    fs::path root;
};

// Full screen unless the player chose a window; a value of the wrong kind is repaired to full screen.
TEST_F(WindowModeSettings, TheSavedModeIsReadAndAWrongOneRepaired)
{
    const struct {
        const char* document;
        bool full_screen;
    } cases[] = {
        {R"({"keys": {}, "volume_musique": 0.5, "volume_effect": 0.7})", true},
        {R"({"keys": {}, "volume_musique": 0.5, "volume_effect": 0.7, "full_screen": false})", false},
        {R"({"keys": {}, "volume_musique": 0.5, "volume_effect": 0.7, "full_screen": true})", true},
        {R"({"keys": {}, "volume_musique": 0.5, "volume_effect": 0.7, "full_screen": "no"})", true},
    };
    for (const auto& c : cases) {
        write(c.document);
        EXPECT_EQ(render::WindowMode::saved_full_screen(root), c.full_screen) << c.document;
    }
    EXPECT_EQ(saved()["full_screen"], true) << "the wrong kind was not written back repaired";
}

// The choice is saved with the other settings, which stay as they were.
TEST_F(WindowModeSettings, ChoosingAModeSavesItBesideTheOtherSettings)
{
    write(R"({"keys": {"jump": [32, -1]}, "volume_musique": 0.3, "volume_effect": 1})");
    const auto backend = render::make_cpu_backend(nullptr);
    render::WindowMode mode(nullptr, *backend, 16.0 / 9, root);
    mode.set_full_screen(false);
    EXPECT_FALSE(mode.full_screen());
    EXPECT_EQ(saved()["full_screen"], false);
    EXPECT_EQ(saved()["volume_musique"], 0.3);
    EXPECT_EQ(saved()["keys"]["jump"][0], 32);
    EXPECT_FALSE(render::WindowMode::saved_full_screen(root));
    mode.toggle();
    EXPECT_TRUE(mode.full_screen());
    EXPECT_TRUE(render::WindowMode::saved_full_screen(root));
}

} // namespace

/*
 * Each test runs in its own folder against its own manager. SetUp starts SDL, makes the folder,
 * installs the hand-driven sources and empties the event queue before it builds the manager, so
 * the manager never exists without them. TearDown destroys the manager first, then takes the
 * sources away and shuts SDL down. A test usually fills a menu through button_at, which writes its
 * picture with picture and counts clicks in the test's own variable.
 */
#pragma once
// A menu manager over a 1920x1080 surface, with pictures written into a temporary folder, the pointer
// and the clock driven by hand, and helpers that queue real SDL events.
#include "platform/Errors.hpp"
#include "platform/Events.hpp"
#include "platform/Font.hpp"
#include "platform/Sources.hpp"
#include "vellum/Button.hpp"
#include "vellum/Errors.hpp"
#include "vellum/Menu.hpp"
#include "vellum/Menu_Manager.hpp"
#include "support/sdl_input.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace widget_fixture {

namespace fs = std::filesystem;

class WidgetTest : public ::testing::Test, protected test_support::SdlInput {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        // The process id separates test programs running at once, the counter separates tests
        // within one: the third test of process 4242 gets vellum-test-4242-2.
        root = fs::temp_directory_path() / ("vellum-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        fs::create_directories(root);
        plat::set_mouse_source(&pointer);
        plat::set_tick_source(&clock);
        plat::flush_events();
        manager = std::make_unique<vellum::Menu_Manager>(vellum::ManagerOptions::drawing_into(screen));
        manager->set_font(plat::default_font_path());
        manager->running = true;
    }

    void TearDown() override
    {
        manager.reset();
        plat::flush_events();
        // The tick source is a member of this fixture, so it must not stay installed after the
        // test.
        plat::set_mouse_source(nullptr);
        plat::set_tick_source(nullptr);
        fs::remove_all(root);
        SDL_Quit();
    }

    // A picture file of one colour.
    fs::path picture(int w, int h, plat::Color color = {0, 128, 255, 255}, const std::string& file = "")
    {
        plat::Surface s(w, h);
        s.fill(color);
        // The default name depends on the size alone: two 40x20 pictures both go to p40x20.png and
        // the second overwrites the first. Pass a file name to keep both.
        const fs::path path = root / (file.empty() ? "p" + std::to_string(w) + "x" + std::to_string(h) + ".png" : file);
        // ASSERT_EQ would not compile here, because it returns nothing and this function returns a
        // path.
        EXPECT_EQ(IMG_SavePNG(s.sdl(), path.c_str()), 0) << IMG_GetError();
        return path;
    }

    // A button of that size at that top-left corner, counting its clicks.
    std::shared_ptr<vellum::Button> button_at(vellum::Menu& menu, const std::string& name, plat::Rect where, int& clicks,
                                              int layer = 0)
    {
        return menu.add_sprite([&] {
            auto b = std::make_shared<vellum::Button>(name, picture(where.w, where.h), *manager, true, layer);
            b->set_position(vellum::Vector2(where.x, where.y), true);
            // The counter is held by reference, so the caller's variable must outlive the button.
            b->on_click([&clicks] { ++clicks; });
            return b;
        });
    }

    plat::Surface screen{1920, 1080, true};
    plat::ManualTicks clock{0};
    std::unique_ptr<vellum::Menu_Manager> manager;
    fs::path root;

private:
    static int& counter()
    {
        // Static because GoogleTest builds a new fixture object for each test, and a member would
        // restart at 0.
        static int n = 0;
        return n;
    }
};

} // namespace widget_fixture

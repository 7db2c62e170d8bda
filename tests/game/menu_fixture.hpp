#pragma once
// The game's menu tree built by its own builder in a temporary game root: the generated assets
// linked in, the shipped settings file copied, a Game of the test's own as GAME, the pointer and the
// clock driven by hand and real SDL events queued as the player makes them. Sound stays off.
#include "audio_fixtures.hpp"
#include "game/Camera.hpp"
#include "game/Game.hpp"
#include "menu_main/menu_main.hpp"
#include "support/sdl_input.hpp"
#include "input/Keyboard.hpp"
#include "audio/MixeurAudio.hpp"
#include "render/ScreenSize.hpp"
#include "game/constant.hpp"
#include "vellum/Menu.hpp"

#include "platform/Events.hpp"
#include "platform/Sources.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class MenuScene : public ::testing::Test, protected test_support::SdlInput {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        plat::flush_events();
        clock.set(10000);
        plat::set_tick_source(&clock);
        plat::set_mouse_source(&pointer);
        real_root = PATH;
        root = audio_fixtures::make_temp_dir("gull-menu");
        std::filesystem::create_directory_symlink(real_root / "assets", root / "assets");
        std::filesystem::create_directories(root / "data");
        std::filesystem::copy_file(std::filesystem::path(GULL_SOURCE_DIR) / "data/settings.json",
                                   root / "data/settings.json");
        PATH = root;
        saved_resolution = ScreenSize::resolution;
        ScreenSize::resolution = vellum::Vector2(1920, 1080);
        Camera::create(PATH);
        saved_game = GAME;
        GAME = &game;
        Keyboard::reset_defaults();
    }
    void TearDown() override
    {
        menu_main::game.reset();
        GAME = saved_game;
        ScreenSize::resolution = saved_resolution;
        PATH = real_root;
        std::filesystem::remove_all(root);
        plat::flush_events();
        plat::set_tick_source(nullptr);
        plat::set_mouse_source(nullptr);
        Keyboard::reset_defaults();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    // Builds the tree as the game does and returns its manager.
    vellum::Menu_Manager& build()
    {
        menu_main::setup_manager();
        return *menu_main::game;
    }
    vellum::Menu& current() { return *menu_main::game->actual_menu(); }
    // One menu frame, as the main loop runs it.
    void frame() { menu_main::game->Update(); }
    // Opens a menu of the tree directly by name.
    void open(const std::string& name)
    {
        for (vellum::Menu* m : menu_main::game->menus())
            if (m->name == name) {
                menu_main::game->set_actual_menu(*m);
                return;
            }
        FAIL() << "no menu " << name;
    }
    // The centre of a widget of the current menu, where a click on it lands.
    plat::Point centre_of(const std::string& widget)
    {
        auto w = current().get_sprite(widget);
        EXPECT_NE(w, nullptr) << widget;
        return w ? w->rect.center() : plat::Point{};
    }
    void click(const std::string& widget)
    {
        const plat::Point at = centre_of(widget);
        press(at.x, at.y);
        release(at.x, at.y);
    }

    Game game;
    plat::ManualTicks clock{0};
    std::filesystem::path root;
    std::filesystem::path real_root;
    vellum::Vector2 saved_resolution;
    Game* saved_game = nullptr;
};

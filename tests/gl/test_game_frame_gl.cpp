// The main loop's frame against a real OpenGL context (Mesa under Xvfb): the sky and clouds are
// drawn behind the scene only while a match runs.
#include "end_menu/end_menu.hpp"
#include "game/Camera.hpp"
#include "game/Game.hpp"
#include "game_manager/Partie.hpp"
#include "tools/ScreenSize.hpp"
#include "tools/gl_compositor.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <GL/gl.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kScreenW = 800;
constexpr int kScreenH = 600;
constexpr plat::Color sky{200, 10, 10, 255};

class GameFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window = SDL_CreateWindow("game frame test", 0, 0, kScreenW, kScreenH, SDL_WINDOW_OPENGL);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
        ScreenSize::resolution = vellum::Vector2(kScreenW, kScreenH);
        gl_compositor::init();
        gl_compositor::config();
    }
    static void TearDownTestSuite()
    {
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
    }

    // A background source whose sky is one plain colour and whose clouds are clear.
    void SetUp() override
    {
        root = std::filesystem::temp_directory_path() / ("gull-frame-" + std::to_string(::getpid()));
        const auto dir = root / "assets" / "environnement";
        std::filesystem::create_directories(dir);
        plat::Surface sheet(896, 252, true);
        sheet.fill(sky);
        ASSERT_EQ(IMG_SavePNG(sheet.sdl(), (dir / "background_sheet.png").c_str()), 0);
        plat::Surface clouds(896, 252, true);
        ASSERT_EQ(IMG_SavePNG(clouds.sdl(), (dir / "cloud_back_sheet.png").c_str()), 0);
        ASSERT_EQ(IMG_SavePNG(clouds.sdl(), (dir / "cloud_front_sheet.png").c_str()), 0);
        Camera::create(root);
        GAME = &game;
    }
    void TearDown() override
    {
        GAME = nullptr;
        game.partie.reset();
        game.menu.reset();
        end_menu::game.reset();
        std::filesystem::remove_all(root);
    }

    // The colour shown at the top middle of the screen, where the map's scene is clear sky.
    static plat::Color top_middle()
    {
        std::uint8_t px[4] = {0, 0, 0, 0};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(kScreenW * 3 / 4, kScreenH - 1 - 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return {px[0], px[1], px[2], px[3]};
    }

    static inline SDL_Window* window = nullptr;
    static inline SDL_GLContext context = nullptr;
    std::filesystem::path root;
    Game game;
};

TEST_F(GameFrame, TheSkyShowsBehindAMatchAndNotInTheFrameTheMatchEnds)
{
    game.start_partie("perso_1", "perso_2");
    game.frame();
    EXPECT_EQ(top_middle(), sky) << "no sky behind the match";

    // Side 1 is out: the match ends in the next frame's step, and the end screen's surface, not yet
    // drawn, is clear.
    for (const auto& p : game.partie->players())
        if (p->name.find("j1") != std::string::npos)
            p->kill();
    game.frame();
    ASSERT_EQ(game.partie, nullptr);
    const plat::Color shown = top_middle();
    EXPECT_EQ((std::vector<int>{shown.r, shown.g, shown.b}), (std::vector<int>{0, 0, 0}))
        << "the sky was drawn after the match ended";
}

} // namespace

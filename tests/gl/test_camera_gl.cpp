// The camera against real frames (Mesa under Xvfb), drawn by each backend: what to_virtual says is
// under a screen pixel must be what the frame really shows there.
#include "end_menu/end_menu.hpp"
#include "game/Camera.hpp"
#include "game/Game.hpp"
#include "game_manager/Partie.hpp"
#include "platform/Sources.hpp"
#include "render/ScreenSize.hpp"
#include "render/Backends.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kScreenW = 800;
constexpr int kScreenH = 600;

class GlFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window = SDL_CreateWindow("gl test", 0, 0, kScreenW, kScreenH, SDL_WINDOW_OPENGL);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        ASSERT_EQ(w, kScreenW);
        ASSERT_EQ(h, kScreenH);
        ScreenSize::resolution = vellum::Vector2(kScreenW, kScreenH);
    }
    static void TearDownTestSuite()
    {
        gpu.reset();
        cpu.reset();
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        // SDL_Quit would unload the GL driver before the leak check could name its own allocations.

    }
    void SetUp() override { Camera::create(std::filesystem::temp_directory_path()); }

    // Both backends, made once for the window.
    static render::Backend& backend(bool on_gpu)
    {
        auto& b = on_gpu ? gpu : cpu;
        if (!b) {
            b = on_gpu ? render::make_gpu_backend(window) : render::make_cpu_backend(window);
            b->set_view(kScreenW, kScreenH, plat::Rect(0, 0, kScreenW, kScreenH));
        }
        return *b;
    }
    // The camera's frame as a backend shows it, top row first, RGBA.
    static std::vector<std::uint8_t> shown(bool match, std::uint32_t ticks = 0, bool on_gpu = true)
    {
        render::Backend& b = backend(on_gpu);
        b.draw(Camera::frame(match, ticks));
        return b.read_window();
    }
    static plat::Color at(const std::vector<std::uint8_t>& frame, int x, int y)
    {
        const auto i = (static_cast<std::size_t>(y) * kScreenW + static_cast<std::size_t>(x)) * 4;
        return {frame[i], frame[i + 1], frame[i + 2], frame[i + 3]};
    }

    static inline SDL_Window* window = nullptr;
    static inline SDL_GLContext context = nullptr;
    static inline std::unique_ptr<render::Backend> gpu;
    static inline std::unique_ptr<render::Backend> cpu;
};

// Each 8x8 block of the scene has its own colour: (block column, block row, 77).
plat::Surface coded_surface(int w, int h, bool alpha)
{
    plat::Surface s(w, h, alpha);
    for (int y = 0; y < h; y += 8)
        for (int x = 0; x < w; x += 8)
            s.fill({static_cast<std::uint8_t>(x / 8), static_cast<std::uint8_t>(y / 8), 77, 255}, plat::Rect(x, y, 8, 8));
    return s;
}

struct ViewCase {
    const char* name;
    int scene_w, scene_h;
    bool maximise;
    double zoom, x, y;
};

class MappingTest : public GlFixture, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(MappingTest, ToVirtualFindsThePixelShownOnScreen)
{
    const ViewCase c = GetParam();
    Camera::_off_screen = coded_surface(c.scene_w, c.scene_h, c.scene_w == 1536);
    Camera::maximise = c.maximise;
    Camera::HUD = false;
    Camera::zoom = c.zoom;
    Camera::x = c.x;
    Camera::y = c.y;
    for (const bool on_gpu : {true, false}) {
    SCOPED_TRACE(on_gpu ? "gpu" : "cpu");
    const auto frame = shown(false, 0, on_gpu);

    int checked = 0;
    for (int sy = 3; sy < kScreenH; sy += 37) {
        for (int sx = 5; sx < kScreenW; sx += 41) {
            const plat::Point p = Camera::to_virtual(sx, sy);
            // Skip points next to a block edge, where the sample position inside the pixel decides.
            const plat::Point a = Camera::to_virtual(sx - 1, sy - 1);
            const plat::Point b = Camera::to_virtual(sx + 1, sy + 1);
            if (a.x / 8 != b.x / 8 || a.y / 8 != b.y / 8)
                continue;
            if (p.x < 0 || p.y < 0 || p.x >= c.scene_w || p.y >= c.scene_h)
                continue; // beyond the edge the texture repeats
            const plat::Color shown = at(frame, sx, sy);
            ASSERT_EQ(shown.b, 77) << "screen " << sx << "," << sy;
            EXPECT_EQ(shown.r, p.x / 8) << "screen " << sx << "," << sy << " scene " << p.x << "," << p.y;
            EXPECT_EQ(shown.g, p.y / 8) << "screen " << sx << "," << sy << " scene " << p.x << "," << p.y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 50);
    }
}

INSTANTIATE_TEST_SUITE_P(Views, MappingTest,
                         ::testing::Values(ViewCase{"menu", 1920, 1080, false, 1, 0, 0},
                                           ViewCase{"match_zoom1", 1536, 864, true, 1, 0.1, 0},
                                           ViewCase{"match_zoom2_panned", 1536, 864, true, 2, 0.2, -0.2},
                                           ViewCase{"match_zoom3_clamped", 1536, 864, true, 3, 5, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlFixture, ClampedPanIsWrittenBackAndToAbsoluteInvertsToVirtual)
{
    Camera::_off_screen = coded_surface(1536, 864, true);
    Camera::HUD = false;
    Camera::maximise = true;
    Camera::zoom = 2;
    Camera::x = 1.0;
    Camera::y = -1.0;
    shown(false);
    // 4:3 screen, 16:9 scene: kx = 4/3, so the x limit is 1/4 + 1/12; ky = 1, y limit 1/4.
    EXPECT_NEAR(Camera::x, 0.25 + 1.0 / 12, 1e-12);
    EXPECT_NEAR(Camera::y, -0.25, 1e-12);
    EXPECT_NEAR(Camera::zoom_offset.first, 4.0 / 3, 1e-12);
    for (int sx : {10, 400, 799})
        for (int sy : {0, 300, 599}) {
            const plat::Point v = Camera::to_virtual(sx, sy);
            const plat::Point back = Camera::to_absolute(v.x, v.y);
            EXPECT_LE(std::abs(back.x - sx), 1) << sx << "," << sy;
            EXPECT_LE(std::abs(back.y - sy), 1) << sx << "," << sy;
        }
}

// The HUD shows its latest picture in every frame it is on, and nothing while it is off.
TEST_F(GlFixture, TheHudShowsItsLatestPictureAndNothingWhenOff)
{
    Camera::_off_screen = plat::Surface(1920, 1080, false); // black scene
    Camera::maximise = false;
    Camera::zoom = 1;
    for (const bool on_gpu : {true, false}) {
        SCOPED_TRACE(on_gpu ? "gpu" : "cpu");
        Camera::HUD = true;
        Camera::_screen_UI.fill({255, 0, 0, 255});
        EXPECT_EQ(at(shown(false, 0, on_gpu), 400, 300), (plat::Color{255, 0, 0, 255}));
        Camera::_screen_UI.fill({0, 255, 0, 255});
        EXPECT_EQ(at(shown(false, 0, on_gpu), 400, 300), (plat::Color{0, 255, 0, 255}));
        Camera::HUD = false;
        EXPECT_EQ(at(shown(false, 0, on_gpu), 400, 300), (plat::Color{0, 0, 0, 255}));
    }
}

// A game root holding a two-frame sky, one colour a frame, and fully transparent clouds.
std::filesystem::path sky_root(plat::Color first, plat::Color second)
{
    const auto root = std::filesystem::temp_directory_path() / ("gull-bg-" + std::to_string(::getpid()));
    const auto dir = root / "assets" / "environnement";
    std::filesystem::create_directories(dir);
    plat::Surface sky(896, 252, true);
    sky.fill(first, plat::Rect(0, 0, 448, 252));
    sky.fill(second, plat::Rect(448, 0, 448, 252));
    EXPECT_EQ(IMG_SavePNG(sky.sdl(), (dir / "background_sheet.png").c_str()), 0);
    plat::Surface clouds(896, 252, true);
    EXPECT_EQ(IMG_SavePNG(clouds.sdl(), (dir / "cloud_back_sheet.png").c_str()), 0);
    EXPECT_EQ(IMG_SavePNG(clouds.sdl(), (dir / "cloud_front_sheet.png").c_str()), 0);
    return root;
}

TEST_F(GlFixture, BackgroundShowsEachSkyFrameFor150Ms)
{
    const auto root = sky_root({200, 10, 10, 255}, {10, 10, 200, 255});
    Camera::create(root);
    Camera::maximise = false;
    const struct {
        std::uint32_t t;
        plat::Color expected;
    } cases[] = {{0, {200, 10, 10, 255}}, {149, {200, 10, 10, 255}}, {150, {10, 10, 200, 255}}, {300, {200, 10, 10, 255}}};
    for (const auto& c : cases) {
        EXPECT_EQ(at(shown(true, c.t), 400, 300), c.expected) << "t=" << c.t;
    }
    std::filesystem::remove_all(root);
}

// The main loop's frames draw the sky behind the scene only while a match runs.
TEST_F(GlFixture, TheSkyShowsBehindAMatchAndNotOnTheEndScreen)
{
    const plat::Color sky{200, 10, 10, 255};
    const auto root = sky_root(sky, sky);
    Camera::create(root);
    Game game;
    game.backend = &backend(true);
    GAME = &game;
    // The top of the screen, where the map's scene is clear sky.
    auto top = [] { return at(backend(true).read_window(), kScreenW * 3 / 4, 3); };

    game.start_partie("perso_1", "perso_2");
    game.frame();
    EXPECT_EQ(top(), sky) << "no sky behind the match";

    // Side 1 is out: the match ends in the next frame's step, and the end screen, built beside the
    // loop, takes over the frames.
    for (const auto& p : game.partie->players())
        if (p->name.find("j1") != std::string::npos)
            p->kill();
    game.frame();
    ASSERT_EQ(game.partie, nullptr);
    for (int i = 0; i < 600 && game.menu_pending(); ++i)
        game.frame();
    ASSERT_FALSE(game.menu_pending());
    game.frame();
    EXPECT_NE(top(), sky) << "the sky is still drawn after the match ended";

    GAME = nullptr;
    game.menu.reset();
    end_menu::game.reset();
    std::filesystem::remove_all(root);
}

} // namespace

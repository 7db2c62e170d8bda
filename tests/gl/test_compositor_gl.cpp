// The compositor and the camera against a real OpenGL context (Mesa under Xvfb): what to_virtual
// says is under a screen pixel must be what the frame really shows there.
#include "end_menu/end_menu.hpp"
#include "game/Camera.hpp"
#include "game/Game.hpp"
#include "game_manager/Partie.hpp"
#include "platform/Sources.hpp"
#include "tools/ScreenSize.hpp"
#include "tools/gl_compositor.hpp"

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
        gl_compositor::init();
        gl_compositor::config();
    }
    static void TearDownTestSuite()
    {
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        // SDL_Quit would unload the GL driver before the leak check could name its own allocations.

    }
    void SetUp() override { Camera::create(std::filesystem::temp_directory_path()); }

    // The frame as drawn, top row first, RGBA.
    static std::vector<std::uint8_t> read_frame()
    {
        std::vector<std::uint8_t> px(static_cast<std::size_t>(kScreenW) * kScreenH * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kScreenW, kScreenH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        std::vector<std::uint8_t> flipped(px.size());
        const std::size_t row = static_cast<std::size_t>(kScreenW) * 4;
        for (int y = 0; y < kScreenH; ++y)
            std::copy_n(px.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(kScreenH - 1 - y) * row), row,
                        flipped.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row));
        return flipped;
    }
    static plat::Color at(const std::vector<std::uint8_t>& frame, int x, int y)
    {
        const auto i = (static_cast<std::size_t>(y) * kScreenW + static_cast<std::size_t>(x)) * 4;
        return {frame[i], frame[i + 1], frame[i + 2], frame[i + 3]};
    }

    static inline SDL_Window* window = nullptr;
    static inline SDL_GLContext context = nullptr;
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
    gl_compositor::cleangl();
    Camera::render();
    const auto frame = read_frame();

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
    Camera::render();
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

TEST_F(GlFixture, HudIsUploadedOnlyWhenRedrawnAndNeverWhenOff)
{
    Camera::_off_screen = plat::Surface(1920, 1080, false); // black scene
    Camera::maximise = false;
    Camera::zoom = 1;
    Camera::HUD = true;
    Camera::cache = false;
    Camera::_screen_UI.fill({255, 0, 0, 255});
    gl_compositor::cleangl();
    Camera::render();
    EXPECT_TRUE(Camera::cache);
    EXPECT_EQ(at(read_frame(), 400, 300), (plat::Color{255, 0, 0, 255}));

    // Cached: the new HUD picture is not uploaded, the last one is drawn again.
    Camera::_screen_UI.fill({0, 255, 0, 255});
    gl_compositor::cleangl();
    Camera::render();
    EXPECT_EQ(at(read_frame(), 400, 300), (plat::Color{255, 0, 0, 255}));

    // HUD off: nothing is drawn over the scene and the cache flag is left alone.
    Camera::HUD = false;
    Camera::cache = false;
    gl_compositor::cleangl();
    Camera::render();
    EXPECT_FALSE(Camera::cache);
    EXPECT_EQ(at(read_frame(), 400, 300), (plat::Color{0, 0, 0, 255}));

    // Redrawn HUD, cache cleared by the match: uploaded again.
    Camera::HUD = true;
    gl_compositor::cleangl();
    Camera::render();
    EXPECT_EQ(at(read_frame(), 400, 300), (plat::Color{0, 255, 0, 255}));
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
    plat::ManualTicks clock(0);
    plat::set_tick_source(&clock);
    const struct {
        std::uint32_t t;
        plat::Color expected;
    } cases[] = {{0, {200, 10, 10, 255}}, {149, {200, 10, 10, 255}}, {150, {10, 10, 200, 255}}, {300, {200, 10, 10, 255}}};
    for (const auto& c : cases) {
        clock.set(c.t);
        gl_compositor::cleangl();
        Camera::render_match();
        EXPECT_EQ(at(read_frame(), 400, 300), c.expected) << "t=" << c.t;
    }
    plat::set_tick_source(nullptr);
    std::filesystem::remove_all(root);
}

// The main loop's frame draws the sky behind the scene only while a match runs.
TEST_F(GlFixture, TheSkyShowsBehindAMatchAndNotInTheFrameTheMatchEnds)
{
    const plat::Color sky{200, 10, 10, 255};
    const auto root = sky_root(sky, sky);
    Camera::create(root);
    Game game;
    GAME = &game;
    // The top of the screen, where the map's scene is clear sky.
    auto top = [] { return at(read_frame(), kScreenW * 3 / 4, 3); };

    game.start_partie("perso_1", "perso_2");
    game.frame();
    EXPECT_EQ(top(), sky) << "no sky behind the match";

    // Side 1 is out: the match ends in the next frame's step, and the end screen's surface, not yet
    // drawn, is clear.
    for (const auto& p : game.partie->players())
        if (p->name.find("j1") != std::string::npos)
            p->kill();
    game.frame();
    ASSERT_EQ(game.partie, nullptr);
    const plat::Color shown = top();
    EXPECT_EQ((std::vector<int>{shown.r, shown.g, shown.b}), (std::vector<int>{0, 0, 0}))
        << "the sky was drawn after the match ended";

    GAME = nullptr;
    game.menu.reset();
    end_menu::game.reset();
    std::filesystem::remove_all(root);
}

} // namespace

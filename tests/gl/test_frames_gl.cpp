// Whole frames as the game draws them, against a plain composition of the same layers: every layer
// uploaded afresh with its mipmaps and drawn as one full blended quad, as the compositor's drawing
// steps describe. However the compositor saves work, the frame must come out pixel for pixel the same.
#include "game/Camera.hpp"
#include "game/Game.hpp"
#include "game_manager/Partie.hpp"
#include "menu_main/menu_main.hpp"
#include "tools/ScreenSize.hpp"
#include "tools/constant.hpp"
#include "tools/gl_compositor.hpp"
#include "tools/sprite_sheet.hpp"
#include "vellum/Menu_Manager.hpp"

#include "platform/Events.hpp"
#include "platform/Sources.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A window and context of a given size for one test; the compositor's textures are made in it.
// `composed`: match frames may be composed by the CPU, as the game does on a software renderer.
class Window {
public:
    Window(int w, int h, bool composed = false) : w_(w), h_(h)
    {
        window_ = SDL_CreateWindow("frames", 0, 0, w, h, SDL_WINDOW_OPENGL);
        if (window_)
            context_ = SDL_GL_CreateContext(window_);
        saved_ = ScreenSize::resolution;
        ScreenSize::resolution = vellum::Vector2(w, h);
        gl_compositor::init();
        gl_compositor::config();
        gl_compositor::cleangl(); // leaves the clear colour every later frame starts from
        if (context_ && composed)
            gl_compositor::init_presenter(window_);
        gl_compositor::allow_soft_frames(composed);
    }
    ~Window()
    {
        gl_compositor::allow_soft_frames(true);
        ScreenSize::resolution = saved_;
        if (context_)
            SDL_GL_DeleteContext(context_);
        if (window_)
            SDL_DestroyWindow(window_);
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool ok() const { return context_ != nullptr; }
    // What the game's next present would show.
    std::vector<std::uint8_t> shown() const { return gl_compositor::read_frame(w_, h_); }
    // The back buffer, where the plain composition draws.
    std::vector<std::uint8_t> read() const
    {
        glFinish();
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w_) * h_ * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }

private:
    int w_;
    int h_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    vellum::Vector2 saved_;
};

// The plain drawing: each layer in a texture of its own, refilled with glTexImage2D and its mipmaps,
// and drawn as one whole blended quad.
class PlainComposition {
public:
    PlainComposition() { glGenTextures(5, names_); }
    ~PlainComposition() { glDeleteTextures(5, names_); }
    PlainComposition(const PlainComposition&) = delete;
    PlainComposition& operator=(const PlainComposition&) = delete;

    // A match frame: the sky frame and the clouds at tick t, the scene at the camera's (x, y, zoom),
    // then the HUD when given.
    void match(std::uint32_t t, double x, double y, double zoom, const plat::Surface& scene, const plat::Surface* hud)
    {
        begin();
        const auto dir = PATH / "assets" / "environnement";
        sprite_sheet sky(dir / "background_sheet.png", 448, 252);
        upload(names_[0], sky.frame((t / 150) % sky.count()), false, GL_CLAMP_TO_EDGE);
        const auto bg = gl_compositor::fit(x, y, 448, 252, zoom);
        quad(names_[0], bg, zoom, 0);
        const double back_pan = gl_compositor::background::back_pan(t);
        const double front_pan = gl_compositor::background::front_pan(t);
        upload(names_[1], plat::Surface::load(dir / "cloud_back_sheet.png"), true, GL_CLAMP_TO_EDGE);
        quad(names_[1], gl_compositor::fit(back_pan, bg.y, 896, 252, zoom), zoom, -bg.x * zoom * 2);
        upload(names_[2], plat::Surface::load(dir / "cloud_front_sheet.png"), true, GL_CLAMP_TO_EDGE);
        quad(names_[2], gl_compositor::fit(front_pan, bg.y, 896, 252, zoom), zoom, -bg.x * zoom * 2);
        scene_and_hud(bg.x, bg.y, zoom, true, scene, hud);
    }
    // A menu frame: the scene alone, stretched to the screen, at the centre and the given zoom.
    void menu(const plat::Surface& scene, double zoom = 1)
    {
        begin();
        scene_and_hud(0, 0, zoom, false, scene, nullptr);
    }

private:
    static void begin()
    {
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    void scene_and_hud(double x, double y, double zoom, bool maximize, const plat::Surface& scene,
                       const plat::Surface* hud)
    {
        upload(names_[3], scene, true, GL_REPEAT);
        quad(names_[3], gl_compositor::fit(x, y, scene.width(), scene.height(), zoom, maximize), zoom, 0);
        if (hud) {
            upload(names_[4], *hud, true, GL_REPEAT);
            quad(names_[4], gl_compositor::PanResult{}, 1, 0);
        }
    }
    static void upload(GLuint name, const plat::Surface& s, bool rgba, GLint wrap)
    {
        std::vector<std::uint8_t> bytes;
        if (rgba)
            s.to_rgba(bytes);
        else
            s.to_rgb(bytes);
        const GLenum format = rgba ? GL_RGBA : GL_RGB;
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), s.width(), s.height(), 0, format, GL_UNSIGNED_BYTE,
                     bytes.data());
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    static void quad(GLuint name, const gl_compositor::PanResult& p, double zoom, double ox)
    {
        const auto [kx, ky] = p.stretch;
        glBindTexture(GL_TEXTURE_2D, name);
        glBegin(GL_QUADS);
        glTexCoord2d(p.x, p.y);
        glVertex2d(-zoom * kx + ox, zoom * ky);
        glTexCoord2d(p.x, p.y + 1);
        glVertex2d(-zoom * kx + ox, -zoom * ky);
        glTexCoord2d(p.x + 1, p.y + 1);
        glVertex2d(zoom * kx + ox, -zoom * ky);
        glTexCoord2d(p.x + 1, p.y);
        glVertex2d(zoom * kx + ox, zoom * ky);
        glEnd();
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    GLuint names_[5] = {};
};

// Where two frames differ: none, or the count and the first differing pixel (from the bottom row).
std::string differences(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want, int w)
{
    std::size_t count = 0;
    std::ostringstream first;
    for (std::size_t i = 0; i < got.size(); i += 4) {
        if (got[i] == want[i] && got[i + 1] == want[i + 1] && got[i + 2] == want[i + 2] && got[i + 3] == want[i + 3])
            continue;
        if (count++ == 0)
            first << " first at x " << (i / 4) % w << ", y from the bottom " << (i / 4) / w << ": got "
                  << int(got[i]) << "," << int(got[i + 1]) << "," << int(got[i + 2]) << " want " << int(want[i])
                  << "," << int(want[i + 1]) << "," << int(want[i + 2]);
    }
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ," + first.str();
}

struct View {
    double x, y, zoom;
    std::uint32_t t;
};

struct Screen {
    const char* name;
    int w, h;
    bool composed = false; // match frames composed by the CPU where they can be
};

class MatchFrames : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        plat::flush_events();
        clock.set(10000);
        plat::set_tick_source(&clock);
        plat::set_key_state_source(&keys);
        plat::rng().seed(11);
    }
    void TearDown() override
    {
        plat::flush_events();
        plat::set_tick_source(nullptr);
        plat::set_key_state_source(nullptr);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    plat::ManualTicks clock;
    plat::ManualKeyState keys;
};

// A real match a second into its first turn, with the turn's HUD, seen from several places; the
// sky and the clouds at several ticks.
TEST_P(MatchFrames, AreThePlainCompositionPixelForPixel)
{
    const Screen screen = GetParam();
    Window window(screen.w, screen.h, screen.composed);
    ASSERT_TRUE(window.ok()) << SDL_GetError();
    Camera::create(PATH);
    Game game;
    game.serialized = 1;
    game.partie = std::make_unique<Partie>();
    game.partie->add_player("j1.1", "perso_1");
    game.partie->add_player("j2.1", "perso_3", true);
    game.partie->add_player("j1.2", "perso_1", true);
    game.partie->add_player("j2.2", "perso_3", true);
    keys.press(SDL_SCANCODE_D); // the first key starts the turn's clock; the character walks
    for (int i = 0; i < 60; ++i) {
        game.partie->Update(game);
        clock.advance(16);
    }
    Camera::HUD = true;
    Camera::maximise = true;
    PlainComposition plain;
    std::vector<View> views{{0, 0, 1, 0},          {0.2, -0.1, 1.5, 4321}, {-0.4, 0.3, 2.7, 19999},
                            {0.05, 0.05, 1.1, 33333}, {3, 3, 3, 61234},     {-3, -3, 1.9, 150}};
    if (screen.composed) {
        // A composed frame takes the texel under each pixel centre from its own arithmetic, and only
        // near texel edges from the renderer: views anywhere, at any zoom, and at the edges' limits.
        std::uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) / double(1u << 24);
        };
        for (int i = 0; i < 24; ++i)
            views.push_back({next() - 0.5, next() - 0.5, 1 + next() * 3, static_cast<std::uint32_t>(next() * 90000)});
        views.push_back({3, -3, 2.5, 777});
        views.push_back({0, 0, 2, 0});
        // At the pan's limits, a zoom that puts every eleventh pixel centre on a texel edge: the
        // renderer's answers for the edge columns are taken again as the camera pans up and down,
        // and those for the edge rows as it pans sideways.
        for (const double y : {-3.0, -0.2, 0.1, 3.0})
            views.push_back({-3, y, 1.1, 5000});
        for (const double x : {-0.2, 0.15, 3.0})
            views.push_back({x, -3, 1.1, 5000});
    }
    int composed = 0;
    for (const View& v : views) {
        SCOPED_TRACE("view " + std::to_string(v.x) + ", " + std::to_string(v.y) + " zoom " + std::to_string(v.zoom) +
                     " at " + std::to_string(v.t) + " ms");
        clock.set(v.t);
        Camera::x = v.x;
        Camera::y = v.y;
        Camera::zoom = v.zoom;
        gl_compositor::cleangl();
        Camera::render_match();
        composed += gl_compositor::frame_composed();
        const auto got = window.shown();
        plain.match(v.t, v.x, v.y, v.zoom, Camera::_off_screen, &Camera::_screen_UI);
        EXPECT_EQ(differences(got, window.read(), screen.w), "");
    }
    if (screen.composed)
        EXPECT_GE(composed, static_cast<int>(views.size()) - 3) << "frames composed by the CPU";
    else
        EXPECT_EQ(composed, 0);
    game.partie.reset();
}

// A match frame drawn over the frame before it, redrawing only what changed, must be the whole frame:
// the clouds moving, the sky's next frame, the match's own steps, changes to the scene and the HUD
// (holes, opaque and half-transparent patches, at the screen's edges), nothing at all, another view.
TEST_P(MatchFrames, RedrawingOnlyTheChangesGivesTheWholeFrame)
{
    const Screen screen = GetParam();
    Window window(screen.w, screen.h, screen.composed);
    ASSERT_TRUE(window.ok()) << SDL_GetError();
    Camera::create(PATH);
    Game game;
    game.serialized = 1;
    game.partie = std::make_unique<Partie>();
    game.partie->add_player("j1.1", "perso_1");
    game.partie->add_player("j2.1", "perso_3", true);
    game.partie->add_player("j1.2", "perso_1", true);
    game.partie->add_player("j2.2", "perso_3", true);
    keys.press(SDL_SCANCODE_D);
    const auto steps = [&](int n) {
        for (int i = 0; i < n; ++i) {
            game.partie->Update(game);
            clock.advance(16);
        }
    };
    steps(30);
    Camera::HUD = true;
    Camera::maximise = true;
    Camera::x = 0;
    Camera::y = 0;
    Camera::zoom = 1;
    plat::Surface& scene = Camera::_off_screen;
    plat::Surface& hud = Camera::_screen_UI;
    const int w = scene.width();
    const int h = scene.height();
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"first frame", [] {}},
        {"the clouds moved", [&] { clock.advance(16); }},
        {"the sky's next frame", [&] { clock.advance(150); }},
        {"a few steps of the match", [&] { steps(3); }},
        {"a hole in the island and a half-transparent band across the sky",
         [&] {
             scene.fill(plat::Color{0, 0, 0, 0}, plat::Rect(w / 3, h * 2 / 3, 101, 77));
             scene.fill(plat::Color{200, 40, 40, 120}, plat::Rect(0, h / 5, w, 19));
         }},
        {"the hole filled, an opaque patch in the sky, a change at the far corner",
         [&] {
             clock.advance(16);
             scene.fill(plat::Color{10, 200, 90, 255}, plat::Rect(w / 3, h * 2 / 3, 101, 77));
             scene.fill(plat::Color{10, 20, 200, 255}, plat::Rect(w / 2, 0, 150, 90));
             scene.fill(plat::Color{250, 250, 0, 255}, plat::Rect(w - 5, h - 3, 5, 3));
         }},
        {"the HUD changed at its edges and over the sky",
         [&] {
             hud.fill(plat::Color{255, 255, 255, 200}, plat::Rect(0, 0, 9, 4));
             hud.fill(plat::Color{0, 0, 0, 0}, plat::Rect(0, hud.height() - 40, hud.width(), 40));
             hud.fill(plat::Color{90, 0, 90, 255}, plat::Rect(hud.width() - 3, 200, 3, 30));
         }},
        {"nothing", [] {}},
        {"the clouds moved a long way and the sky changed", [&] { clock.advance(7777); }},
        {"another view", [] { Camera::Update(0.1, -0.05, 1.6); }},
        {"a step at the new view", [&] { steps(1); }},
        {"the patch in the sky taken away", [&] { scene.fill(plat::Color{0, 0, 0, 0}, plat::Rect(w / 2, 0, 150, 90)); }},
    };
    PlainComposition plain;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.make();
        const double x = Camera::x;
        const double y = Camera::y;
        gl_compositor::cleangl(false);
        Camera::render_match(true);
        const auto got = window.shown();
        // The plain composition draws into the same back buffer: when it matches, the next frame
        // starts from exactly the frame it expects.
        plain.match(clock.now_ms(), x, y, Camera::zoom, scene, &hud);
        ASSERT_EQ(differences(got, window.read(), screen.w), "");
    }
    game.partie.reset();
}

INSTANTIATE_TEST_SUITE_P(Screens, MatchFrames,
                         ::testing::Values(Screen{"full_hd", 1920, 1080}, Screen{"four_by_three", 1280, 960},
                                           Screen{"full_hd_composed", 1920, 1080, true},
                                           Screen{"four_by_three_composed", 1280, 960, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MenuFrames, TheMainMenuIsThePlainCompositionPixelForPixel)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    {
        Window window(1920, 1080);
        ASSERT_TRUE(window.ok()) << SDL_GetError();
        Camera::create(PATH);
        Game game;
        Game* saved = GAME;
        GAME = &game;
        menu_main::setup_manager();
        menu_main::game->Update();
        Camera::HUD = false;
        Camera::maximise = false;
        Camera::zoom = 1;
        gl_compositor::cleangl();
        Camera::render();
        const auto got = window.read();
        PlainComposition plain;
        plain.menu(Camera::_off_screen);
        EXPECT_EQ(differences(got, window.read(), 1920), "");
        menu_main::game.reset();
        GAME = saved;
    }
    plat::flush_events();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// A menu frame drawn over the frame before it, redrawing only what changed, must be the whole frame:
// changes that make tiles see-through, opaque again, half transparent, at the screen's edges, none at
// all, then a new zoom and back. Drawn by the renderer, and composed by the CPU where it can be.
TEST(MenuFrames, RedrawingOnlyTheChangesGivesTheWholeFrame)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    for (const bool composing : {false, true}) {
        SCOPED_TRACE(composing ? "composed by the CPU" : "drawn by the renderer");
        Window window(1920, 1080, composing);
        ASSERT_TRUE(window.ok()) << SDL_GetError();
        Camera::create(PATH);
        Game game;
        Game* saved = GAME;
        GAME = &game;
        menu_main::setup_manager();
        menu_main::game->Update();
        Camera::HUD = false;
        Camera::maximise = false;
        Camera::zoom = 1;
        plat::Surface& scene = Camera::_off_screen;
        const int w = scene.width();
        const int h = scene.height();
        struct Change {
            const char* what;
            std::function<void()> make;
        };
        const Change changes[] = {
            {"first frame", [] {}},
            {"a hole and a half-transparent band",
             [&] {
                 scene.fill(plat::Color{0, 0, 0, 0}, plat::Rect(w / 3, h / 3, 101, 77));
                 scene.fill(plat::Color{200, 40, 40, 120}, plat::Rect(0, h / 2, w, 19));
             }},
            {"the hole filled again, a change at the far corner",
             [&] {
                 scene.fill(plat::Color{10, 200, 90, 255}, plat::Rect(w / 3, h / 3, 101, 77));
                 scene.fill(plat::Color{250, 250, 0, 255}, plat::Rect(w - 5, h - 3, 5, 3));
             }},
            {"one pixel", [&] { scene.fill(plat::Color{1, 2, 3, 255}, plat::Rect(777, 333, 1, 1)); }},
            {"nothing", [] {}},
            {"another zoom", [] { Camera::zoom = 1.3; }},
            {"a change at the new zoom", [&] { scene.fill(plat::Color{0, 0, 255, 40}, plat::Rect(w / 2, 0, 60, h)); }},
            {"zoom 1 again", [] { Camera::zoom = 1; }},
            {"a change back at zoom 1", [&] { scene.fill(plat::Color{90, 9, 200, 77}, plat::Rect(3, 5, 700, 300)); }},
        };
        PlainComposition plain;
        int composed = 0;
        for (const Change& change : changes) {
            SCOPED_TRACE(change.what);
            change.make();
            gl_compositor::cleangl(false);
            Camera::render(true);
            composed += gl_compositor::frame_composed();
            const auto got = window.shown();
            // The plain composition draws into the same back buffer: when it matches, the next frame
            // starts from exactly the frame it expects.
            plain.menu(scene, Camera::zoom);
            ASSERT_EQ(differences(got, window.read(), 1920), "");
        }
        // Every frame but the two at zoom 1.3.
        EXPECT_EQ(composed, composing ? static_cast<int>(std::size(changes)) - 2 : 0);
        menu_main::game.reset();
        GAME = saved;
    }
    plat::flush_events();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

} // namespace

// Every backend's frames against an oracle that reads the same layer list plainly: each pixel shows the
// texel under its centre, found in long double from the placement's corners, blended in 8-bit
// arithmetic over black. Where a centre lies on a texel edge (or a quad's edge) to within the rounding
// band, either side is right; everywhere else the pixel must be the oracle's exactly.
#include "game/Camera.hpp"
#include "game/Game.hpp"
#include "game_manager/Partie.hpp"
#include "menu_main/menu_main.hpp"
#include "render/Backends.hpp"
#include "render/Compose.hpp"
#include "render/Sampling.hpp"
#include "render/ScreenSize.hpp"
#include "game/constant.hpp"
#include "vellum/Menu_Manager.hpp"

#include "platform/Events.hpp"
#include "platform/Sources.hpp"

#include "window_pixels.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A window and context of a given size; the screen the camera sees is the window.
class Window {
public:
    Window(int w, int h) : w_(w), h_(h)
    {
        window_ = SDL_CreateWindow("layers", 0, 0, w, h, SDL_WINDOW_OPENGL);
        if (window_)
            context_ = SDL_GL_CreateContext(window_);
        saved_ = ScreenSize::resolution;
        ScreenSize::resolution = vellum::Vector2(w, h);
    }
    ~Window()
    {
        ScreenSize::resolution = saved_;
        if (context_)
            SDL_GL_DeleteContext(context_);
        if (window_)
            SDL_DestroyWindow(window_);
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool ok() const { return context_ != nullptr; }
    SDL_Window* sdl() const { return window_; }
    int w() const { return w_; }
    int h() const { return h_; }

private:
    int w_;
    int h_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    vellum::Vector2 saved_;
};

enum class Kind { Gpu, CpuShared, CpuQuad };

const char* name_of(Kind k)
{
    switch (k) {
    case Kind::Gpu:
        return "gpu";
    case Kind::CpuShared:
        return "cpu_shared_memory";
    case Kind::CpuQuad:
        return "cpu_one_quad";
    }
    return "";
}

std::unique_ptr<render::Backend> make(Kind k, const Window& window)
{
    auto b = k == Kind::Gpu ? render::make_gpu_backend(window.sdl())
                            : render::make_cpu_backend(window.sdl(), k == Kind::CpuShared);
    b->set_view(window.w(), window.h(), plat::Rect(0, 0, window.w(), window.h()));
    return b;
}

// What one axis of a layer shows at a pixel centre: nothing, one texel, or (on an edge) either of two;
// `maybe`: the centre lies on the quad's own edge, where the layer may or may not be drawn.
struct Under {
    bool covered = false;
    bool maybe = false;
    int a = 0;
    int b = 0;
};

int wrapped(long long t, int n, render::Edge edge)
{
    if (edge == render::Edge::Clamp)
        return static_cast<int>(std::clamp<long long>(t, 0, n - 1));
    return static_cast<int>(((t % n) + n) % n);
}

// `lo` and `hi`: the quad's edges in normalised screen coordinates, in the order the texture runs;
// `centre` the pixel centre's coordinate; `t0` the texture coordinate at `lo`; `n` texels.
Under under(long double lo, long double hi, long double t0, int n, long double centre, render::Edge edge)
{
    Under u;
    const long double span = hi - lo;
    const long double from = (centre - lo) / span; // 0 at lo, 1 at hi
    // The band in screen terms: the rounding band of a texel, at least a millionth of the span.
    const long double slack = 1e-6L;
    if (from < -slack || from >= 1 + slack)
        return u;
    u.covered = true;
    u.maybe = std::fabs(from) <= slack || std::fabs(from - 1) <= slack;
    const long double t = (t0 + from) * n;
    const long double f = std::floor(t);
    auto k = static_cast<long long>(f);
    u.a = u.b = wrapped(k, n, edge);
    if (t - f < render::edge_band)
        u.a = wrapped(k - 1, n, edge);
    else if (f + 1 - t < render::edge_band)
        u.b = wrapped(k + 1, n, edge);
    return u;
}

using Rgb = std::uint32_t; // 0xRRGGBB

Rgb over(Rgb dst, const std::uint8_t* texel, bool blended)
{
    const int a = blended ? texel[3] : 255;
    const auto ch = [&](int shift, int src) {
        return static_cast<Rgb>(render::blend8(src, static_cast<int>(dst >> shift & 0xFF), a)) << shift;
    };
    return ch(16, texel[0]) | ch(8, texel[1]) | ch(0, texel[2]);
}

// Where the shown frame (RGBA, rows top first) is not the oracle's: "" when nowhere.
std::string differences(const render::Frame& frame, int w, int h, const std::vector<std::uint8_t>& shown,
                        int* on_edges = nullptr)
{
    struct Axes {
        std::vector<Under> columns;
        std::vector<Under> rows;
    };
    std::vector<Axes> axes;
    for (const render::Layer& l : frame.layers) {
        const render::Placement& p = l.at;
        Axes a;
        for (int x = 0; x < w; ++x) {
            const long double centre = (2.0L * x + 1) / w - 1;
            a.columns.push_back(under(-p.zoom * p.kx + p.ox, p.zoom * p.kx + p.ox, p.x, l.picture->width(), centre, l.edge));
        }
        for (int y = 0; y < h; ++y) {
            // The texture runs from the quad's top down; so do screen rows, from y = 1 down.
            const long double centre = 1 - (2.0L * y + 1) / h;
            a.rows.push_back(under(-(p.zoom * p.ky + p.oy), -(-p.zoom * p.ky + p.oy), p.y, l.picture->height(), -centre,
                                   l.edge));
        }
        axes.push_back(std::move(a));
    }
    std::size_t count = 0;
    int edges = 0;
    std::ostringstream first;
    std::vector<Rgb> may;
    std::vector<Rgb> next;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            may.assign(1, 0);
            for (std::size_t k = 0; k < frame.layers.size(); ++k) {
                const render::Layer& l = frame.layers[k];
                const Under& c = axes[k].columns[static_cast<std::size_t>(x)];
                const Under& r = axes[k].rows[static_cast<std::size_t>(y)];
                if (!c.covered || !r.covered)
                    continue;
                next.clear();
                if (c.maybe || r.maybe)
                    next = may;
                const bool blended = l.blend == render::Blend::Alpha && l.picture->has_alpha();
                for (const Rgb d : may)
                    for (const int i : {c.a, c.b})
                        for (const int j : {r.a, r.b})
                            next.push_back(over(d, l.picture->row(j) + static_cast<std::size_t>(i) * 4, blended));
                std::sort(next.begin(), next.end());
                next.erase(std::unique(next.begin(), next.end()), next.end());
                std::swap(may, next);
            }
            const std::uint8_t* s = &shown[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                            static_cast<std::size_t>(x)) * 4];
            const Rgb got = static_cast<Rgb>(s[0]) << 16 | static_cast<Rgb>(s[1]) << 8 | s[2];
            edges += may.size() > 1;
            if (std::find(may.begin(), may.end(), got) != may.end())
                continue;
            if (count++ == 0)
                first << " first at (" << x << ", " << y << "): shown " << std::hex << got << ", oracle " << may.front()
                      << std::dec << (may.size() > 1 ? " or another on an edge" : "");
        }
    if (on_edges)
        *on_edges = edges;
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ," + first.str();
}

class Layers : public ::testing::TestWithParam<Kind> {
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

struct View {
    double x, y, zoom;
    std::uint32_t t; // the sky's frame and the clouds' drift
    bool hud;
};

// A real match a second into its first turn, with the turn's HUD, seen from several places, with the
// sky and the clouds at several ticks, on a wide screen and a 4:3 one; then the main menu.
TEST_P(Layers, TheGamesFramesAreTheOraclesOnEveryBackend)
{
    for (const auto& [sw, sh] : {std::pair{640, 360}, std::pair{480, 360}}) {
        SCOPED_TRACE(std::to_string(sw) + "x" + std::to_string(sh));
        Window window(sw, sh);
        ASSERT_TRUE(window.ok()) << SDL_GetError();
        const auto backend = make(GetParam(), window);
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
        keys.release(SDL_SCANCODE_D);
        Camera::maximise = true;
        const View views[] = {{0, 0, 1, 0, true},          {0.2, -0.1, 1.5, 4321, true}, {-0.4, 0.3, 2.7, 19999, false},
                              {0.05, 0.05, 1.1, 33333, true}, {3, 3, 3, 61234, true},    {-3, -3, 1.9, 150, false},
                              {0, 0, 2, 0, true}};
        for (const View& v : views) {
            SCOPED_TRACE("view " + std::to_string(v.x) + ", " + std::to_string(v.y) + " zoom " + std::to_string(v.zoom) +
                         " at " + std::to_string(v.t) + " ms" + (v.hud ? "" : ", no HUD"));
            Camera::x = v.x;
            Camera::y = v.y;
            Camera::zoom = v.zoom;
            Camera::HUD = v.hud;
            const render::Frame frame = Camera::frame(true, v.t);
            ASSERT_EQ(frame.layers.size(), v.hud ? 5u : 4u);
            backend->draw(frame);
            EXPECT_EQ(differences(frame, sw, sh, backend->read_window()), "");
        }
        game.partie.reset();

        Game* saved = GAME;
        GAME = &game;
        menu_main::setup_manager();
        menu_main::game->Update();
        Camera::HUD = false;
        Camera::maximise = false;
        Camera::zoom = 1;
        Camera::x = Camera::y = 0;
        const render::Frame menu = Camera::frame(false, 0);
        backend->draw(menu);
        EXPECT_EQ(differences(menu, sw, sh, backend->read_window()), "") << "the main menu";
        menu_main::game.reset();
        GAME = saved;
    }
}

// A picture whose every texel differs from its neighbours, with every kind of alpha: a wrong texel,
// a wrong blend or a layer drawn where its quad is not all show.
plat::Surface coded(int w, int h, std::uint32_t seed, bool alpha)
{
    plat::Surface s(w, h, alpha);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = s.row(y);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = rng();
            row[x * 4] = static_cast<std::uint8_t>(v);
            row[x * 4 + 1] = static_cast<std::uint8_t>(v >> 8);
            row[x * 4 + 2] = static_cast<std::uint8_t>(v >> 16);
            const int kind = static_cast<int>(v >> 24) % 4; // clear, opaque, or half-seen
            row[x * 4 + 3] = static_cast<std::uint8_t>(!alpha || kind == 1 ? 255 : kind == 0 ? 0 : (v >> 24) | 1);
        }
    }
    return s;
}

// Placements the game never makes but a backend must still draw as the list says: a quad smaller than
// the screen and off its centre, pictures repeated and clamped beyond their edges, magnifications that
// put pixel centres exactly on texel edges, and a minified picture.
TEST_P(Layers, EveryPlacementIsTheOraclesOnEveryBackend)
{
    Window window(320, 240);
    ASSERT_TRUE(window.ok()) << SDL_GetError();
    const auto backend = make(GetParam(), window);
    const plat::Surface bottom = coded(40, 30, 1, false);
    const plat::Surface middle = coded(64, 48, 2, true);
    const plat::Surface top = coded(500, 300, 3, true);
    using render::Blend;
    using render::Edge;
    struct Case {
        const char* name;
        render::Placement bottom, middle, top;
        Edge middle_edge;
    };
    const Case cases[] = {
        {"whole screen", {}, {}, {}, Edge::Clamp},
        // Half a pixel across and down: every sixteenth column and row of centres lies on a texel edge.
        {"magnified twice: centres on texel edges", {0, 0, 2, 1, 1, 1.0 / 320, 1.0 / 240},
         {0.25, 0.25, 2, 1, 1, 1.0 / 320, 1.0 / 240}, {}, Edge::Repeat},
        {"a small quad off centre", {}, {0.1, -0.2, 0.4, 1, 1, 0.3, -0.25}, {0, 0, 0.5, 1, 1, -0.4, 0.4}, Edge::Repeat},
        {"clamped beyond the edges", {0.3, -0.4, 1.3, 1.2, 1, 0, 0}, {-0.7, 0.6, 1, 1, 1, 0, 0}, {}, Edge::Clamp},
        {"repeated beyond the edges", {}, {-1.6, 2.3, 1.7, 1.5, 1, 0.1, 0}, {0.5, 0.5, 1, 1, 1, 0, 0}, Edge::Repeat},
        {"a quad wider than the screen", {}, {0, 0, 3.5, 1, 1.25, 2.2, 0}, {0.01, 0.02, 1.001, 1, 1, 0, 0}, Edge::Clamp},
    };
    for (const Case& c : cases) {
        const render::Frame frame{{{&bottom, c.bottom, Blend::Replace, Edge::Clamp},
                                   {&middle, c.middle, Blend::Alpha, c.middle_edge},
                                   {&top, c.top, Blend::Alpha, Edge::Repeat}}};
        backend->draw(frame);
        int edges = 0;
        EXPECT_EQ(differences(frame, window.w(), window.h(), backend->read_window(), &edges), "") << c.name;
        if (std::string(c.name).starts_with("magnified")) {
            EXPECT_GT(edges, 0) << "the case puts no centre on an edge";
        }
    }
}

// A picture changed between two frames shows its new pixels in the second: a backend that keeps
// pictures (as textures) must see the change.
TEST_P(Layers, APictureChangedBetweenFramesShowsItsNewPixels)
{
    Window window(320, 180);
    ASSERT_TRUE(window.ok()) << SDL_GetError();
    const auto backend = make(GetParam(), window);
    plat::Surface scene = coded(160, 90, 4, true);
    const render::Frame frame{{{&scene, render::whole_screen, render::Blend::Alpha, render::Edge::Repeat}}};
    backend->draw(frame);
    backend->present();
    scene.fill({10, 200, 30, 255}, plat::Rect(20, 10, 50, 40));
    scene.fill({0, 0, 0, 0}, plat::Rect(100, 50, 30, 30));
    backend->draw(frame);
    const auto shown = backend->read_window();
    EXPECT_EQ(differences(frame, 320, 180, shown), "");
    EXPECT_EQ(shown[(30 * 320 + 80) * 4 + 1], 200) << "the new green patch is not shown";
}

// Shown again with nothing drawn since (a frame held while a scene is built), the window keeps the
// last frame, even though the pictures changed in between.
TEST_P(Layers, PresentedAgainTheLastFrameStays)
{
    Window window(320, 180);
    ASSERT_TRUE(window.ok()) << SDL_GetError();
    const auto backend = make(GetParam(), window);
    plat::Surface scene = coded(160, 90, 5, true);
    const render::Frame frame{{{&scene, render::whole_screen, render::Blend::Alpha, render::Edge::Repeat}}};
    backend->draw(frame);
    const auto first = backend->read_window();
    backend->present();
    scene.fill({255, 255, 255, 255});
    backend->present();
    EXPECT_EQ(backend->read_window(), first);
}

// A view that reaches past the window (a caller's mistake) is not drawn out of it: the frame fills
// the window instead.
TEST_P(Layers, AViewPastTheWindowFillsIt)
{
    Window window(320, 180);
    ASSERT_TRUE(window.ok()) << SDL_GetError();
    const auto backend = make(GetParam(), window);
    backend->set_view(320, 180, plat::Rect(200, 100, 320, 180));
    EXPECT_EQ(backend->view(), plat::Rect(0, 0, 320, 180));
    const plat::Surface scene = coded(160, 90, 7, true);
    const render::Frame frame{{{&scene, render::whole_screen, render::Blend::Alpha, render::Edge::Repeat}}};
    backend->draw(frame);
    EXPECT_EQ(differences(frame, 320, 180, backend->read_window()), "");
}

INSTANTIATE_TEST_SUITE_P(Backends, Layers, ::testing::Values(Kind::Gpu, Kind::CpuShared, Kind::CpuQuad),
                         [](const auto& info) { return std::string(name_of(info.param)); });

// The picture put by X shared memory is the one the window then holds, black around a view smaller
// than the window.
TEST(SharedMemoryScreen, TheWindowShowsTheComposedFrame)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    {
        Window window(320, 240);
        ASSERT_TRUE(window.ok()) << SDL_GetError();
        SDL_ShowWindow(window.sdl());
        auto backend = render::make_cpu_backend(window.sdl(), true);
        ASSERT_STREQ(backend->name(), "cpu (X shared memory)");
        backend->set_view(320, 240, plat::Rect(0, 30, 320, 180)); // a 16:9 frame in a 4:3 window
        const plat::Surface picture = coded(64, 36, 6, false);
        backend->draw({{{&picture, render::whole_screen, render::Blend::Replace, render::Edge::Clamp}}});
        backend->present();
        const auto composed = backend->read_window();

        const std::vector<std::uint32_t> held = window_pixels(window.sdl(), 320, 240);
        ASSERT_EQ(held.size(), 320u * 240u);
        int differ = 0;
        for (std::size_t i = 0; i < held.size(); ++i) {
            const std::uint8_t* c = &composed[i * 4];
            differ += held[i] != (static_cast<std::uint32_t>(c[0]) << 16 | static_cast<std::uint32_t>(c[1]) << 8 | c[2]);
        }
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(composed[(10 * 320 + 100) * 4], 0) << "the band above the view is not black";
        const auto c = &composed[(120 * 320 + 100) * 4];
        const auto t = picture.row(18) + 20 * 4; // (100 + 0.5) / 320 * 64 = 20.1, (90 + 0.5) / 180 * 36 = 18.1
        EXPECT_EQ((std::vector<int>{c[0], c[1], c[2]}), (std::vector<int>{t[0], t[1], t[2]}));
    }
    plat::flush_events();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

} // namespace

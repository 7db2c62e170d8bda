// gullstrike-bench: per-frame costs of the hot paths, one line per figure:
//   NAME: median X ms, p95 Y ms
// Run by hand on a quiet machine; the test suite never runs it.
#include "platform/Mask.hpp"
#include "platform/Surface.hpp"
#include "game/Camera.hpp"
#include "game/Game.hpp"
#include "game_effect/particule.hpp"
#include "game_manager/Partie.hpp"
#include "map/render_map.hpp"
#include "mobs/player.hpp"
#include "platform/Events.hpp"
#include "platform/Sources.hpp"
#include "input/Keyboard.hpp"
#include "render/ScreenSize.hpp"
#include "game/constant.hpp"
#include "audio/generate_music.hpp"
#include "render/Compose.hpp"
#include "animation/sprite_sheet.hpp"
#include "weapons/Bullet.hpp"
#include "vellum/Button.hpp"
#include "end_menu/end_menu.hpp"
#include "menu_main/menu_main.hpp"
#include "vellum/Menu.hpp"
#include "vellum/Menu_Manager.hpp"
#include "vellum/ScrollableBox.hpp"
#include "vellum/textZone.hpp"
#include "platform/Font.hpp"
#include "crews.hpp"
#include "online.hpp"
#include "verify.hpp"
#include "real_frames.hpp"
#include "start_game.hpp"
#include "x_player.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <string>
#include <vector>

namespace {

void report(const std::string& name, int runs, const std::function<void()>& body)
{
    for (int i = 0; i < std::max(3, runs / 20); ++i)
        body(); // warm caches and allocators
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        body();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double p95 = ms[std::min(ms.size() - 1, static_cast<std::size_t>(static_cast<double>(ms.size()) * 0.95))];
    std::printf("%s: median %.4f ms, p95 %.4f ms\n", name.c_str(), median, p95);
    std::fflush(stdout);
}

// An island-shaped terrain: solid below a wavy ground line, the size of the map.
plat::Surface synthetic_map()
{
    plat::Surface map(1536, 864, true);
    for (int x = 0; x < 1536; ++x) {
        const int ground = 500 + static_cast<int>(80 * std::sin(x / 90.0) + 30 * std::sin(x / 23.0));
        map.fill({194, 133, 105, 255}, plat::Rect(x, ground, 1, 864 - ground));
    }
    return map;
}

volatile long long sink = 0; // keeps results alive

// CPU time the real worker process spends per chunk at a fixed factor, over `chunks` chunks.
double worker_cpu_ms_per_chunk(generator& gn, double factor, int chunks)
{
    gn.reset();
    gn.sound_factor.set(factor);
    for (int i = 0; i < 8; ++i) // let the smoothing settle on the factor
        (void)gn.Sounds_buffer.get(std::chrono::seconds(10));
    auto cpu_ticks = [&] {
        std::FILE* f = std::fopen(("/proc/" + std::to_string(gn.p.pid()) + "/stat").c_str(), "r");
        char buf[1024] = {};
        const std::size_t n = f ? std::fread(buf, 1, sizeof buf - 1, f) : 0;
        if (f)
            std::fclose(f);
        const char* after = std::strrchr(buf, ')');
        unsigned long utime = 0, stime = 0;
        if (n && after)
            std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime);
        return static_cast<double>(utime + stime);
    };
    const double before = cpu_ticks();
    for (int i = 0; i < chunks; ++i)
        (void)gn.Sounds_buffer.get(std::chrono::seconds(10));
    return (cpu_ticks() - before) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK)) / chunks;
}

// A scripted match scene on the generated map: four characters walking and jumping, a grenade in
// flight and about 200 particles. Times the per-frame update of the bodies and the particles.
void match_scene()
{
    plat::ManualTicks clock(10000);
    plat::ManualKeyState keys;
    plat::set_tick_source(&clock);
    plat::set_key_state_source(&keys);
    ScreenSize::resolution = vellum::Vector2(1920, 1080);
    Camera::create(PATH);
    Game game;
    game.serialized = 1;
    game.partie = std::make_unique<Partie>();
    Partie& partie = *game.partie;
    const std::pair<const char*, double> places[] = {{"j1.1", 160}, {"j2.1", 1030}, {"j1.2", 400}, {"j2.2", 1235}};
    for (const auto& [name, x] : places) {
        const FrameSize idle = TEAM.at("perso_1").idle;
        partie.mobs.add(std::make_shared<Player>(name, Vec2{x, 50}, Vec2{double(idle.w), double(idle.h)}, "perso_1"));
    }
    const auto right = SDL_GetScancodeFromKey(Keyboard::right.key);
    const auto left = SDL_GetScancodeFromKey(Keyboard::left.key);
    const auto jump = SDL_GetScancodeFromKey(Keyboard::jump.key);
    long long frame_no = 0;
    auto step = [&] {
        ++frame_no;
        keys.release_all();
        keys.press((frame_no / 60) % 2 ? left : right);
        if (frame_no % 45 < 3)
            keys.press(jump);
        bool grenade_flying = false;
        for (const auto& mob : partie.mobs.sprites())
            grenade_flying |= dynamic_cast<Grenade*>(mob.get()) != nullptr;
        if (!grenade_flying)
            partie.mobs.add(std::make_shared<Grenade>(Vec2{768, 150}, std::pair{14, 7}, PATH / "assets/laser/grenade.png",
                                                      50, 60, 1, 1.2, 0.9, frame_no % 2 == 0, nullptr));
        while (partie.group_particle.size() < 200)
            partie.group_particle.add(std::make_shared<Particule>(
                30, Vec2{plat::rng().uniform(100, 1400), plat::rng().uniform(100, 700)}, 5, Vec2{1, -1}, 1,
                plat::Color{255, 255, 220, 255}));

        auto gravity = std::make_unique<GravityEvent>();
        gravity->serialized = game.serialized;
        plat::post_event(GRAVITY, std::move(gravity));
        for (const auto& event : plat::drain_events())
            for (const auto& mob : partie.mobs.sprites())
                mob->handle(event, game);
        partie.mobs.update(game);
        partie.group_particle.update(game.serialized);
        clock.advance(16);
        // Characters that fell off are put back, so four stay in play.
        for (const auto& p : partie.players())
            if (!p->visible) {
                p->visible = true;
                p->rect.x = 600;
                p->rect.y = 50;
            }
    };
    for (int i = 0; i < 240; ++i)
        step(); // land, and reach a steady number of particles
    report("match scene: 4 characters, a grenade, ~200 particles (bodies + particles update)", 1200, step);
    plat::set_tick_source(nullptr);
    plat::set_key_state_source(nullptr);
}

// A new match of four characters, one per look, the first played by the keyboard.
void four_player_match(Game& game)
{
    game.partie = std::make_unique<Partie>();
    game.partie->add_player("j1.1", "perso_1");
    game.partie->add_player("j2.1", "perso_2", true);
    game.partie->add_player("j1.2", "perso_3", true);
    game.partie->add_player("j2.2", "perso_4", true);
}

// The whole match frame as the main loop runs it: Update (events, timeline, bodies, particles, map,
// the end test and Draw) and the RGBA export of the scene for the compositor.
void match_frame()
{
    plat::ManualTicks clock(10000);
    plat::ManualKeyState keys;
    plat::set_tick_source(&clock);
    plat::set_key_state_source(&keys);
    ScreenSize::resolution = vellum::Vector2(1920, 1080);
    Camera::create(PATH);
    Game game;
    game.serialized = 1;
    auto new_match = [&] { four_player_match(game); };
    new_match();
    const auto right = SDL_GetScancodeFromKey(Keyboard::right.key);
    const auto left = SDL_GetScancodeFromKey(Keyboard::left.key);
    const auto jump = SDL_GetScancodeFromKey(Keyboard::jump.key);
    long long frame_no = 0;
    std::vector<std::uint8_t> rgba;
    auto step = [&] {
        ++frame_no;
        Partie& partie = *game.partie;
        keys.release_all();
        keys.press((frame_no / 50) % 2 ? left : right);
        if (frame_no % 40 < 2)
            keys.press(jump);
        if (frame_no % 60 == 0)
            partie.mobs.add(std::make_shared<Grenade>(Vec2{700, 150}, std::pair{14, 7}, PATH / "assets/laser/grenade.png",
                                                      50, 60, 1, 1.2, 0.9, frame_no % 120 == 0, nullptr));
        while (partie.group_particle.size() < 200)
            partie.group_particle.add(std::make_shared<Particule>(
                30, Vec2{plat::rng().uniform(100, 1400), plat::rng().uniform(100, 700)}, 5, Vec2{1, -1}, 1,
                plat::Color{255, 255, 220, 255}));
        try {
            partie.Update(game);
        } catch (const EndPartie&) {
            new_match();
        }
        Camera::_off_screen.to_rgba(rgba);
        sink = sink + rgba[rgba.size() / 2];
        clock.advance(16);
    };
    for (int i = 0; i < 240; ++i)
        step();
    report("match frame: Update + Draw + RGBA export (busy scene)", 1200, step);
    game.partie.reset();
    plat::set_tick_source(nullptr);
    plat::set_key_state_source(nullptr);
}

// A match frame composed by the CPU: the sky, two clouds, a real match's scene and HUD, at the turn
// camera's zoom and a pan that moves every frame, at 1920x1080 and 2560x1440, on one thread and on two.
void composed_match_frame()
{
    plat::ManualTicks clock(10000);
    plat::ManualKeyState keys;
    plat::set_tick_source(&clock);
    plat::set_key_state_source(&keys);
    ScreenSize::resolution = vellum::Vector2(1920, 1080);
    Camera::create(PATH);
    Game game;
    game.serialized = 1;
    four_player_match(game);
    keys.press(SDL_GetScancodeFromKey(Keyboard::right.key));
    for (int i = 0; i < 120; ++i) {
        game.partie->Update(game);
        clock.advance(16);
    }
    for (const auto& [sw, sh] : {std::pair{1920, 1080}, std::pair{2560, 1440}}) {
        ScreenSize::resolution = vellum::Vector2(sw, sh);
        std::vector<std::uint32_t> out(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh));
        render::Composer composer;
        for (const int parts : {1, 2}) {
            int frame_no = 0;
            report("composed match frame " + std::to_string(sw) + "x" + std::to_string(sh) +
                       ": sky, clouds, scene and HUD at zoom 2.5, the camera moving (CPU, " + std::to_string(parts) +
                       (parts == 1 ? " thread)" : " threads)"),
                   200, [&] {
                       ++frame_no;
                       Camera::zoom = 2.5;
                       Camera::x = 0.1 * std::sin(frame_no * 0.05);
                       Camera::y = 0.3;
                       composer.prepare(Camera::frame(true, 10000 + static_cast<std::uint32_t>(frame_no) * 16), sw, sh);
                       std::vector<std::thread> beside;
                       for (int part = 1; part < parts; ++part)
                           beside.emplace_back([&, part] { composer.compose(out.data(), static_cast<std::size_t>(sw), part, parts); });
                       composer.compose(out.data(), static_cast<std::size_t>(sw), 0, parts);
                       for (auto& t : beside)
                           t.join();
                       sink = sink + out[out.size() / 2];
                   });
        }
    }
    ScreenSize::resolution = vellum::Vector2(1920, 1080);
    game.partie.reset();
    plat::set_tick_source(nullptr);
    plat::set_key_state_source(nullptr);
}

// A menu like the rules menu: a background, a few buttons and a scroll box whose children reach 2,800
// pixels, scrolled by the wheel every frame.
void menu_scroll_frame()
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("gullstrike-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto picture = [&](const std::string& file, int w, int h, plat::Color c) {
        plat::Surface p(w, h);
        p.fill(c);
        p.fill(plat::Color{0, 0, 0, 0}, plat::Rect(0, 0, w / 8, h / 8)); // a transparent corner, as real art has
        const fs::path path = dir / file;
        IMG_SavePNG(p.sdl(), path.c_str());
        return path;
    };
    plat::Surface screen(1920, 1080, true);
    vellum::Menu_Manager manager(
        vellum::ManagerOptions::drawing_into(screen, picture("bg.png", 480, 270, {40, 90, 140, 255})));
    manager.set_font(plat::default_font_path());
    manager.running = true;
    vellum::Menu& menu = vellum::Menu::create("Rules", manager);
    manager.set_actual_menu(menu);
    for (int i = 0; i < 3; ++i)
        menu.add_sprite([&] {
            auto b = std::make_shared<vellum::Button>("b", picture("button.png", 160, 80, {200, 160, 60, 255}), manager);
            b->set_scale(vellum::Vector2(2.0, 2.0));
            b->set_position(vellum::Vector2(0.18 + 0.3 * i, 0.9));
            return b;
        });
    auto box = menu.add_sprite([&] {
        auto b = std::make_shared<vellum::ScrollableBox>("box", plat::Point{1536, 734}, manager,
                                                         picture("thumb.png", 20, 40, {230, 230, 230, 200}));
        b->set_position(vellum::Vector2(0.5, 0.45));
        return b;
    });
    for (int row = 0; row < 14; ++row) {
        box->add_sprite([&] {
            auto s = std::make_shared<vellum::sprite>("board", picture("board.png", 1300, 180, {120, 70, 30, 255}), manager);
            s->set_position(vellum::Vector2(0.05, 20 + 200 * row), true, box.get());
            return s;
        });
        box->add_sprite([&] {
            auto t = std::make_shared<vellum::textZone>("t", vellum::Vector2(1100, 150), manager, true, "black");
            t->set_position(vellum::Vector2(0.1, 35 + 200 * row), true, box.get());
            t->set_text("Every character has three lives and the sea rises after every turn, so keep to the "
                        "high ground.", {true, false});
            return t;
        });
    }
    int frame = 0;
    report("menu frame: scroll box with " + std::to_string(box->get_max() + box->rect.h) + " px of content", 600, [&] {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = (frame++ / 150) % 2 == 0 ? -3 : 3;
        SDL_PushEvent(&e);
        manager.Update();
        sink = sink + screen.get_at(960, 540).r;
    });
    fs::remove_all(dir);
}

// Each menu of the game as the main loop steps it: the manager's Update (events, per-frame steps,
// drawing) and the RGBA export of the menu surface for the compositor.
void game_menu_frames()
{
    plat::ManualTicks clock(10000);
    plat::set_tick_source(&clock);
    ScreenSize::resolution = vellum::Vector2(1920, 1080);
    Camera::create(PATH);
    std::vector<std::uint8_t> rgba;
    auto measure = [&](const std::string& label, vellum::Menu_Manager& manager) {
        report("menu frame: " + label + " (Update + RGBA export)", 300, [&] {
            clock.advance(16);
            manager.Update();
            Camera::_off_screen.to_rgba(rgba);
            sink = sink + rgba[rgba.size() / 2];
        });
    };
    report("menu tree build (setup_manager)", 5, [] { menu_main::setup_manager(); });
    for (const char* name : {"Principal", "Play", "Settings", "Keybinds", "Rules", "Credits"}) {
        menu_main::setup_manager();
        vellum::Menu_Manager& manager = *menu_main::game;
        for (vellum::Menu* m : manager.menus())
            if (m->name == name)
                manager.set_actual_menu(*m);
        measure(name, manager);
    }
    menu_main::game.reset();
    end_menu::setup_manager("perso_2", "perso_1");
    measure("end screen", *end_menu::game);
    end_menu::game.reset();
    plat::set_tick_source(nullptr);
}

// The real program from its start to its first menu frame on screen: the time until the main
// menu's play button shows on the X display. Needs a display (run the bench under xvfb-run).
void startup_to_first_menu_frame(const std::string& root)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::printf("start-up to the first menu frame: skipped (no X display)\n");
        return;
    }
    const Window screen_root = DefaultRootWindow(display);
    auto play_button_shown = [&] {
        XImage* pixel = XGetImage(display, screen_root, 960, 432, 1, 1, AllPlanes, ZPixmap);
        const bool shown = pixel && XGetPixel(pixel, 0, 0) != 0;
        if (pixel)
            XDestroyImage(pixel);
        return shown;
    };
    std::vector<double> ms;
    for (int run = 0; run < 5; ++run) {
        while (play_button_shown()) // the previous run's picture must be gone first
            usleep(10000);
        const auto t0 = std::chrono::steady_clock::now();
        const pid_t game = start_game(root);
        while (!play_button_shown() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(30))
            usleep(2000);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        kill(game, SIGTERM);
        waitpid(game, nullptr, 0);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("start-up to the first menu frame (real program, 5 runs): median %.1f ms, max %.1f ms\n",
                ms[ms.size() / 2], ms.back());
    XCloseDisplay(display);
}

// Resident memory of the real program, in MiB, from /proc; 0 when it cannot be read.
double resident_mib(pid_t pid)
{
    std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status)
        return 0;
    char line[256];
    double kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %lf kB", &kib) == 1)
            break;
    std::fclose(status);
    return kib / 1024;
}

// The real program played as a player would, through XTest: ten matches, each started from the
// main menu (E, E), played for a few seconds and left with the pause key back to the menu. Reports
// the resident memory at the first menu and after each match.
void memory_over_ten_matches(const std::string& root)
{
    if (!std::getenv("DISPLAY")) {
        std::printf("resident memory over ten matches: skipped (no X display)\n");
        return;
    }
    using namespace std::chrono_literals;
    e2e::XPlayer x;
    const pid_t game = start_game(root);
    // The main menu is there once its play button shows and the picture holds still.
    const int bx = 760, by = 380, bw = 400, bh = 110;
    auto wait_menu = [&](const e2e::Screenshot* like) {
        const auto t0 = std::chrono::steady_clock::now();
        e2e::Screenshot last = x.screenshot();
        while (std::chrono::steady_clock::now() - t0 < 60s) {
            std::this_thread::sleep_for(250ms);
            e2e::Screenshot now = x.screenshot();
            const bool still = now.difference(last, bx, by, bw, bh) < 0.01 && now.at(960, 432) != e2e::Rgb{};
            if (still && (!like || now.difference(*like, bx, by, bw, bh) < 0.05))
                return now;
            last = std::move(now);
        }
        return last;
    };
    const e2e::Screenshot menu = wait_menu(nullptr);
    std::this_thread::sleep_for(1s);
    std::printf("resident memory at the first menu: %.0f MiB\n", resident_mib(game));
    std::string after;
    for (int match = 1; match <= 10; ++match) {
        x.tap(XK_e);
        std::this_thread::sleep_for(500ms);
        x.tap(XK_e);
        std::this_thread::sleep_for(4s); // the explosion, then the match
        x.key_down(XK_d);
        std::this_thread::sleep_for(600ms);
        x.key_up(XK_d);
        x.tap(XK_e, 300ms);
        std::this_thread::sleep_for(2s);
        x.tap(XK_Escape, 700ms);
        wait_menu(&menu);
        char figure[32];
        std::snprintf(figure, sizeof figure, "%s%.0f", match > 1 ? ", " : "", resident_mib(game));
        after += figure;
    }
    std::printf("resident memory after each of ten matches (MiB): %s\n", after.c_str());
    kill(game, SIGTERM);
    waitpid(game, nullptr, 0);
}

} // namespace

int main(int argc, char** argv)
{
    SDL_SetMainReady();
    const std::string root = argc > 1 ? argv[1] : ".";
    if (argc > 1)
        PATH = root;
    // `gullstrike-bench ROOT startup` or `... memory` measures only that figure of the real program.
    if (argc > 2 && std::string(argv[2]) == "startup") {
        startup_to_first_menu_frame(root);
        return 0;
    }
    // `... menu-tree` times one build of the menu tree in a fresh process, caches cold as at start-up.
    if (argc > 2 && std::string(argv[2]) == "menu-tree") {
        ScreenSize::resolution = vellum::Vector2(1920, 1080);
        Camera::create(PATH);
        // The first build is the one at start-up; later ones are each return to the menus.
        for (const char* which : {"first in the process", "again", "again"}) {
            menu_main::game.reset();
            const auto t0 = std::chrono::steady_clock::now();
            menu_main::setup_manager();
            std::printf("menu tree build, %s: %.1f ms\n", which,
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        return 0;
    }
    // `... frames [window]` plays the real program through a fixed script and reports its swap
    // intervals, full screen or in a window.
    if (argc > 2 && std::string(argv[2]) == "frames") {
        real_frames(root, argc > 3 && std::string(argv[3]) == "window");
        return 0;
    }
    // `... composed` times only the CPU's composition of a match frame.
    if (argc > 2 && std::string(argv[2]) == "composed") {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        composed_match_frame();
        return 0;
    }
    // `... crews N [LEVEL OTHER]` plays each level of computer crew against the one below it over N
    // seeded headless matches (or only LEVEL against OTHER: Easy, Normal, Hard, random).
    if (argc > 2 && std::string(argv[2]) == "crews") {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        crews_bench(argc > 3 ? std::max(0, std::atoi(argv[3])) : 20, argc > 5 ? argv[4] : "", argc > 5 ? argv[5] : "");
        return 0;
    }
    // `... verify [FILE]` times the program's headless check of recorded matches; FILE keeps one.
    if (argc > 2 && std::string(argv[2]) == "verify") {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        verify_bench(root, argc > 3 ? argv[3] : nullptr);
        return 0;
    }
    // `... online N` plays N matches of two crews between two programs through a faulty network.
    if (argc > 2 && std::string(argv[2]) == "online") {
        online_bench(root, argc > 3 ? std::max(1, std::atoi(argv[3])) : 20);
        return 0;
    }
    if (argc > 2 && std::string(argv[2]) == "memory") {
        memory_over_ten_matches(root);
        return 0;
    }
    // The match scene needs SDL's event queue and the keymap; the sound stays off.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    const plat::Surface map = synthetic_map();
    const plat::Mask map_mask = plat::Mask::from_surface(map);
    const plat::Mask character(24, 28, true);
    const int positions[3][2] = {{160, 430}, {400, 470}, {1030, 455}};

    plat::Mask solid;
    report("body solid (map mask copy + 3 character masks)", 2000, [&] {
        solid = map_mask;
        for (const auto& p : positions)
            solid.draw(character, p[0], p[1]);
        sink = sink + solid.width();
    });

    report("collide_normal probe (4 overlap areas, 24x28 on the map)", 20000, [&] {
        const int x = 700, y = 470;
        const long long nx = solid.overlap_area(character, x + 1, y) - solid.overlap_area(character, x - 1, y);
        const long long ny = solid.overlap_area(character, x, y + 1) - solid.overlap_area(character, x, y - 1);
        sink = sink + nx + ny;
    });

    std::vector<std::uint8_t> rgba;
    report("RGBA export of a 1536x864 surface", 500, [&] {
        map.to_rgba(rgba);
        sink = sink + rgba[rgba.size() / 2];
    });

    match_scene();
    match_frame();
    composed_match_frame();
    menu_scroll_frame();
    game_menu_frames();

    // The music worker, on the match music of the game root given (the build tree by default).
    generator gn(root + "/assets/music/Halloween LOOP.wav");
    for (double factor : {1.0, 2.0, 3.0}) {
        std::size_t start = 0;
        Retimer retimer(gn.musique_original.channels());
        std::vector<std::int16_t> out;
        char name[96];
        std::snprintf(name, sizeof name, "music chunk at factor %.0f (cut, re-time, gain)", factor);
        report(name, 300, [&] {
            generator::cut_chunk(gn.musique_original, start, factor, 500, retimer, out);
            sink = sink + static_cast<long long>(out.size());
        });
    }
    for (double factor : {1.0, 2.0, 3.0})
        std::printf("music worker process at factor %.0f: %.3f ms CPU per chunk (over 400 chunks)\n", factor,
                    worker_cpu_ms_per_chunk(gn, factor, 400));
    startup_to_first_menu_frame(root);
    memory_over_ten_matches(root);
    real_frames(root);
    return 0;
}

// The program's entry: the two workers, the window, then the main loop until the exit request.
#include "game/Camera.hpp"
#include "game/Game.hpp"
#include "game_manager/Replay.hpp"
#include "game_manager/Rules.hpp"
#include "game_manager/Verify.hpp"
#include "input/Pads.hpp"
#include "settings/UserFiles.hpp"
#include "game_effect/UI.hpp"
#include "platform/Errors.hpp"
#include "platform/Log.hpp"
#include "net/Transport.hpp"
#include "online/Online.hpp"
#include "audio/MixeurAudio.hpp"
#include "render/Backend.hpp"
#include "render/WindowMode.hpp"
#include "platform/Events.hpp"
#include "render/ScreenSize.hpp"
#include "game/constant.hpp"
#include "audio/generate_music.hpp"
#include "utils/presence.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// SDL's window, context and pointer picture, released in reverse order.
class Display {
public:
    explicit Display(bool full_screen)
    {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0)
            throw std::runtime_error(std::string("Cannot start SDL: ") + SDL_GetError());
        SDL_DisplayMode desktop{};
        if (SDL_GetDesktopDisplayMode(0, &desktop) != 0)
            throw std::runtime_error(std::string("Cannot read the desktop's size: ") + SDL_GetError());
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        desktop_w = desktop.w;
        desktop_h = desktop.h;
        // Full screen at the desktop's size: without a window manager a smaller window would keep a
        // small framebuffer. A window opens at two thirds of the desktop, centred.
        const plat::Rect windowed = render::WindowMode::windowed_size(desktop.w, desktop.h);
        window = SDL_CreateWindow("Gullstrike", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  full_screen ? desktop.w : windowed.w, full_screen ? desktop.h : windowed.h,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE |
                                      (full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
        if (!window)
            throw std::runtime_error(std::string("Cannot open the window: ") + SDL_GetError());
        context = SDL_GL_CreateContext(window);
        if (!context)
            throw std::runtime_error(std::string("Cannot create the OpenGL context: ") + SDL_GetError());
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window, &w, &h);
        ScreenSize::resolution = vellum::Vector2(w, h);

        plat::Surface icon = plat::Surface::load(PATH / "assets/ico.png");
        SDL_SetWindowIcon(window, icon.sdl());
        const plat::Surface pointer = plat::Surface::load(PATH / "assets/menu/mouse.png");
        pointer_picture = pointer.scaled(pointer.width() * 1.3, pointer.height() * 1.3);
        cursor = SDL_CreateColorCursor(pointer_picture.sdl(), 0, 0);
        if (cursor)
            SDL_SetCursor(cursor);
    }
    ~Display()
    {
        if (cursor)
            SDL_FreeCursor(cursor);
        if (context)
            SDL_GL_DeleteContext(context);
        if (window)
            SDL_DestroyWindow(window);
        // No SDL_Quit: the process ends next, and unloading the GL driver first would leave its own
        // unfreed allocations unnamed, so the leak check would blame them on the game.
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    int desktop_w = 0;
    int desktop_h = 0;
    SDL_Cursor* cursor = nullptr;
    plat::Surface pointer_picture;
};

// Both workers stop and are reaped on every way out, the normal one and the failures: their
// controllers terminate them when destroyed.
struct Workers {
    std::unique_ptr<generator> music;
    std::unique_ptr<Presence> presence;
};

} // namespace

namespace {

// `--replay FILE` plays a replay; a file that cannot be played is refused before anything starts.
// `--verify FILE` plays one headless and checks it.
// `--host [PORT]` waits for a guest on the team choice, `--join ADDRESS[:PORT]` joins one there and
// `--watch ADDRESS[:PORT]` follows a hosted match; the port is 47800 unless given.
struct Options {
    std::optional<std::filesystem::path> replay;
    std::optional<std::filesystem::path> verify;
    std::optional<std::uint16_t> host;
    std::optional<net::Endpoint> join;
    std::optional<net::Endpoint> watch;
};

constexpr const char* usage = "usage: gullstrike [--replay FILE | --verify FILE | --host [PORT] | --join ADDRESS[:PORT] "
                              "| --watch ADDRESS[:PORT]]";

Options parse_options(int argc, char** argv)
{
    Options options;
    int chosen = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        ++chosen;
        if ((arg == "--replay" || arg == "--verify") && i + 1 < argc)
            (arg == "--replay" ? options.replay : options.verify) = std::filesystem::absolute(argv[++i]);
        else if (arg == "--replay" || arg == "--verify")
            throw std::invalid_argument(arg + " needs a file");
        else if (arg == "--host") {
            options.host = net::default_port;
            if (i + 1 < argc && std::string_view(argv[i + 1]).rfind("--", 0) != 0)
                options.host = net::parse_port(argv[++i]);
        } else if ((arg == "--join" || arg == "--watch") && i + 1 < argc)
            (arg == "--join" ? options.join : options.watch) = net::parse_endpoint(argv[++i]);
        else if (arg == "--join" || arg == "--watch")
            throw std::invalid_argument(arg + " needs an address");
        else
            throw std::invalid_argument("unknown argument '" + arg + "' (" + usage + ")");
    }
    if (chosen > 1)
        throw std::invalid_argument(std::string("each option goes alone (") + usage + ")");
    return options;
}

// Plays the replay headless: no window, no OpenGL, no audio, no worker. Status 0 when every state
// hash matches, 1 at the first that does not, 2 for a file that is no playable replay, 3 when the
// game itself cannot run (a missing picture).
int verify(const std::filesystem::path& path)
{
    Replay replay;
    try {
        replay = Game::load_playable_replay(path);
    } catch (const std::exception& e) {
        std::cerr << "gullstrike: " << e.what() << std::endl;
        return 2;
    }
    try {
        if (SDL_Init(SDL_INIT_EVENTS) != 0)
            throw std::runtime_error(std::string("Cannot start SDL: ") + SDL_GetError());
        MixeurAudio::stay_silent();
        // The camera still follows the characters, on a screen nobody sees; nothing of the match
        // depends on it.
        ScreenSize::resolution = vellum::Vector2(1920, 1080);
        const Verified v = verify_replay(replay);
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(v.final_hash));
        std::cout << path.string() << ": every state hash matches (" << v.hashes_checked << ")\n"
                  << "frames: " << v.frames << "\n"
                  << "result: " << (v.result ? v.result->first + " beats " + v.result->second : std::string("none"))
                  << "\n"
                  << "final hash: " << hash << std::endl;
        return 0;
    } catch (const ReplayDesync& e) {
        std::cerr << "gullstrike: " << path.string() << ": " << e.what() << std::endl;
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "gullstrike: " << e.what() << std::endl;
        return 3;
    }
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    try {
        options = parse_options(argc, argv);
        if (options.replay)
            (void)Game::load_playable_replay(*options.replay);
    } catch (const std::exception& e) {
        std::cerr << "gullstrike: " << e.what() << std::endl;
        return 2;
    }
    if (options.verify)
        return verify(*options.verify);
    // Whole-screen pictures come and go with every scene. A fixed threshold keeps each large one in
    // a mapping of its own, given back to the system when freed; left to itself, glibc raises the
    // threshold after the first free and keeps freed screens in a heap that only grows.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // The smaller blocks stay in the heap, and its top is kept rather than handed back after each
    // frame: the renderer takes and frees its working memory every frame, and fresh pages from the
    // system cost it more than the drawing itself.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    Workers workers;
    try {
        // Both workers are forked before SDL starts, so they inherit none of SDL's, the GL driver's or
        // the renderer's threads: a fork keeps only the thread that calls it, and a lock another
        // thread held at that moment (an allocator's) would stay taken in the child for good.
        workers.music = std::make_unique<generator>(PATH / "assets/music/Halloween LOOP.wav");
        workers.music->start();
        MixeurAudio::gn = workers.music.get();
        workers.presence = std::make_unique<Presence>(Presence::default_application_id());
        workers.presence->start();

        Display display(render::WindowMode::saved_full_screen(PATH));
        Camera::install_mouse();
        pads::start(UserFiles::of(PATH).settings.parent_path() / "gamecontrollerdb.txt");
        struct StopPads {
            ~StopPads() { pads::stop(); }
        } stop_pads;
        std::string why;
        const auto backend = render::make_backend(display.window, render::choose_backend(why));
        render::WindowMode window_mode(display.window, *backend,
                                       static_cast<double>(display.desktop_w) / std::max(display.desktop_h, 1), PATH);
        plat::set_event_hook([&window_mode](const SDL_Event& e) { return window_mode.handle(e); });
        struct Unhook {
            ~Unhook() { plat::set_event_hook(nullptr); }
        } unhook;
        load_hud_sheets();

        Game game;
        game.window = display.window;
        game.backend = backend.get();
        game.window_mode = &window_mode;
        game.replay_at_start = options.replay;
        game.rcp = workers.presence.get();
        GAME = &game;
        Camera::create(PATH);
        if (options.host || options.join || options.watch) {
            const std::uint64_t rules = rules_identity(PATH);
            if (options.host)
                game.online = Online::host(*options.host, rules);
            else
                game.online = Online::join(options.join ? *options.join : *options.watch, rules,
                                           options.join ? Online::Kind::guest : Online::Kind::watcher);
            game.online_from_command_line = true;
            game.team_choice_at_start = !options.watch;
        }
        try {
            game.run();
        } catch (const plat::ExitRequest&) {
            GAME = nullptr;
        }
    } catch (const plat::ExitRequest&) {
        // Raised before the loop began (a window closed during start-up): the same normal exit.
    } catch (const std::exception& e) {
        std::cerr << "gullstrike: " << e.what() << std::endl;
        MixeurAudio::close();
        return 1;
    }
    MixeurAudio::close();
    workers.presence.reset();
    workers.music.reset();
    std::cout << "bye !" << std::endl;
    return 0;
}

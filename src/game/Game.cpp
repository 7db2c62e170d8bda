#include "game/Game.hpp"

#include "end_menu/end_menu.hpp"
#include "game/Camera.hpp"
#include "game_manager/Partie.hpp"
#include "map/render_map.hpp"
#include "menu_main/menu_main.hpp"
#include "platform/Errors.hpp"
#include "platform/PictureCache.hpp"
#include "tools/MixeurAudio.hpp"
#include "tools/constant.hpp"
#include "tools/generate_music.hpp"
#include "tools/gl_compositor.hpp"
#include "utils/presence.hpp"
#include "vellum/Menu.hpp"
#include "vellum/Menu_Manager.hpp"

#include <SDL2/SDL_thread.h>
#include <SDL2/SDL_video.h>
#include <malloc.h>

#include <exception>
#include <utility>

Game::Game() = default;

Game::~Game() = default;

namespace {

// Builds the first main menu on a thread of its own. An SDL thread, so that SDL frees what it
// keeps for each thread (its error text) when the thread ends; without one the menu is built
// at once on the calling thread.
class FirstMenu {
public:
    explicit FirstMenu(Game& game) : game_(game)
    {
        thread_ = SDL_CreateThread(&FirstMenu::build, "first menu", this);
        if (!thread_)
            game_.start_menu();
    }
    ~FirstMenu()
    {
        if (thread_)
            SDL_WaitThread(thread_, nullptr);
    }
    FirstMenu(const FirstMenu&) = delete;
    FirstMenu& operator=(const FirstMenu&) = delete;

    void wait()
    {
        if (thread_)
            SDL_WaitThread(std::exchange(thread_, nullptr), nullptr);
        if (error_)
            std::rethrow_exception(error_);
    }

private:
    static int build(void* data)
    {
        auto* self = static_cast<FirstMenu*>(data);
        try {
            self->game_.start_menu();
        } catch (...) {
            self->error_ = std::current_exception();
        }
        preload_match_pictures();
        return 0;
    }

    // The match's largest pictures, decoded into the cache while the renderer warms up, so the
    // first match starts without decoding them. One that cannot be read is reported by the match.
    static void preload_match_pictures()
    {
        const auto environment = PATH / "assets" / "environnement";
        for (const char* name : {"map.png", "water_idle.png", "water_agitated.png", "cave.png"}) {
            try {
                (void)plat::PictureCache::load(environment / name, true);
            } catch (const std::exception&) {
            }
        }
    }

    Game& game_;
    SDL_Thread* thread_ = nullptr;
    std::exception_ptr error_;
};

} // namespace

void Game::run()
{
    MixeurAudio::set_musique(PATH / "assets/music/main-loop.wav");
    // Nothing restarts the sea's murmur: the stop of every channel after the first match silences it.
    MixeurAudio::play_until_Stop(PATH / "assets/sound/water_effect_loop.wav", 0.35);
    gl_compositor::config();
    // The first menu tree is built while the renderer warms up and presents a first black frame:
    // each takes a few hundred milliseconds of start-up on its own core. The builder makes no GL or
    // X call (the pointer is shown already, so showing it again does nothing).
    FirstMenu first{*this};
    gl_compositor::warm_up();
    if (window)
        SDL_GL_SwapWindow(window);
    first.wait(); // a failure of the builder (a missing picture) is raised here
    // The match background is uploaded now, while no scene waits for it.
    if (Camera::_bg)
        Camera::_bg->prepare();
    Camera::maximise = false;
    while (running)
        frame();
    throw plat::ExitRequest{};
}

void Game::frame()
{
    step();
    gl_compositor::cleangl();
    if (partie)
        Camera::render_bg();
    Camera::render();
    if (window)
        SDL_GL_SwapWindow(window);
    if (frame_log.enabled())
        frame_log.frame(scene_name());
    serialized = clock.tick(60) / 16.7;
}

std::string Game::scene_name() const
{
    if (partie)
        return "match";
    if (!menu)
        return "none";
    if (menu == end_menu::game)
        return "end";
    const vellum::Menu* current = menu->actual_menu();
    return current ? current->name : "menu";
}

void Game::step()
{
    if (partie) {
        try {
            partie->Update(*this);
        } catch (const EndPartie& end) {
            MixeurAudio::stop("all");
            if (end.result)
                start_end(end.result->first, end.result->second);
            else
                start_menu();
            partie.reset();
            // The match's pictures and bodies are gone: the free pages they leave inside the heap
            // go back to the system, so memory does not creep up from one match to the next.
            malloc_trim(0);
        }
    } else if (menu) {
        // A click in this menu may build the next scene; this frame finishes with the menu it began with.
        const std::shared_ptr<vellum::Menu_Manager> current = menu;
        current->Update();
    }
    MixeurAudio::pump();
    // A presence worker that has ended (no chat application) is reaped now, not left a zombie.
    if (rcp)
        rcp->p.running();
}

void Game::prepare_partie()
{
    if (prepared_map_ || map_error_)
        return;
    // Built now, in the frame the explosion starts, rather than in the frame the match starts: the
    // two costs no longer fall in one frame. A failure waits for the match's start, as before.
    try {
        prepared_map_ = std::make_unique<Map>();
    } catch (...) {
        map_error_ = std::current_exception();
    }
}

std::unique_ptr<Map> Game::take_prepared_map()
{
    if (map_error_)
        std::rethrow_exception(std::exchange(map_error_, nullptr));
    return std::move(prepared_map_);
}

void Game::start_partie(const std::string& j1, const std::string& j2)
{
    partie = std::make_unique<Partie>(rcp, take_prepared_map());
    partie->add_player("j1.1", j1, false);
    partie->add_player("j2.1", j2, true);
    partie->add_player("j1.2", j1, true);
    partie->add_player("j2.2", j2, true);
    if (MixeurAudio::gn)
        MixeurAudio::gn->reset();
    Camera::HUD = true;
    Camera::maximise = true;
    MixeurAudio::stop("music");
}

// The tree being left goes before the next one is built, so two never stand in memory together; a
// tree whose own frame is calling us is kept alive by step() until that frame ends.
void Game::release_menus()
{
    menu.reset();
    menu_main::game.reset();
    end_menu::game.reset();
}

void Game::start_menu()
{
    if (rcp) {
        rcp->details.set("In menu");
        rcp->time.set(0.0);
    }
    release_menus();
    menu_main::setup_manager();
    menu = menu_main::game;
}

void Game::start_end(const std::string& winner, const std::string& loser)
{
    if (rcp) {
        rcp->details.set("team " + TEAM.at(winner).name + " has won !");
        rcp->time.set(0.0);
    }
    release_menus();
    end_menu::setup_manager(winner, loser);
    menu = end_menu::game;
}

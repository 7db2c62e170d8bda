#include "game/Game.hpp"

#include "end_menu/end_menu.hpp"
#include "game/Camera.hpp"
#include "game_manager/Partie.hpp"
#include "menu_main/menu_main.hpp"
#include "platform/Errors.hpp"
#include "tools/MixeurAudio.hpp"
#include "tools/constant.hpp"
#include "tools/generate_music.hpp"
#include "tools/gl_compositor.hpp"
#include "utils/presence.hpp"
#include "vellum/Menu_Manager.hpp"

#include <SDL2/SDL_video.h>

Game::Game() = default;
Game::~Game() = default;

void Game::run()
{
    MixeurAudio::set_musique(PATH / "assets/music/main-loop.wav");
    // Nothing restarts the sea's murmur: the stop of every channel after the first match silences it.
    MixeurAudio::play_until_Stop(PATH / "assets/sound/water_effect_loop.wav", 0.35);
    gl_compositor::config();
    start_menu();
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
    serialized = clock.tick(60) / 16.7;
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

void Game::start_partie(const std::string& j1, const std::string& j2)
{
    partie = std::make_unique<Partie>(rcp);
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

#pragma once
// The program-wide game state that the scenes reach through GAME and that bodies, weapons and the
// map receive as an argument: the frame factor and the current match. One per program; tests build
// their own. The main loop and the scene switches live with the program's entry.
#include <exception>
#include <memory>
#include <string>

#include "game/FrameLog.hpp"
#include "platform/FrameClock.hpp"

struct SDL_Window;
class Map;
class Partie;
class Presence;
namespace vellum {
class Menu_Manager;
}

class Game {
public:
    Game();
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    bool running = true;
    // The previous frame's duration in ms divided by 16.7: 1.0 at 60 frames per second, 0 at first.
    double serialized = 0;
    std::unique_ptr<Partie> partie;
    Presence* rcp = nullptr; // the chat presence controller, when there is one
    // The menu tree or end screen stepped while no match runs. Shared so that a scene switch made
    // from inside a menu's own frame leaves that menu alive until the frame ends.
    std::shared_ptr<vellum::Menu_Manager> menu;
    plat::FrameClock clock;
    // The window whose buffers a frame swaps; none in tests that step frames without a display.
    SDL_Window* window = nullptr;
    // Swap times for the bench, only when GULL_FRAME_LOG asks for them.
    FrameLog frame_log;

    // The main loop; it ends only by raising the exit request.
    [[noreturn]] void run();
    // One frame of the loop: step, then the picture and the frame clock.
    void frame();
    // The frame's logic without the picture: the match or the menu, and the scene switches.
    void step();
    // Builds the next match's map ahead of its start; the team choice calls it when its start
    // explosion begins. Once is enough.
    void prepare_partie();
    // True while a map built by prepare_partie (or its failure) waits for the match.
    bool partie_prepared() const { return prepared_map_ || map_error_; }
    // j1 plays side 1, j2 side 2; both are team keys and differ.
    void start_partie(const std::string& j1, const std::string& j2);
    void start_menu();
    void start_end(const std::string& winner, const std::string& loser);

    // What the frame shows: "match", "end", or the name of the main menu tree's current menu.
    std::string scene_name() const;

private:
    void release_menus();
    // The map prepare_partie built; a failure there is raised by start_partie, as if the map were
    // built then.
    std::unique_ptr<Map> take_prepared_map();

    std::unique_ptr<Map> prepared_map_;
    std::exception_ptr map_error_;
};

// The program's one game, set by the entry (tests point it at their own).
inline Game* GAME = nullptr;

#pragma once
// The program-wide game state that the scenes reach through GAME and that bodies, weapons and the
// map receive as an argument: the frame factor and the current match. One per program; tests build
// their own. The main loop and the scene switches live with the program's entry.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/FrameLog.hpp"
#include "game_manager/Side.hpp"
#include "platform/FrameClock.hpp"
#include "platform/Surface.hpp"

struct SDL_Window;
class Map;
class Partie;
class Presence;
struct Replay;
class BuildBeside;
class Online;
namespace net {
struct Start;
}

// A match's map and the two surfaces its frames alternate between, made ahead of its start.
struct PreparedMatch {
    std::unique_ptr<Map> map;
    plat::Surface scene;
    plat::Surface shown;
};
namespace vellum {
class Menu_Manager;
}

namespace render {
class Backend;
class WindowMode;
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
    // The window, and what puts frames on it; none in tests that step frames without a display.
    SDL_Window* window = nullptr;
    render::Backend* backend = nullptr;
    render::WindowMode* window_mode = nullptr;
    // Swap times for the bench, only when GULL_FRAME_LOG asks for them.
    FrameLog frame_log;

    // The main loop; it ends only by raising the exit request.
    [[noreturn]] void run();
    // One frame of the loop: the step, the picture, the frame clock, then the swap that shows it.
    void frame();
    // The frame's logic without the picture: the match or the menu, and the scene switches.
    void step();
    // Builds the next match's map ahead of its start, on a thread of its own; the team choice calls it
    // as it opens, while nothing else is drawn. Once is enough.
    void prepare_partie();
    // True while a map built by prepare_partie (or its failure) waits for the match.
    bool partie_prepared() const { return preparing_ != nullptr; }
    // j1 plays side 1, j2 side 2; both are team keys and differ. The match's random source starts
    // from `seed`, a fresh one when none is given; the match records its inputs for its replay. A
    // side the computer plays gets a computer crew.
    void start_partie(const std::string& j1, const std::string& j2, std::optional<std::uint64_t> seed = std::nullopt,
                      std::array<Side, 2> sides = {Side::player, Side::player});
    void start_menu();
    // The same from a running scene (a match or the end screen) of the real window: the tree is built
    // on a thread while the frames show the last picture, and it takes over at the first frame after
    // it is ready. Without a window, start_menu.
    void switch_to_menu();
    // True while a menu tree or the end screen is being built beside the loop.
    bool menu_pending() const { return asked_.has_value() || building_ != nullptr; }
    // `message`, when given, is shown on the end screen (a replay that could not be played). As with
    // switch_to_menu, the real window's end screen is built beside the loop.
    void start_end(const std::string& winner, const std::string& loser, const std::string& message = "");
    // Plays the replay at `path` back as a match. A file that cannot be played leaves the current
    // scene and returns its fault, naming the file; nothing when the playback began. From the
    // command line, a playback that fails later ends the program with the fault.
    std::optional<std::string> start_replay(const std::filesystem::path& path, bool from_command_line = false);
    // Reads a replay and checks that this game can play it; throws ReplayError naming the file.
    static Replay load_playable_replay(const std::filesystem::path& path);
    // The team choice opens as soon as the first menu is ready (to play online from the command line).
    bool team_choice_at_start = false;
    // A replay the program plays as soon as its first menu is ready (`--replay FILE`).
    std::optional<std::filesystem::path> replay_at_start;
    // The replay of the last match played (not watched), once it is written.
    const std::optional<std::filesystem::path>& last_replay() const { return last_replay_; }
    // Where finished matches leave their replays; the newest 20 are kept.
    static std::filesystem::path replay_dir();

    // Play with another machine, from the team choice to the end of one match; none offline.
    std::unique_ptr<Online> online;
    // When online play fails before its match (refused, nobody answers), the program ends with the
    // fault rather than going on alone: it was started for that play (--host, --join, --watch).
    bool online_from_command_line = false;
    // Why the last online play could not start or went no further, for the menus to say.
    std::string online_notice;
    // Where the online screen's Host listens: the usual port on every address (tests: loopback only).
    std::uint16_t host_port = 47800;
    bool host_on_loopback_only = false;

    // What the frame shows: "match", "end", or the name of the main menu tree's current menu.
    std::string scene_name() const;

private:
    void release_menus();
    // A frame that shows the last picture again, and no step: the scene to step is being built.
    void hold_frame();
    // Starts the build switch_to_menu or start_end asked for; then, once it is ready, puts its tree
    // in place.
    void build_menu_beside();
    void take_built_menu();
    // The map prepare_partie built, waiting for it if need be; a failure there is raised by
    // start_partie, as if the map were built then.
    PreparedMatch take_prepared_match();

    // The match's side keys, its seed and presence, shared by a new match and a playback.
    void begin_partie(const std::string& j1, const std::string& j2, std::uint64_t seed, PreparedMatch prepared,
                      std::array<Side, 2> sides, bool with_crews);
    // Called with the match that just ended: its replay is written (a played match) and the next
    // scene chosen.
    void end_partie(const std::optional<std::pair<std::string, std::string>>& result);
    // The replay of a match the program leaves before it ends.
    void keep_unfinished_replay();
    // Stores a played match's replay; a failure is logged, once a run.
    void keep_replay(const Replay& record);
    // A playback that stopped on a fault.
    void stop_playback(const std::string& fault);
    // Online play between matches: the other machine's choices and its start of the match.
    void poll_online();
    // A guest's or spectator's match, as the host started it.
    void begin_online_partie(const net::Start& start);
    void step_online();
    // An online match that ended other than by itself: its replay is kept without a result, and
    // the end screen (with a result) or the menu follows, saying why.
    void stop_online(const std::optional<std::pair<std::string, std::string>>& result, const std::string& message);

    PreparedMatch prepared_;
    // A tree to build beside the loop: how it is built into its screen (on the thread), and how it
    // is put in place once ready (on the loop).
    struct TreeAsked {
        std::function<std::shared_ptr<vellum::Menu_Manager>(plat::Surface&)> build;
        std::function<void(std::shared_ptr<vellum::Menu_Manager>)> show;
    };
    std::optional<TreeAsked> asked_;
    bool hold_next_step_ = false; // the next frame shows the last picture again after its step
    std::function<void(std::shared_ptr<vellum::Menu_Manager>)> show_built_;
    std::shared_ptr<vellum::Menu_Manager> built_menu_;
    std::unique_ptr<plat::Surface> built_screen_;
    std::unique_ptr<BuildBeside> building_; // after what it writes, so it is joined first
    std::unique_ptr<BuildBeside> preparing_; // likewise, for prepared_
    std::optional<std::filesystem::path> last_replay_;
    std::optional<std::filesystem::path> watching_;
    bool exit_on_replay_fault_ = false;
    bool replay_store_warned_ = false;
};

// The program's one game, set by the entry (tests point it at their own).
inline Game* GAME = nullptr;

#include "game/Game.hpp"

#include "end_menu/end_menu.hpp"
#include "crew_ai/Crew.hpp"
#include "crew_ai/CrewInput.hpp"
#include "game/Camera.hpp"
#include "game_manager/Partie.hpp"
#include "game_manager/Replay.hpp"
#include "game_manager/Rules.hpp"
#include "map/render_map.hpp"
#include "menu_main/menu_main.hpp"
#include "online/Online.hpp"
#include "platform/Errors.hpp"
#include "platform/Log.hpp"
#include "platform/PictureCache.hpp"
#include "platform/Sources.hpp"
#include "render/Backend.hpp"
#include "settings/UserFiles.hpp"
#include "input/Pads.hpp"
#include "input/Keyboard.hpp"
#include "audio/MixeurAudio.hpp"
#include "game/constant.hpp"
#include "audio/generate_music.hpp"
#include "utils/presence.hpp"
#include "vellum/Menu.hpp"
#include "vellum/Menu_Manager.hpp"

#include <SDL2/SDL_thread.h>
#include <SDL2/SDL_video.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <functional>
#include <random>
#include <utility>

Game::Game() = default;

Game::~Game() = default;

namespace {

// Preloads the match's largest pictures into the cache, so the first match starts without decoding
// them. One that cannot be read is reported by the match.
void preload_match_pictures()
{
    const auto environment = PATH / "assets" / "environnement";
    for (const char* name : {"map.png", "water_idle.png", "water_agitated.png", "cave.png"}) {
        try {
            (void)plat::PictureCache::load(environment / name, true);
        } catch (const std::exception&) {
        }
    }
}

} // namespace

// Work done on a thread of its own. An SDL thread, so that SDL frees what it keeps for each thread
// (its error text) when the thread ends; without one the work is done at once on the calling thread.
class BuildBeside {
public:
    explicit BuildBeside(std::function<void()> work) : work_(std::move(work))
    {
        thread_ = SDL_CreateThread(&BuildBeside::build, "build beside", this);
        if (!thread_)
            run();
    }
    ~BuildBeside()
    {
        if (thread_)
            SDL_WaitThread(thread_, nullptr);
    }
    BuildBeside(const BuildBeside&) = delete;
    BuildBeside& operator=(const BuildBeside&) = delete;

    bool done() const { return done_.load(std::memory_order_acquire); }
    // Waits for the work; a failure there is raised here.
    void wait()
    {
        if (thread_)
            SDL_WaitThread(std::exchange(thread_, nullptr), nullptr);
        if (error_)
            std::rethrow_exception(std::exchange(error_, nullptr));
    }

private:
    static int build(void* data)
    {
        static_cast<BuildBeside*>(data)->run();
        return 0;
    }
    void run()
    {
        try {
            work_();
        } catch (...) {
            error_ = std::current_exception();
        }
        done_.store(true, std::memory_order_release);
    }

    std::function<void()> work_;
    SDL_Thread* thread_ = nullptr;
    std::exception_ptr error_;
    std::atomic<bool> done_{false};
};

void Game::run()
{
    MixeurAudio::set_musique(PATH / "assets/music/main-loop.wav");
    // Nothing restarts the sea's murmur: the stop of every channel after the first match silences it.
    MixeurAudio::play_until_Stop(PATH / "assets/sound/water_effect_loop.wav", 0.35);
    // The first menu tree is built while a first black frame is shown. The builder makes no GL or X
    // call (the pointer is shown already, so showing it again does nothing).
    {
        BuildBeside first([this] {
            start_menu();
            preload_match_pictures();
        });
        if (backend) {
            backend->draw(render::Frame{});
            backend->present();
        }
        first.wait(); // a failure of the builder (a missing picture) is raised here
    }
    // The match's sky is cut now, while no scene waits for it.
    if (Camera::sky)
        Camera::sky->load();
    Camera::maximise = false;
    if (replay_at_start) {
        if (const auto fault = start_replay(*replay_at_start, true))
            throw std::runtime_error(*fault);
    }
    if (team_choice_at_start && menu)
        for (vellum::Menu* m : menu->menus())
            if (m->name == "Play") {
                menu->set_actual_menu(*m);
                prepare_partie();
            }
    try {
        while (running)
            frame();
    } catch (...) {
        // A match cut short by the window's close, or by a fault, still leaves its replay: the
        // fault can then be played again exactly.
        keep_unfinished_replay();
        throw;
    }
    keep_unfinished_replay();
    throw plat::ExitRequest{};
}

void Game::frame()
{
    if (building_ && !building_->done()) {
        hold_frame();
        return;
    }
    const bool taken = building_ != nullptr;
    if (taken)
        take_built_menu();
    const bool match_before = partie != nullptr;
    step();
    if (!match_before && partie && backend) {
        // The match began inside the menu's step: the last menu picture is shown again, and the
        // match's own first picture waits for its first step.
        hold_next_step_ = true;
        hold_frame();
        return;
    }
    const bool hold_after_step = taken || std::exchange(hold_next_step_, false);
    if (asked_) {
        // The step left its scene for a menu tree built beside the loop: from the end of this step,
        // so nothing the step does runs beside the build.
        build_menu_beside();
        hold_frame();
        return;
    }
    if (hold_after_step) {
        // A new scene's first step (a tree's music and every widget drawn, a match's first moves)
        // and its first whole picture would make one long frame: the picture waits for the next.
        hold_frame();
        return;
    }
    frame_log.step_done();
    const render::Frame shown = Camera::frame(partie != nullptr, plat::ticks().now_ms());
    if (backend)
        backend->draw(shown);
    frame_log.draw_done();
    // The frame is shown after the wait for its time: at the same point of every frame.
    serialized = clock.tick(60) / 16.7;
    if (backend)
        backend->present();
    if (frame_log.enabled())
        frame_log.frame(scene_name());
}

void Game::hold_frame()
{
    // The back buffer still holds the last picture drawn: shown again, it keeps the frames coming.
    serialized = clock.tick(60) / 16.7;
    if (backend)
        backend->present();
    if (frame_log.enabled())
        frame_log.frame(scene_name());
}

void Game::switch_to_menu()
{
    if (!backend) {
        start_menu();
        return;
    }
    if (rcp) {
        rcp->details.set("In menu");
        rcp->time.set(0.0);
    }
    release_menus();
    asked_ = TreeAsked{[](plat::Surface& screen) { return menu_main::build_tree(screen); },
                       [this](std::shared_ptr<vellum::Menu_Manager> tree) {
                           menu_main::game = std::move(tree);
                           menu_main::show_tree();
                           menu = menu_main::game;
                       }};
}

void Game::build_menu_beside()
{
    TreeAsked asked = std::move(*asked_);
    asked_.reset();
    show_built_ = std::move(asked.show);
    // Building the tree takes a hundred milliseconds and more, most of it in fresh pages for its
    // pictures; on its own thread it costs no frame. It draws into a screen of its own until it
    // takes over.
    built_screen_ = std::make_unique<plat::Surface>(1920, 1080, true);
    building_ = std::make_unique<BuildBeside>([this, screen = built_screen_.get(), build = std::move(asked.build)] {
        built_menu_ = build(*screen);
    });
}

void Game::take_built_menu()
{
    const std::unique_ptr<BuildBeside> build = std::move(building_);
    build->wait(); // a failure of the build (a missing picture) is raised here
    Camera::_off_screen = std::move(*built_screen_);
    built_menu_->draw_into(Camera::_off_screen);
    built_screen_.reset();
    const auto show = std::move(show_built_);
    show_built_ = nullptr;
    show(std::move(built_menu_));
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
    pads::update();
    if (partie && online) {
        step_online();
    } else if (partie) {
        // A playback runs four match frames in one while the fast-forward key is held.
        const int steps = partie->playing_back() && Keyboard::fast_forward.is_pressed() ? 4 : 1;
        try {
            for (int i = 0; i < steps; ++i)
                partie->Update(*this);
        } catch (const EndPartie& end) {
            end_partie(end.result);
        } catch (const ReplayError& fault) {
            stop_playback(fault.what());
        }
    } else if (menu) {
        // A click in this menu may build the next scene; this frame finishes with the menu it began with.
        const std::shared_ptr<vellum::Menu_Manager> current = menu;
        current->Update();
    }
    if (online && !partie)
        poll_online();
    MixeurAudio::pump();
    // A presence worker that has ended (no chat application) is reaped now, not left a zombie.
    if (rcp)
        rcp->p.running();
}

void Game::prepare_partie()
{
    if (preparing_)
        return;
    // Loading the terrain and cutting the sea takes several frames' worth of work, and fresh pages
    // for every picture: built beside the loop, it costs no frame. A failure waits for the match's
    // start, as before. The root is read now, on this thread.
    preparing_ = std::make_unique<BuildBeside>([this, root = PATH] {
        PreparedMatch& prepared = prepared_;
        prepared.map = std::make_unique<Map>(root);
        prepared.map->prepare_pictures();
        // The match's record names its rules: known from here on, from the island just loaded.
        (void)rules_identity(root, prepared.map->mask);
        // Written once, so their pages are in place before the match's first frames draw into them.
        const auto [w, h] = prepared.map->rect.size();
        for (plat::Surface* frame : {&prepared.scene, &prepared.shown}) {
            *frame = plat::Surface(w, h, true);
            frame->fill({0, 0, 0, 0});
        }
    });
}

PreparedMatch Game::take_prepared_match()
{
    if (!preparing_)
        return {};
    const std::unique_ptr<BuildBeside> build = std::move(preparing_);
    try {
        build->wait(); // a failure there is the match's
    } catch (...) {
        prepared_ = {};
        throw;
    }
    return std::exchange(prepared_, {});
}

std::filesystem::path Game::replay_dir() { return UserFiles::of(PATH).replays; }

void Game::start_partie(const std::string& j1, const std::string& j2, std::optional<std::uint64_t> seed,
                        std::array<Side, 2> sides)
{
    if (!seed) {
        std::random_device device;
        seed = (std::uint64_t{device()} << 32) | device();
    }
    if (online && online->kind() == Online::Kind::host) {
        net::Start start;
        start.seed = *seed;
        start.team1 = j1;
        start.team2 = j2;
        start.side1 = sides[0];
        start.side2 = sides[1];
        online->start(start);
    }
    begin_partie(j1, j2, *seed, take_prepared_match(), sides, true);
    if (online)
        online->attach(*partie);
}

void Game::poll_online()
{
    online->poll();
    if (online->closing()) {
        if (online->closed())
            online.reset();
        return;
    }
    if (const auto& failure = online->failure()) {
        const std::string message = *failure;
        plat::log_error("Online play: " + message);
        online.reset();
        if (online_from_command_line)
            throw std::runtime_error(message);
        // Back to the online screen, which says why.
        online_notice = message;
        if (menu && menu == menu_main::game)
            for (vellum::Menu* m : menu->menus())
                if (m->name == "Online")
                    menu->set_actual_menu(*m);
        return;
    }
    if (const auto start = online->take_start())
        begin_online_partie(*start);
}

void Game::begin_online_partie(const net::Start& start)
{
    release_menus();
    MixeurAudio::stop("all");
    const std::array<Side, 2> sides{start.side1, start.side2};
    begin_partie(start.team1, start.team2, start.seed, take_prepared_match(), sides, true);
    online->attach(*partie);
    if (rcp && online->kind() == Online::Kind::watcher) {
        rcp->details.set("Watching a match");
        rcp->time.set(0.0);
    }
}

void Game::step_online()
{
    try {
        online->step_match(*this, *partie);
    } catch (const EndPartie& end) {
        online->close(true);
        end_partie(end.result);
    } catch (const LeaveMatch&) {
        online->leave();
        stop_online(std::nullopt, "");
    } catch (const OnlineStop& stop) {
        plat::log_warning("Online match: " + stop.message);
        stop_online(stop.result, stop.message);
    }
}

void Game::stop_online(const std::optional<std::pair<std::string, std::string>>& result, const std::string& message)
{
    online->close();
    MixeurAudio::stop("all");
    // The replay ends where the match stopped: it plays back to there, with no result of its own.
    keep_replay(partie->record);
    if (result)
        start_end(result->first, result->second, message);
    else
        switch_to_menu();
    partie.reset();
    malloc_trim(0);
}

void Game::begin_partie(const std::string& j1, const std::string& j2, std::uint64_t seed, PreparedMatch prepared,
                        std::array<Side, 2> sides, bool with_crews)
{
    // Every draw of the match comes from this seed, which the replay keeps.
    plat::rng().seed(seed);
    partie = std::make_unique<Partie>(rcp, std::move(prepared.map), std::move(prepared.scene));
    if (prepared.shown.valid())
        Camera::_off_screen = std::move(prepared.shown);
    partie->record.team1 = j1;
    partie->record.team2 = j2;
    partie->record.seed = seed;
    partie->record.side1 = sides[0];
    partie->record.side2 = sides[1];
    partie->record.rules = rules_identity(PATH);
    // A crew's own chance comes from the match's seed, so a seeded match plays the same; a playback
    // has no crews, its recording holds what they did.
    for (std::size_t i = 0; i < 2; ++i)
        if (with_crews && is_crew(sides[i]))
            partie->inputs[i] = std::make_unique<CrewInput>(
                std::make_unique<Crew>(seed ^ (0x9e3779b97f4a7c15ULL * (i + 1)), CrewSkill::of(sides[i])));
    partie->add_sides(j1, j2);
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

void Game::start_end(const std::string& winner, const std::string& loser, const std::string& message)
{
    if (rcp) {
        rcp->details.set("team " + TEAM.at(winner).name + " has won !");
        rcp->time.set(0.0);
    }
    release_menus();
    if (!backend) {
        end_menu::setup_manager(winner, loser, message);
        menu = end_menu::game;
        return;
    }
    asked_ = TreeAsked{[winner, loser, message](plat::Surface& screen) {
                           return end_menu::build_screen(screen, winner, loser, message);
                       },
                       [this](std::shared_ptr<vellum::Menu_Manager> tree) {
                           end_menu::game = std::move(tree);
                           end_menu::show_screen();
                           menu = end_menu::game;
                       }};
}

namespace {

// The replay's file name: when the match ended, to the millisecond, so names sort by age.
std::string replay_stamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    char millis[8];
    std::snprintf(millis, sizeof millis, "-%03d", static_cast<int>(ms));
    return std::string(text) + millis;
}

} // namespace

void Game::keep_unfinished_replay()
{
    if (!partie || partie->playing_back())
        return;
    keep_replay(partie->record);
}

void Game::keep_replay(const Replay& record)
{
    // A folder that cannot be made is named in the log once; the match's result stands.
    if (!UserFiles::make_folder(replay_dir(), "the replays")) {
        last_replay_.reset();
        return;
    }
    try {
        last_replay_ = store_replay(replay_dir(), record, replay_stamp());
    } catch (const std::exception& e) {
        // The match's result stands; only its replay is lost. A full disk or a read-only folder
        // stays so from match to match: the log says it once.
        last_replay_.reset();
        if (!replay_store_warned_)
            plat::log_warning(std::string("Cannot keep the match's replay: ") + e.what());
        replay_store_warned_ = true;
    }
}

void Game::end_partie(const std::optional<std::pair<std::string, std::string>>& result)
{
    MixeurAudio::stop("all");
    if (!partie->playing_back()) {
        Replay& record = partie->record;
        record.winner = result ? result->first : "";
        record.loser = result ? result->second : "";
        keep_replay(record);
    }
    exit_on_replay_fault_ = false;
    watching_.reset();
    if (result)
        start_end(result->first, result->second);
    else
        switch_to_menu();
    partie.reset();
    // The match's pictures and bodies are gone: the free pages they leave inside the heap go back
    // to the system, so memory does not creep up from one match to the next.
    malloc_trim(0);
}

void Game::stop_playback(const std::string& fault)
{
    const std::string message =
        "Replay stopped: " + (watching_ ? watching_->filename().string() + ": " : std::string()) + fault;
    if (exit_on_replay_fault_)
        throw std::runtime_error(message);
    plat::log_error(message);
    MixeurAudio::stop("all");
    const Replay& watched = partie->record;
    watching_.reset();
    if (!watched.winner.empty())
        start_end(watched.winner, watched.loser, message);
    else
        switch_to_menu();
    partie.reset();
    malloc_trim(0);
}

Replay Game::load_playable_replay(const std::filesystem::path& path)
{
    Replay replay = load_replay(path);
    for (const std::string* team : {&replay.team1, &replay.team2, &replay.winner, &replay.loser})
        if (!team->empty() && !TEAM.contains(*team))
            throw ReplayError(path.string() + ": names a crew this game does not have (" + *team + ")");
    if (replay.team1.empty() || replay.team1 == replay.team2)
        throw ReplayError(path.string() + ": its sides are not two different crews");
    if (const std::uint64_t rules = rules_identity(PATH); replay.rules != rules)
        throw ReplayError(path.string() + ": " + other_rules_text(replay.rules, rules));
    return replay;
}

std::optional<std::string> Game::start_replay(const std::filesystem::path& path, bool from_command_line)
{
    std::shared_ptr<Replay> replay;
    try {
        replay = std::make_shared<Replay>(load_playable_replay(path));
    } catch (const ReplayError& e) {
        return std::string(e.what());
    }
    release_menus();
    MixeurAudio::stop("all");
    begin_partie(replay->team1, replay->team2, replay->seed, {}, {replay->side1, replay->side2}, false);
    // The playback's record keeps the recording's result, for a playback stopped on a fault.
    partie->record.winner = replay->winner;
    partie->record.loser = replay->loser;
    partie->play_back(replay);
    watching_ = path;
    exit_on_replay_fault_ = from_command_line;
    if (rcp) {
        rcp->details.set("Watching a replay");
        rcp->time.set(0.0);
    }
    return std::nullopt;
}

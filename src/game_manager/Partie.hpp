#pragma once
// One match: two sides of two characters on the destructible map. It owns the map, the bodies
// (characters and projectiles in flight), the particles, the pick-up objects, the timeline of turns
// and each side's input source. A frame is a step from one FrameInput: the main loop gathers it from
// the sources and draws after it (Update); a headless check steps recorded inputs alone (step).
// Either ends the match by throwing EndPartie; the owner drops it afterwards.
#include "game_effect/cinematic.hpp"
#include "game_manager/Replay.hpp"
#include "input/InputSource.hpp"
#include "mobs/player.hpp"
#include "platform/Group.hpp"
#include "platform/Rect.hpp"
#include "values/SizedList.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Game;
class Map;
class ParticuleBase;
class Object_map;
class Presence;
class Crew;

class Partie {
public:
    // The map, the groups and the timeline; the presence, when given, shows the match's score.
    explicit Partie(Presence* rcp = nullptr);
    // The same on a map built ahead of time (a new one when it is null), and the surface its first
    // frame draws into when one was made ahead too.
    Partie(Presence* rcp, std::unique_ptr<Map> prepared, plat::Surface first_frame = {});
    ~Partie();
    Partie(const Partie&) = delete;
    Partie& operator=(const Partie&) = delete;

    // A character at its checkpoint; the rotation restarts from the characters in the match and a
    // turn is queued for the first.
    void add_player(const std::string& name, const std::string& team, bool lock = false);
    // The two sides' characters, in the order every match adds them: team j1 plays side 1 (its first
    // character has the first turn), team j2 side 2.
    void add_sides(const std::string& j1, const std::string& j2);
    // A new pick-up object with its top-left at `pos`.
    void add_object(const std::string& name, plat::Point pos, const std::filesystem::path& path);
    // One frame of the program: the frame's input from each side's source (and the keys that reached
    // the program), the step, then the scene composed. Throws EndPartie when the match ends and
    // plat::ExitRequest on a window close; a playback throws ReplayError when its recording runs
    // out or no longer matches.
    void Update(Game& game);
    // One frame of the match from its input alone: no keyboard, clock or picture is read. The
    // match's own events are taken from the queue as in Update; key events found there are not the
    // match's and are dropped.
    void step(Game& game, const FrameInput& input);
    // One frame of the program from a frame stepped elsewhere (another machine's): the keys that
    // reached this program are not its input; then the scene is composed.
    void play(Game& game, const FrameInput& input);
    // A frame of the program in which the match does not step (it waits for another machine's
    // frames): a close request still ends the program, and online the pause key still leaves; the
    // match's own events stay queued for its next step.
    void idle();
    // Composes the scene into the camera's off-screen surface.
    void Draw();
    // The side whose machine decides the next frame's input in a match played online: the side of
    // the character the current action is about (playing, waiting to rest, sinking or dropped
    // again), side 1 when there is none. Both machines agree, as their states are the same.
    int turn_side() const;
    // In a match played online the pause key leaves: Update and play throw LeaveMatch before the
    // frame, and no frame carries the pause control.
    bool online = false;

    // The members of `mobs` that are characters, in group order; never the projectiles.
    std::vector<std::shared_ptr<Player>> players() const
    {
        std::vector<std::shared_ptr<Player>> out;
        out.reserve(mobs.size());
        for (const auto& mob : mobs.members())
            if (mob->is_player())
                out.push_back(std::static_pointer_cast<Player>(mob));
        return out;
    }

    // Plays the recording back from the match's first frame: both sides' sources become the
    // recording, which gives each frame its time, keys and frame factor; the keyboard only leaves
    // (the pause key). The match must have been set up as the recording says (seed, crews).
    void play_back(std::shared_ptr<const Replay> replay);
    bool playing_back() const { return playback_ != nullptr; }
    // The frames stepped so far.
    std::size_t playback_position() const { return stepped_; }
    // A hash of what the match's result depends on: terrain, bodies, damage, lives, turn, every
    // weapon's aim, charge, magazine and timers, and the random source. The same in every process
    // and build for the same state.
    std::uint64_t state_hash() const;

    // The inputs this match has been given so far; a playback records nothing but its result.
    Replay record;
    // Where each side's input comes from; the keyboard for both until told otherwise.
    std::array<std::unique_ptr<InputSource>, 2> inputs;
    bool at_keyboard(int side) const;
    // The computer crew that plays a side, if one does.
    Crew* crew(int side) const;
    // The input of the frame being stepped (of the last one, between frames).
    const FrameInput& input() const { return input_; }
    // The character the controls drive now: the one whose turn it is, or the one waiting to be
    // dropped again (then `respawning`); none between turns.
    std::pair<std::shared_ptr<Player>, bool> controlled() const;

    std::unique_ptr<Map> map;
    plat::Group<MOB> mobs;
    plat::Group<ParticuleBase> group_particle;
    plat::Group<Object_map> group_object;
    plat::Point checkpoint{100, 50};
    std::map<std::string, plat::Point> checkpoints{
        {"j1.1", {160, 50}}, {"j1.2", {400, 50}}, {"j2.1", {1030, 50}}, {"j2.2", {1235, 50}}};
    ::timeline timeline;
    SizedList<std::shared_ptr<Player>> last_players;
    std::uint32_t turn_length = 15000;
    double start_time = 0;
    // Character name to team key, in the order the characters were added.
    std::vector<std::pair<std::string, std::string>> teams;

private:
    void handle(const plat::Event& event, Game& game);
    // The next frame's instant and factor: a recording's, or the program's clock capped so that a
    // stall plays as one long frame at most.
    FrameTime next_time(const Game& game);
    // The step, with the frame's events (the match's own and the program's, keys left out).
    void run(Game& game, const FrameInput& input, std::vector<plat::Event> events);
    // Moves the pictures that advance once per frame drawn: the characters' and the sea's.
    void advance_pictures();
    void check_hash();
    void dispatch(const plat::Event& event, Game& game);
    void check_end() const;
    void show_score();

    Presence* rcp_;
    std::shared_ptr<const Replay> playback_;
    std::size_t stepped_ = 0;
    FrameInput input_;
    std::uint32_t last_real_ms_ = 0; // the program's clock at the last frame Update gathered
    plat::Surface scene_;
};

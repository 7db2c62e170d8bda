#pragma once
// One match: two sides of two characters on the destructible map. It owns the map, the bodies
// (characters and projectiles in flight), the particles, the pick-up objects and the timeline of
// turns. The main loop steps it once per frame with Update, which ends the match by throwing
// EndPartie, and drops it afterwards.
#include "game_effect/cinematic.hpp"
#include "game_manager/Replay.hpp"
#include "mobs/player.hpp"
#include "platform/Group.hpp"
#include "platform/Rect.hpp"
#include "tools/SizedList.hpp"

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
    // A new pick-up object with its top-left at `pos`.
    void add_object(const std::string& name, plat::Point pos, const std::filesystem::path& path);
    // One frame. Throws EndPartie when the match ends and plat::ExitRequest on a window close; a
    // playback throws ReplayError when its recording runs out or no longer matches. The scene is
    // composed in every frame, a fast playback's too: drawing reads the characters' animations,
    // which then move on, and the match depends on where they stand.
    void Update(Game& game);
    // Composes the scene into the camera's off-screen surface.
    void Draw();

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

    // Plays the recording back from the match's first frame: each frame takes its time, its keys
    // and its frame factor from it, and the keyboard only leaves (the pause key). The match must
    // have been set up as the recording says (seed, crews).
    void play_back(std::shared_ptr<const Replay> replay);
    bool playing_back() const { return playback_ != nullptr; }
    // The frames played so far of a playback, and all of them.
    std::size_t playback_position() const { return played_; }
    // A hash of what the match's result depends on: terrain, bodies, damage, lives, turn and the
    // random source. The same in every process for the same state.
    std::uint64_t state_hash() const;

    // The inputs this match has been given so far (also while it plays a recording back).
    Replay record;
    // The computer crews by side: none for a side a person plays, none in a playback.
    std::array<std::unique_ptr<Crew>, 2> crews;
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
    // This frame's inputs from the keyboard and the event queue, with the events to handle in order.
    FrameInput live_input(Game& game, std::vector<plat::Event>& events);
    // The same from the recording; the keyboard is only watched for the pause key.
    FrameInput recorded_input(Game& game, std::vector<plat::Event>& events);
    void check_hash();
    void dispatch(const plat::Event& event, Game& game);
    void check_end() const;
    void show_score();

    Presence* rcp_;
    std::shared_ptr<const Replay> playback_;
    std::size_t played_ = 0;
    plat::Surface scene_;
};

#pragma once
// A computer crew. It plays its side's turns through the controls a player has: the bindings it
// holds and the key presses it makes, which the match records like a person's; it never moves a
// body, changes damage or touches the terrain. A turn: it imagines its candidate shots on a copy of
// the match (ShotSim) on a worker thread, so that no frame waits for it, then walks to the chosen spot,
// turns to face, takes the weapon from the wheel, turns its aim over a few frames, fires and ends
// the turn. It drops a character waiting to respawn above its own start.
#include "crew_ai/ShotSim.hpp"
#include "game_manager/Side.hpp"
#include "mobs/FrameInput.hpp"

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

class Partie;
class Player;

// How well a crew plays. Its levels differ as a player feels them rather than by random blunders:
// how precisely it aims and charges, how many shots and places it weighs, whether it sees the sea
// as a weapon, whether it looks at where the sea will stand, and how long it thinks.
struct CrewSkill {
    // The spread of its aim, in radians, and of the launcher's charge it lets go at: 0 plays as
    // well as it can.
    double aim_noise = 0;
    double charge_noise = 0;
    // The step between two aims it weighs, in radians, and the launcher's charges it weighs.
    double aim_step = 0.15;
    std::vector<double> charges{0.55, 0.9, 1.25, 1.6, 2.0};
    // The walks it weighs, in frames each way; none: it shoots from where it stands.
    std::vector<int> walks{15, 35, 60};
    // Whether throwing an enemy into the sea counts for more than the damage.
    bool sea_throws = true;
    // Of its best shots, the one whose worst outcome with the aim a little off is best; otherwise
    // simply the best.
    bool careful = true;
    // Judges who ends in the sea by where it will stand once it has risen to its height to come,
    // raised once more by the shot's own impact, rather than by where it stands now.
    bool sea_ahead = false;
    // Frames it thinks before it walks; the simulation steps a plan may take.
    int think_frames = 30;
    long long work_budget = 900000;
    // The baseline to measure against: a random weapon, angle, facing and charge, no walking.
    bool random_shots = false;

    // The crew of a level; a person's side has none, and gets the normal one.
    static CrewSkill of(Side level);
    static CrewSkill random_baseline();
};

class Crew {
public:
    // `seed` drives its own chance (aim noise, the baseline's choices), never the match's.
    explicit Crew(std::uint64_t seed, CrewSkill skill = {});
    ~Crew();
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    // Fills this frame's controls and key events for `me`, a character of this crew whose turn it
    // is (or who waits to respawn when `respawning`). `frame` counts the match's frames: a turn is
    // new when the crew was not asked in the frame before, or asked for another character.
    void act(const Partie& match, const Player& me, bool respawning, std::uint64_t frame, SideInput& input);

    // Between turns, after its own: ends the match's wait for the field to rest with the end-turn
    // key once it has lasted `longest_rest_wait` frames, as a person would.
    void between_turns(std::uint64_t frame, SideInput& input);
    static constexpr int longest_rest_wait = 300;

    // How long the last frame's work took on the calling thread, in ms of the steady clock, not
    // counting a wait for the worker (which only a machine too slow for think_frames would see).
    double last_frame_ms() const { return last_frame_ms_; }
    // The worker's time for the plan taken in the last frame, 0 when none was taken.
    double last_plan_ms() const { return last_plan_ms_; }
    // The frames it takes to think before it walks (its skill's think_frames), and again before it
    // aims from where it walked to. The imagining runs on a worker meanwhile; its plan is taken at
    // that frame, whatever the machine, so a seeded match plays the same everywhere.
    static constexpr int rethink_frames = 15;
    const CrewSkill& skill() const { return skill_; }

    enum class Phase { wait_rest, think, walk, settle, rethink, face, select, aim, fire, wait, end, done };
    Phase phase() const { return phase_; }

    struct Spot {
        int direction = 0;
        int frames = 0;
        plat::Rect rect;
        bool heal = false;
    };
    struct Candidate {
        int spot = 0;
        int weapon = 0; // 0 rifle, 1 launcher, 2 chainsaw
        double angle = 0;
        bool right = true;
        double charge = 1;
    };
    struct Plan {
        std::vector<Spot> spots;
        std::optional<Candidate> best;
        double score = 0;
        double took_ms = 0; // on the worker
        long long work = 0; // the simulation's steps it took
    };
    // Imagines every candidate on the copy: from where `me` stands and, with `walks`, from the spots
    // a short walk reaches; `keep` is weighed as well. It gives up, with what it has, once `stop`
    // is set.
    static Plan make_plan(const SimWorld& world, int me, bool walks, std::optional<Candidate> keep,
                          const CrewSkill& skill, const std::atomic<bool>* stop = nullptr);

private:
    void begin_planning(const Partie& match, const Player& me, bool walks, std::optional<Candidate> keep);
    void take_plan(const Player& me);
    void respawn(const Partie& match, const Player& me, SideInput& input);
    static void press(SideInput& input, Control c, bool down) { input.controls.set(c, down); }

    CrewSkill skill_;
    std::mt19937_64 chance_;
    const Player* acting_ = nullptr;
    bool respawning_ = false;
    std::uint64_t last_frame_ = ~std::uint64_t{0};
    Phase phase_ = Phase::done;
    int frame_ = 0;       // frames since the turn began
    int phase_frame_ = 0; // frames since the phase began
    int tries_ = 0;
    std::future<Plan> planning_;
    // Set to call off a plan nobody will take: the turn or the match is over.
    std::shared_ptr<std::atomic<bool>> stop_;
    Plan plan_;
    double aim_ = 0;    // the angle it aims for, noise included
    double charge_ = 0; // the launcher's charge it lets go at, noise included
    std::vector<plat::Rect> rest_places_; // where the bodies stood in the frame before, while it waits for rest
    int still_frames_ = 0;
    std::uint64_t last_between_ = ~std::uint64_t{0};
    int between_frames_ = 0;
    bool interact_was_up_ = false;
    double last_frame_ms_ = 0;
    double last_plan_ms_ = 0;
    double waited_ms_ = 0;
};

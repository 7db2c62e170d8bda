#pragma once
// What the computer crew imagines before it acts: a copy of the island's mask and of the characters,
// on which a shot is played out with the match's own rules: the projectile's curve (trajectoire), its
// step and collision as a projectile makes them, the impact's reach, damage and knock-back
// (impact_on), and a knocked or walking body moved by MOB's own gravity and motion. Nothing here
// touches the match: the crew only reads it to build the copy.
#include "mobs/MOTHER.hpp"
#include "platform/Rect.hpp"
#include "platform/Sprite.hpp"
#include "values/Vec2.hpp"

#include <memory>
#include <optional>
#include <vector>

class Partie;

struct SimBody {
    bool side2 = false;
    bool active = false; // the character whose turn it is
    plat::Rect rect;
    double life_multiplicator = 0;
    double speed = 5;
    bool grounded = false;
    int life = 0;
    double launcher_length = 0; // its launcher's picture width, which places the grenade's start
    std::unique_ptr<plat::Sprite> sprite; // its rectangle and mask, for the projectiles' collision
};

struct SimWorld {
    plat::Sprite terrain;
    plat::Rect world;
    double water_level = 0;
    double water_target = 0; // where the sea is moving to; smaller is higher
    std::vector<SimBody> bodies; // in the order of the match's players()
    std::vector<plat::Rect> heals; // the pick-up shields

    // A copy of what the match holds now, made on the match's thread.
    static std::unique_ptr<SimWorld> of(const Partie& match);
};

// One projectile as a weapon launches it.
struct ShotSpec {
    Vec2 start;
    double angle = 0; // above the horizontal, toward the facing
    bool right = true;
    double force = 0;
    double time_scale = 1; // the projectile's speed factor on the curve's time
    double radius = 0;
    double damage = 0;
    double repulsion = 0;
    bool friendly_fire = false;
    int owner = -1; // the shooter among the bodies
    int hits = 1;   // the same shot this many times over (the rifle's burst)
};

struct BodyEffect {
    int body = 0;
    double damage = 0;
    bool drowned = false; // knocked into the sea or off the world
};

struct ShotResult {
    bool exploded = false;
    Vec2 at;
    std::vector<BodyEffect> effects;
    int work = 0; // the frames of flight and fall it took to find out
    int flight = 0; // the projectile's frames in the air
};

ShotResult play_shot(const SimWorld& world, const ShotSpec& shot);
// A burst of `hits` projectiles, one a frame: a body that is hit moves off under the knocks while the
// later projectiles fly, so they find it where it has gone. The rifle's burst.
ShotResult play_burst(const SimWorld& world, const ShotSpec& shot);
// What an impact of the shot's kind at `at` does to the bodies (a chainsaw's cuts have no flight).
ShotResult impact_at(const SimWorld& world, const ShotSpec& shot, Vec2 at);

// Whether a body with this motion and damage factor ends in the sea or off the world within a few
// seconds of flight.
bool knocked_out(const SimWorld& world, const SimBody& body, Vec2 inertia, double life_multiplicator,
                 int* work = nullptr);

// Where a body stands after walking `frames` frames in `direction` (-1 left, +1 right) and coming to
// rest, and whether it passed over a heal shield; nothing when the walk ends in the sea.
struct Walk {
    plat::Rect rect;
    bool reaches_heal = false;
};
std::optional<Walk> walk(const SimWorld& world, const SimBody& body, int direction, int frames);

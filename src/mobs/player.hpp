#pragma once
// A playable character: a body with its team's animations, steered by its side's controls, a single and a double
// jump, a weapon inventory, a damage percentage that makes it fly further with every hit, and the
// tests that take it out of play in the sea or off the map. The match's `mobs` group owns it; queued
// DEATH and INTERACT events may still name it after it has left the match.
#include "mobs/FrameInput.hpp"
#include "mobs/MOTHER.hpp"
#include "animation/animation_Manager.hpp"

#include <cstdint>
#include <memory>
#include <string>

class inventory;

// Whether the segment from a to b crosses the rectangle's pixels (ends truncated to whole pixels,
// the rectangle's last column and row included).
bool segment_crosses(plat::Rect r, Vec2 a, Vec2 b);

// What an impact at (x, y) does to a body: whether its reach crosses the body, and then the body's
// new damage factor and the knock-back added to its motion (never into the ground it stands on).
struct ImpactOnBody {
    bool reached = false;
    double life_multiplicator = 0;
    Vec2 knock;
};
ImpactOnBody impact_on(const plat::Rect& rect, bool grounded, double life_multiplicator, double speed, double x,
                       double y, double radius, double damage, double repulsion);

class Player final : public MOB {
public:
    Player(std::string name, Vec2 pos, Vec2 size, std::string team);
    ~Player() override;

    bool is_player() const override { return true; }
    plat::Surface& image() override;
    void handle(const plat::Event& event, Game& game) override;
    // A key press or release of its side: the first press of its turn starts the turn's clock, the
    // end-turn key's release ends the turn.
    void press(const KeyInput& key);
    std::optional<Vec2> update(Game& game) override;
    // Moves its animation on by the one read a frame's picture makes. The match's step calls it, so
    // the animation (a jump turning into a fall) moves the same with or without a picture drawn.
    void advance_animation();
    void respawn();
    // Out of the match for good: removed from every group, its weapons silenced. The rotation and
    // queued events may still name it, but no frame of the match updates it any more.
    void leave();
    void load_team(const std::string& team);

    std::string name;
    std::string team;
    int life = 1;
    animation_Manager manager;
    bool right_direction = true;
    double jump_force = 8;
    bool double_jump = false;
    std::uint32_t jump_cooldown = 0;
    std::uint32_t cooldown_double_jump = 400;
    bool lock = false;
    bool input_lock = true;
    // What its side holds this frame; the match hands them over before the frame's events.
    Controls controls;
    std::unique_ptr<inventory> weapon_manager;

private:
    void show_damage(double damage, Game& game);
    void add_dust(Game& game, Vec2 direction, double dust_speed);
    void post_death();

    plat::Surface shown_;
};

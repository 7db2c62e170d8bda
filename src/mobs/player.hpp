#pragma once
// A playable character: a body with its team's animations, keyboard steering, a single and a double
// jump, a weapon inventory, a damage percentage that makes it fly further with every hit, and the
// tests that take it out of play in the sea or off the map. The match's `mobs` group owns it; queued
// DEATH and INTERACT events may still name it after it has left the match.
#include "mobs/MOTHER.hpp"
#include "tools/animation_Manager.hpp"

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
    std::optional<Vec2> update(Game& game) override;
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
    std::unique_ptr<inventory> weapon_manager;

private:
    void show_damage(double damage, Game& game);
    void add_dust(Game& game, Vec2 direction, double dust_speed);
    void post_death();

    plat::Surface shown_;
};

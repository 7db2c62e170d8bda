#pragma once
// A character's weapons: one of each, the one in hand, the aim angle, the fire key turned into
// CHARGING events, and the weapon wheel shown while the inventory key is held. Owned by its Player
// (`weapon_manager`); it owns the weapons, which queued CHARGING events may keep alive a frame longer.
#include "platform/Events.hpp"
#include "input/Axis.hpp"
#include "weapons/WEAPON.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Game;
class Player;

class inventory {
public:
    // One weapon of each kind for the team's crew, one of them in hand at random.
    explicit inventory(const std::string& team);

    // Passes the event on to the weapon in hand.
    void handle(const plat::Event& event, Player& owner, Game& game);
    // One frame: fire, choice on the wheel, aim, and the weapon in hand placed and shown.
    void update(Player& owner, Game& game);
    // Refills every weapon at the start of the holder's turn.
    void reload();
    // Stops the sounds every weapon keeps looping, when the holder leaves the match.
    void silence();
    // Whether the weapon in hand may be put away now.
    bool can_switch(const Player& owner) const;

    std::vector<std::shared_ptr<WEAPON>> weapon_list;
    std::shared_ptr<WEAPON> current_weapon;
    bool visible = false;
    std::uint32_t cooldown = 200;
    int index = 0;
    double zoom_factor = 1;
    double angle = 0;
    Axis x_axis;
    Axis y_axis; // positive for up
    std::uint32_t switched_at() const { return last_switch_time; }

private:
    // Picks a weapon by the direction the wheel's axes point to.
    void select(std::uint32_t now);
    void draw_wheel(const Player& owner) const;

    std::uint32_t last_switch_time = 0;
};

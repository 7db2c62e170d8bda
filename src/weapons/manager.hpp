#pragma once
// A character's weapons: one of each, the one in hand, the aim angle, the fire key turned into
// CHARGING events, and the weapon wheel shown while the inventory key is held. Owned by its Player
// (`weapon_manager`).
#include "platform/Events.hpp"
#include "tools/Axis.hpp"
#include "weapons/WEAPON.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Game;
class Player;

class inventory {
public:
    explicit inventory(const std::string& team);

    void handle(const plat::Event& event, Player& owner, Game& game);
    void update(Player& owner, Game& game);
    void reload();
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
    Axis y_axis;

private:
    std::uint32_t last_switch_time = 0;
};

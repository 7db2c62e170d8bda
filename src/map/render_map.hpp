#pragma once
// TEMPORARY declaration, replaced by the map branch.
#include "platform/Sprite.hpp"
#include "tools/animation_Manager.hpp"
#include <optional>
class Game;
class Map final : public plat::Sprite {
public:
    Map();
    void add_damage(double x, double y, double radius);
    void update(Game& game);
    std::optional<plat::Point> place(const plat::Mask& item) const;
    double water_level = 834, water_target = 834;
    animation_Manager water_manager;
    plat::Sprite cave_bg;
    double seil = 0;
};

#pragma once
// The island: terrain sprite with its mask, the cave wall, the sea and the heal spawning.
// Explosions carve discs of air out of the terrain (ground is never added back), and every impact
// raises the sea, whose height also sets the music's tempo. One per match, owned by the match.
#include "platform/Mask.hpp"
#include "platform/Rect.hpp"
#include "platform/Sprite.hpp"
#include "animation/animation_Manager.hpp"

#include <cstdint>
#include <optional>

class Game;

// The launcher's base blast radius (`rayon` of Launcher): craters at least this big raise the sea
// by a full step, smaller ones (rifle, chainsaw) by a tenth of it.
inline constexpr double launcher_rayon = 50;

class Map final : public plat::Sprite {
public:
    // Loads the terrain, the cave wall and the two sea sheets from PATH/assets/environnement/.
    Map();
    // The same from root/assets/environnement/: a map built away from the main thread never reads PATH.
    explicit Map(const std::filesystem::path& root);

    // Carves a disc of air centred on (x, y) in the terrain and the cave wall, and raises the sea.
    void add_damage(double x, double y, double radius);
    // One frame: the music's tempo, the sea's motion and the heal spawning (through game.partie).
    void update(Game& game);
    // The top-left where an item with this mask rests, or nothing after a bounded number of column
    // draws when no column between x=100 and width-100 has ground.
    std::optional<plat::Point> place(const plat::Mask& item) const;

    // Column draws before place gives up: without it a map carved down to the sea would loop forever.
    static constexpr int place_draws = 200;
    // How much the spawn chance grows per frame at 60 frames per second: a shield every ~20 s on average.
    static constexpr double seil_step = 1.1112e-06;

    double water_level = 0;  // y of the sea's top edge
    double water_target = 0; // y the sea moves toward; smaller is higher
    animation_Manager water_manager;
    plat::Sprite cave_bg; // image and rect at (927, 221)
    double seil = 0;      // chance per frame that a heal shield spawns
    // Counts the craters, so a drawing that keeps the terrain composed knows when to redo it.
    std::uint64_t revision = 0;

    // The cave wall with the terrain over it, composed again only after a crater.
    const plat::Surface& static_layers();
    // Makes, ahead of the match, what its first frames would make: the composed layers and the
    // memory of each sea sheet's frame. No animation advances.
    void prepare_pictures();

private:
    void spawn_heal(Game& game);

    plat::Surface static_layers_;
    std::uint64_t static_revision_ = ~std::uint64_t{0};
};

#pragma once
// One match: the map, the bodies (characters and projectiles in flight), the particles and the
// pick-up objects. The match owns them; it is dropped when it ends.
#include "platform/Group.hpp"
#include "platform/Rect.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class Map;
class MOB;
class Player;
class ParticuleBase;
class Object_map;

class Partie {
public:
    Partie();
    ~Partie();
    Partie(const Partie&) = delete;
    Partie& operator=(const Partie&) = delete;

    std::unique_ptr<Map> map;
    plat::Group<MOB> mobs;
    plat::Group<ParticuleBase> group_particle;
    plat::Group<Object_map> group_object;

    // The members of `mobs` whose type is exactly Player, in group order.
    std::vector<std::shared_ptr<Player>> players() const;
    // A new pick-up object with its top-left at `pos`.
    void add_object(const std::string& name, plat::Point pos, const std::filesystem::path& path);
};

#pragma once
// One match: the map, the bodies (characters and projectiles in flight), the particles and the
// pick-up objects. The match owns them; it is dropped when it ends.
#include "mobs/player.hpp"
#include "platform/Group.hpp"
#include "platform/Rect.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class Map;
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
    // A new pick-up object with its top-left at `pos`.
    void add_object(const std::string& name, plat::Point pos, const std::filesystem::path& path);
};

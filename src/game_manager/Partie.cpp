#include "game_manager/Partie.hpp"

#include "game_effect/particule.hpp"
#include "map/object_map.hpp"
#include "map/render_map.hpp"
#include "mobs/player.hpp"

Partie::Partie() : map(std::make_unique<Map>()) {}

Partie::~Partie() = default;

void Partie::add_object(const std::string& name, plat::Point pos, const std::filesystem::path& path)
{
    group_object.add(std::make_shared<Object_map>(name, pos, path));
}

#include "map/object_map.hpp"

#include "mobs/player.hpp"

#include "audio/MixeurAudio.hpp"
#include "game/constant.hpp"

#include <cmath>
#include <utility>

Object_map::Object_map(std::string name_, plat::Point pos, const std::filesystem::path& path) : name(std::move(name_))
{
    set_image(plat::Surface::load(path));
    // The picture's background colour is keyed out as well as its transparent pixels.
    image_.set_colorkey(image_.get_at(0, 0));
    rect = image_.get_rect();
    rect.set_topleft(pos.x, pos.y);
}

void Object_map::handle(const plat::Event& event, Game&)
{
    if (event.type() == INTERACT) {
        const auto* interact = event.payload<InteractEvent>();
        if (interact && interact->player && rect.colliderect(interact->rect)) {
            interact->player->life_multiplicator = 0; // every object heals
            kill();
        }
        return;
    }
    if (event.type() == IMPACT) {
        const auto* impact = event.payload<ImpactEvent>();
        if (!impact)
            return;
        const double distance = std::hypot(rect.centerx() - impact->x, rect.centery() - impact->y);
        if (distance < 2 * impact->radius) {
            MixeurAudio::play_effect(PATH / "assets" / "sound" / "explosion.wav", 1);
            kill(); // the group may have held the last reference: nothing of this object is used after
        }
    }
}

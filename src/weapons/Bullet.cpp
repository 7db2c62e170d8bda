/*
 * Launches projectiles, flies them and turns their first hit into a blast. real_rect follows the
 * trajectory and is tested for hits, while rect is the box of the turned picture and is tested
 * against the world's bounds. move() asks the clock how far the flight should be and walks
 * real_rect there in small steps; impact() ends the flight. The grenade reuses all of this and
 * adds smoke, a spin and its own blast values.
 */
#include "weapons/Bullet.hpp"

#include "game/Game.hpp"
#include "game_effect/particule.hpp"
#include "game_manager/Partie.hpp"
#include "map/render_map.hpp"
#include "audio/MixeurAudio.hpp"
#include "game/constant.hpp"

#include "game_manager/MatchClock.hpp"

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr double degrees_per_radian = 180.0 / std::numbers::pi;

// The explosion sheet of one projectile, rendered at (2 x radius x size_particule) square. Decoding and
// scaling a sheet costs far more than a frame, and the rifle fires every frame: projectiles of the same
// file and size share one sheet while any of them (or its explosion) still holds it.
std::shared_ptr<sprite_sheet> explosion_sheet(const char* sheet, int tile, double radius, double size_particule)
{
    static std::map<std::tuple<std::string, int, double>, std::weak_ptr<sprite_sheet>> shared;
    const std::filesystem::path file = PATH / "assets" / "explosion" / sheet;
    // Cut to whole pixels, so close radii share a sheet: with factor 0.8, radii 25 and 25.3 both
    // give 40.
    const double side = std::trunc(2 * radius * size_particule);
    const auto key = std::make_tuple(file.string(), tile, side);
    if (auto it = shared.find(key); it != shared.end())
        if (auto alive = it->second.lock())
            return alive;
    auto out = std::make_shared<sprite_sheet>(file, tile, tile);
    out->config(side, side);
    // A grenade's radius varies with its charge, so without this sweep dead entries of past sizes
    // would pile up.
    std::erase_if(shared, [](const auto& entry) { return entry.second.expired(); });
    shared[key] = out;
    return out;
}

} // namespace

Bullet::Bullet(Vec2 pos, std::pair<int, int> size, const std::filesystem::path& path, double radius, double force,
               double angle, bool right_direction, const Player* owner)
    : Bullet(pos, size, path, radius, force, angle, right_direction, owner, Explosion{"explosion-6.png", 48, 0.9})
{
}

// name is built from t0, so t0 must stay declared before it in the class.
Bullet::Bullet(Vec2 pos, std::pair<int, int> size, const std::filesystem::path& path, double radius_, double force,
               double angle, bool right_direction_, const Player* owner_, const Explosion& explosion)
    : MOB(pos, {static_cast<double>(size.first), static_cast<double>(size.second)}),
      real_image(plat::Surface::load(path).scaled(size.first, size.second)), right_direction(right_direction_),
      trajectoire(pos, angle, force), t0(match_clock::now()), radius(radius_), name("bullet_" + std::to_string(t0)),
      path_sound(PATH / "assets" / "sound" / "kill_sound.wav"), size_particule(explosion.size_particule), owner(owner_)
{
    speed = 1;
    rect.set_centerx(pos.x);
    rect.y = plat::trunc_px(pos.y) - rect.h / 2;
    // Taken before rect is swapped for the turned picture's box, so real_rect keeps the untilted
    // hit size.
    real_rect = rect;
    particle_sprite = explosion_sheet(explosion.sheet, explosion.tile, radius, size_particule);
    const Vec2 heading{trajectoire.get_x(1) - trajectoire.get_x(0),
                       trajectoire.get_y(trajectoire.get_x(1)) - trajectoire.get_y(trajectoire.get_x(0))};
    auto [picture, box] = rot_center(heading.arg().value_or(0));
    set_image(std::move(picture));
    rect = box;
}

std::pair<plat::Surface, plat::Rect> Bullet::rot_center(double angle) const
{
    // Each turn starts from the untouched real_image, so resampling loss does not add up from
    // frame to frame.
    plat::Surface turned = real_image.rotated(-angle * degrees_per_radian);
    plat::Rect box(0, 0, turned.width(), turned.height());
    box.x = real_rect.x - box.w / 2;
    box.y = real_rect.y - box.h / 2;
    return {std::move(turned), box};
}

// In a world 1000 high, a projectile at y -200 flies on and one at -301 is removed.
std::optional<Vec2> Bullet::update(Game& game)
{
    const plat::Rect world = game.partie->map->rect;
    // Above the world it may come back down; through a side or the bottom it is gone.
    if ((rect.y > 0 && !rect.colliderect(world)) || rect.y < -0.3 * world.h)
        kill();
    return MOB::update(game);
}

std::optional<Vec2> Bullet::move(Game& game)
{
    if (exploded_)
        return std::nullopt;
    Partie& partie = *game.partie;
    // Taken from the clock, not from a frame count: 500 clock units after launch at speed 1, t is
    // 5, however many frames ran.
    const double t = static_cast<double>(match_clock::now() - t0) / 100.0 * speed;
    const Vec2 point = trajectoire.position(t, right_direction);
    // Measured from where real_rect really stands, so pixels lost to rounding in earlier steps are
    // made up here.
    const Vec2 d{point.x - real_rect.x, point.y - real_rect.y};
    actual_speed = d.lenght();
    if (!d.is_zero()) {
        std::vector<double> steps;
        sub_steps(actual_speed, real_rect.w, steps);
        const auto players = partie.players();
        for (double i : steps) {
            const Vec2 at{static_cast<double>(real_rect.x), static_cast<double>(real_rect.y)};
            for (const auto& player : players) {
                const auto hit = body_mask.collide_point(at, *player);
                // The shooter is spared until t passes 2, which is 200 clock units at speed 1,
                // because the shot starts close to them; later it can hit them too.
                if (hit && (static_cast<const Player*>(player.get()) != owner || t > 2))
                    return impact(game, *hit);
            }
            if (const auto hit = body_mask.collide_point(at, *partie.map))
                return impact(game, *hit);
            const Vec2 s = d.unity() * i;
            real_rect.move_ip(s.x, s.y);
        }
    }
    auto [picture, box] = rot_center(d.arg().value_or(0));
    set_image(std::move(picture));
    rect = box;
    return d.unity();
}

std::optional<Vec2> Bullet::impact(Game& game, plat::Point hit)
{
    exploded_ = true;
    auto event = std::make_unique<ImpactEvent>();
    // The hit point is relative to real_rect's top-left corner; the event carries world
    // coordinates.
    event->x = real_rect.x + hit.x;
    event->y = real_rect.y + hit.y;
    event->radius = radius;
    event->multiplicator_repulsion = multiplicator_repulsion;
    event->damage = damage;
    event->friendly_fire = friendly_fire;
    event->player_cancel = false;
    plat::post_event(IMPACT, std::move(event));
    // Half the side that explosion_sheet gave the picture, which centres the blast: radius 50 and
    // factor 0.9 make a side of 90 and a half of 45.
    const double half = radius * size_particule;
    game.partie->group_particle.add(std::make_shared<AnimatedParticule>(
        particle_sprite, 7, Vec2{real_rect.centerx() - half, real_rect.centery() - half}, 1, Vec2{}, 0, false));
    kill();
    MixeurAudio::play_effect(path_sound, 1);
    return std::nullopt;
}

Grenade::Grenade(Vec2 pos, std::pair<int, int> size, const std::filesystem::path& path, double radius, double force,
                 double repulsion, double speed_, double angle, bool right_direction, const Player* owner)
    : Bullet(pos, size, path, radius, force, angle, right_direction, owner, Explosion{"explosion-1.png", 32, 0.8})
{
    // These assignments must follow the Bullet constructor, which sets speed to 1 and the rifle's
    // sound.
    speed = speed_ * 0.7;
    path_sound = PATH / "assets" / "sound" / "grenade_sound.wav";
    damage = 40;
    multiplicator_repulsion = repulsion;
    friendly_fire = true;
}

std::optional<Vec2> Grenade::update(Game& game)
{
    const auto flight = Bullet::update(game);
    const Vec2 d = flight.value_or(Vec2{1, 1});
    game.partie->group_particle.add(std::make_shared<Particule>(
        4, Vec2{static_cast<double>(real_rect.centerx()), static_cast<double>(real_rect.centery())}, 1, -d, 2,
        plat::Color{255, 255, 255, 255}, true, std::pair{2, 2}));
    // Replaces the heading tilt set by move(). The angle grows by one radian per 100 clock units,
    // a full turn in about 628.
    auto [picture, box] = rot_center(match_clock::now() / 100.0);
    set_image(std::move(picture));
    rect = box;
    return flight;
}

#include "crew_ai/ShotSim.hpp"

#include "game_manager/Partie.hpp"
#include "map/object_map.hpp"
#include "map/render_map.hpp"
#include "mobs/player.hpp"
#include "weapons/physique.hpp"

#include <cmath>

namespace {

// The projectiles' frame: the time a frame adds to their curve at 60 frames a second.
constexpr double frame_time = 16.7 / 100.0;
constexpr int longest_flight = 600;
constexpr int longest_fall = 400;
// The projectiles' size, as the weapons launch them.
constexpr int projectile_w = 14;
constexpr int projectile_h = 7;

bool lost(const SimWorld& w, const plat::Rect& r)
{
    const double to_centre = std::hypot(r.x - w.world.centerx(), r.y - w.world.centery());
    return r.bottom() > w.water_level || to_centre > 2500 || r.x < w.world.x || r.x > w.world.right();
}

} // namespace

std::unique_ptr<SimWorld> SimWorld::of(const Partie& match)
{
    auto w = std::make_unique<SimWorld>();
    w->terrain.rect = match.map->rect;
    w->terrain.mask = match.map->mask;
    w->world = match.map->rect;
    w->water_level = match.map->water_level;
    for (const auto& p : match.players()) {
        SimBody b;
        b.side2 = p->name.rfind("j2", 0) == 0;
        b.active = !p->lock;
        b.rect = p->rect;
        b.life_multiplicator = p->life_multiplicator;
        b.speed = p->speed;
        b.grounded = p->grounded;
        b.life = p->life;
        b.sprite = std::make_unique<plat::Sprite>();
        b.sprite->rect = p->rect;
        b.sprite->mask = p->mask;
        // Hidden or phantom characters take no hits.
        if (!p->visible || p->phatom)
            b.sprite->rect = plat::Rect(-100000, -100000, 1, 1);
        w->bodies.push_back(std::move(b));
    }
    for (const auto& o : match.group_object.members())
        w->heals.push_back(o->rect);
    return w;
}

ShotResult play_shot(const SimWorld& world, const ShotSpec& shot)
{
    // The projectile's step, as Bullet::move takes it: its box follows the curve in sub-steps of a
    // quarter of its width, and stops at the first body or terrain under it.
    const BodyPartSprite part({0, 0}, {double(projectile_w), double(projectile_h)});
    plat::Rect box(0, 0, projectile_w, projectile_h);
    box.set_centerx(shot.start.x);
    box.y = plat::trunc_px(shot.start.y) - projectile_h / 2;
    const trajectoire path(shot.start, shot.angle, shot.force);
    std::vector<double> steps;
    ShotResult out;
    for (int k = 1; k <= longest_flight && !out.exploded; ++k) {
        ++out.work;
        out.flight = k;
        const double t = k * frame_time * shot.time_scale;
        const Vec2 point = path.position(t, shot.right);
        const Vec2 d{point.x - box.x, point.y - box.y};
        if (!d.is_zero()) {
            MOB::sub_steps(d.lenght(), box.w, steps);
            out.work += static_cast<int>(steps.size());
            for (double i : steps) {
                const Vec2 at{static_cast<double>(box.x), static_cast<double>(box.y)};
                std::optional<plat::Point> hit;
                for (std::size_t b = 0; b < world.bodies.size() && !hit; ++b)
                    if (static_cast<int>(b) != shot.owner || t > 2)
                        hit = part.collide_point(at, *world.bodies[b].sprite);
                if (!hit)
                    hit = part.collide_point(at, world.terrain);
                if (hit) {
                    out.exploded = true;
                    out.at = {static_cast<double>(box.x + hit->x), static_cast<double>(box.y + hit->y)};
                    break;
                }
                const Vec2 s = d.unity() * i;
                box.move_ip(s.x, s.y);
            }
        }
        if (!out.exploded && ((box.y > 0 && !box.colliderect(world.world)) || box.y < -0.3 * world.world.h))
            return out; // gone through a side or the bottom
    }
    if (!out.exploded)
        return out;
    ShotResult hit = impact_at(world, shot, out.at);
    hit.work += out.work;
    hit.flight = out.flight;
    return hit;
}

ShotResult impact_at(const SimWorld& world, const ShotSpec& shot, Vec2 at)
{
    ShotResult out;
    out.exploded = true;
    out.at = at;
    for (std::size_t b = 0; b < world.bodies.size(); ++b) {
        const SimBody& body = world.bodies[b];
        if (!shot.friendly_fire && body.active)
            continue; // the rifle and the chainsaw spare their holder
        double lm = body.life_multiplicator;
        Vec2 inertia;
        bool reached = false;
        for (int n = 0; n < shot.hits; ++n) {
            const ImpactOnBody hit = impact_on(body.sprite->rect, body.grounded, lm, body.speed, out.at.x, out.at.y,
                                               shot.radius, shot.damage, shot.repulsion);
            if (!hit.reached)
                break;
            reached = true;
            lm = hit.life_multiplicator;
            // A burst's later hits find the body already moving off the line of fire: only the first
            // few push it.
            if (n < 3)
                inertia += hit.knock;
        }
        if (!reached)
            continue;
        BodyEffect e;
        e.body = static_cast<int>(b);
        e.damage = (lm - body.life_multiplicator) * 100;
        e.drowned = knocked_out(world, body, inertia, lm, &out.work);
        out.effects.push_back(e);
    }
    return out;
}

bool knocked_out(const SimWorld& world, const SimBody& body, Vec2 inertia, double life_multiplicator, int* work)
{
    MOB m({static_cast<double>(body.rect.x), static_cast<double>(body.rect.y)},
          {static_cast<double>(body.rect.w), static_cast<double>(body.rect.h)});
    m.speed = body.speed;
    m.inertia = inertia;
    m.life_multiplicator = life_multiplicator;
    m.grounded = false;
    int resting = 0;
    for (int k = 0; k < longest_fall; ++k) {
        m.fall(1);
        m.move_through(world.terrain, 1);
        // A body's step weighs about four of a projectile's, for each of its sub-steps.
        if (work)
            *work += 4 + 4 * static_cast<int>(m.actual_speed / std::max(1, m.rect.w / 4));
        if (lost(world, m.rect))
            return true;
        resting = m.actual_speed < 0.5 ? resting + 1 : 0;
        if (resting > 10)
            return false;
    }
    return false;
}

std::optional<Walk> walk(const SimWorld& world, const SimBody& body, int direction, int frames)
{
    MOB m({static_cast<double>(body.rect.x), static_cast<double>(body.rect.y)},
          {static_cast<double>(body.rect.w), static_cast<double>(body.rect.h)});
    m.speed = body.speed;
    m.life_multiplicator = body.life_multiplicator;
    m.grounded = body.grounded;
    Walk out;
    for (int k = 0; k < frames + 30; ++k) {
        m.x_axis.update(k < frames && direction > 0, k < frames && direction < 0);
        m.fall(1);
        m.move_through(world.terrain, 1);
        if (lost(world, m.rect))
            return std::nullopt;
        for (const auto& heal : world.heals)
            out.reaches_heal |= m.rect.colliderect(heal);
    }
    out.rect = m.rect;
    return out;
}

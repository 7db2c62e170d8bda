/*
 * Plays shots, knocks and walks out ahead of time on a snapshot taken by SimWorld::of. A
 * projectile flies frame by frame until it meets a body or the ground, the impact becomes damage
 * and a knock for each body in reach, and the fall that follows decides whether that body is lost.
 * The snapshot is passed as const throughout, so one can serve many shots; a burst, whose targets
 * move while it flies, works on sprite copies of its own. The cost of each trial is added up in
 * `work` along the way.
 */
#include "crew_ai/ShotSim.hpp"

#include "game_manager/Partie.hpp"
#include "map/object_map.hpp"
#include "map/render_map.hpp"
#include "mobs/player.hpp"
#include "weapons/WEAPON.hpp"
#include "weapons/manager.hpp"
#include "weapons/physique.hpp"

#include <cmath>

namespace {

// The projectiles' frame: the time a frame adds to their curve at 60 frames a second.
constexpr double frame_time = 16.7 / 100.0;
// Both limits are in frames and end loops that might otherwise run on: at 60 frames a second, 600
// is ten seconds of flight and 400 a little under seven of falling.
constexpr int longest_flight = 600;
constexpr int longest_fall = 400;
// The projectiles' size, as the weapons launch them.
constexpr int projectile_w = 14;
constexpr int projectile_h = 7;

// Tells whether a body is out of the match: under the sea, far from the island, or past a side. y
// grows downward, so a bottom edge greater than water_level is below the surface. There is no test
// against the top edge: a body thrown high is still in play until its corner is 2500 pixels from
// the world's centre.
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
    w->water_target = match.map->water_target;
    for (const auto& p : match.players()) {
        SimBody b;
        // rfind with position 0 can match at the very start and nowhere else, so this is a "begins
        // with" test: "j2_1" passes, "aj2" does not.
        b.side2 = p->name.rfind("j2", 0) == 0;
        b.active = !p->lock;
        b.rect = p->rect;
        b.life_multiplicator = p->life_multiplicator;
        b.speed = p->speed;
        b.grounded = p->grounded;
        b.life = p->life;
        // This `w` is a weapon and hides the world of the same name inside the loop. With several
        // launchers the last one's length stays; with none it remains 0.
        for (const auto& w : p->weapon_manager->weapon_list)
            if (dynamic_cast<const Launcher*>(w.get()))
                b.launcher_length = w->l;
        b.sprite = std::make_unique<plat::Sprite>();
        // The sprite has a rectangle apart from b.rect, so a hidden character can be put out of
        // the projectiles' way below while b.rect keeps its real place for falls and walks.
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

namespace {

// One projectile's flight, a frame at a time, as Bullet::move takes it: its box follows the curve
// in sub-steps of a quarter of its width, and stops at the first body or terrain under it.
class Flight {
public:
    explicit Flight(const ShotSpec& shot) : shot_(shot), path_(shot.start, shot.angle, shot.force)
    {
        box_.set_centerx(shot.start.x);
        // Integer division makes half the height 3, so a start at y 200 puts the top of the box at
        // 197.
        box_.y = plat::trunc_px(shot.start.y) - projectile_h / 2;
    }
    bool over() const { return over_; }
    int frames() const { return frames_; }

    // The next frame against the terrain and the bodies' sprites: where it hit, if it did.
    std::optional<Vec2> step(const SimWorld& world, const std::vector<const plat::Sprite*>& bodies, int& work)
    {
        // A landed flight may be stepped again at no cost; play_burst relies on this, as it steps
        // its whole list each frame.
        if (over_)
            return std::nullopt;
        ++frames_;
        ++work;
        // The frame was counted just above, so the first step already looks one frame along the
        // curve: t is 0.167 at a time_scale of 1.
        const double t = frames_ * frame_time * shot_.time_scale;
        const Vec2 point = path_.position(t, shot_.right);
        const Vec2 d{point.x - box_.x, point.y - box_.y};
        if (!d.is_zero()) {
            // steps_ is a member so that its storage can serve again on the next frame.
            MOB::sub_steps(d.lenght(), box_.w, steps_);
            work += static_cast<int>(steps_.size());
            for (double i : steps_) {
                // The box is tested where it stands and moved afterwards, so the place reached by
                // a frame's last sub-step is tested by the next frame that moves.
                const Vec2 at{static_cast<double>(box_.x), static_cast<double>(box_.y)};
                std::optional<plat::Point> hit;
                // Bodies come before terrain, and the first in the list wins. The shooter is
                // skipped until t passes 2, or the shot would burst on leaving its hand: at a
                // time_scale of 1 that spares it for 11 frames, since 11 * 0.167 is 1.84 and 12 *
                // 0.167 is 2.004.
                for (std::size_t b = 0; b < bodies.size() && !hit; ++b)
                    if (static_cast<int>(b) != shot_.owner || t > 2)
                        hit = part().collide_point(at, *bodies[b]);
                if (!hit)
                    hit = part().collide_point(at, world.terrain);
                if (hit) {
                    over_ = true;
                    return Vec2{static_cast<double>(box_.x + hit->x), static_cast<double>(box_.y + hit->y)};
                }
                // The next frame measures d afresh from where the box really stands, so any
                // rounding in this move is made up later instead of piling up.
                const Vec2 s = d.unity() * i;
                box_.move_ip(s.x, s.y);
            }
        }
        // Gone through a side or the bottom, or too long in the air.
        if ((box_.y > 0 && !box_.colliderect(world.world)) || box_.y < -0.3 * world.world.h || frames_ >= longest_flight)
            over_ = true;
        // A flight that leaves the world also ends here, with over() true and no point returned:
        // that pair is how callers tell a miss from a hit.
        return std::nullopt;
    }

private:
    // One shape serves every flight, because the position is given with each collision test and
    // not kept in the part.
    static const BodyPartSprite& part()
    {
        static const BodyPartSprite p({0, 0}, {double(projectile_w), double(projectile_h)});
        return p;
    }

    ShotSpec shot_;
    trajectoire path_;
    plat::Rect box_{0, 0, projectile_w, projectile_h};
    std::vector<double> steps_;
    int frames_ = 0;
    bool over_ = false;
};

// The pointers are borrowed from the world's bodies, in the same order, so the list must not
// outlive the world and its indexes match ShotSpec::owner.
std::vector<const plat::Sprite*> sprites_of(const SimWorld& world)
{
    std::vector<const plat::Sprite*> out;
    for (const SimBody& b : world.bodies)
        out.push_back(b.sprite.get());
    return out;
}

} // namespace

ShotResult play_shot(const SimWorld& world, const ShotSpec& shot)
{
    Flight flight(shot);
    const auto bodies = sprites_of(world);
    ShotResult out;
    std::optional<Vec2> at;
    while (!flight.over() && !at)
        at = flight.step(world, bodies, out.work);
    // Set before the miss returns, so a shot that hits nothing still reports its time in the air
    // and its work, with exploded left false.
    out.flight = flight.frames();
    if (!at)
        return out;
    // impact_at counts its work from zero and knows nothing of the flight, so both figures are put
    // back into its result.
    ShotResult hit = impact_at(world, shot, *at);
    hit.work += out.work;
    hit.flight = out.flight;
    return hit;
}

ShotResult play_burst(const SimWorld& world, const ShotSpec& shot)
{
    // A burst whose first projectile reaches no body lands every projectile on the same spot: the
    // single shot tells all.
    {
        Flight first(shot);
        const auto bodies = sprites_of(world);
        int work = 0;
        std::optional<Vec2> at;
        while (!first.over() && !at)
            at = first.step(world, bodies, work);
        bool on_body = false;
        if (at)
            for (const SimBody& b : world.bodies) {
                // The body's box is widened by 2 pixels on each side, so a landing right beside it
                // counts as on it: 20x40 at (100, 50) is tested as 24x44 at (98, 48).
                const plat::Rect& r = b.sprite->rect;
                on_body |= plat::Rect(r.x - 2, r.y - 2, r.w + 4, r.h + 4)
                               .collidepoint(plat::trunc_px(at->x), plat::trunc_px(at->y));
            }
        if (!on_body)
            return play_shot(world, shot);
    }
    // One projectile a frame, as the rifle fires while its key is held; a body that is hit moves
    // off under the knocks, so the later projectiles find it where it has gone, or miss it.
    const std::size_t n = world.bodies.size();
    // Sized once and never resized after, because `bodies` keeps the addresses of these elements.
    std::vector<plat::Sprite> sprites(n);
    std::vector<const plat::Sprite*> bodies(n);
    // Empty until a body's first knock: one that is not hit costs no physics and cannot hold up
    // the end of the burst.
    std::vector<std::optional<MOB>> moving(n);
    std::vector<double> lm(n);
    std::vector<bool> reached(n, false);
    std::vector<bool> gone(n, false);
    std::vector<int> resting(n, 0);
    for (std::size_t b = 0; b < n; ++b) {
        sprites[b].rect = world.bodies[b].sprite->rect;
        sprites[b].mask = world.bodies[b].sprite->mask;
        bodies[b] = &sprites[b];
        lm[b] = world.bodies[b].life_multiplicator;
    }
    std::vector<Flight> flights;
    ShotResult out;
    bool first_landed = false;
    for (int frame = 0; frame < longest_fall; ++frame) {
        // A new projectile joins before the stepping loop, so it flies in its launch frame and no
        // reference into `flights` is held while the vector may grow. With 5 hits, the launches
        // fall on frames 0 to 4.
        if (frame < shot.hits)
            flights.emplace_back(shot);
        for (Flight& f : flights) {
            const auto at = f.step(world, bodies, out.work);
            if (!at)
                continue;
            // The spot and flight time reported are those of the first landing; the effects gather
            // all of them.
            if (!first_landed) {
                first_landed = true;
                out.exploded = true;
                out.at = *at;
                out.flight = f.frames();
            }
            for (std::size_t b = 0; b < n; ++b) {
                const SimBody& body = world.bodies[b];
                if ((!shot.friendly_fire && body.active) || gone[b])
                    continue;
                const bool grounded = moving[b] ? moving[b]->grounded : body.grounded;
                // The reach is measured from the sprite copy, which follows the body as it is
                // thrown, and lm carries the damage of earlier hits into this one.
                const ImpactOnBody hit = impact_on(sprites[b].rect, grounded, lm[b], body.speed, at->x, at->y,
                                                   shot.radius, shot.damage, shot.repulsion);
                if (!hit.reached)
                    continue;
                reached[b] = true;
                lm[b] = hit.life_multiplicator;
                if (!moving[b]) {
                    const plat::Rect& r = sprites[b].rect;
                    moving[b].emplace(Vec2{static_cast<double>(r.x), static_cast<double>(r.y)},
                                      Vec2{static_cast<double>(r.w), static_cast<double>(r.h)});
                    moving[b]->speed = body.speed;
                    moving[b]->grounded = body.grounded;
                }
                // Knocks add up, so two projectiles landing in one frame push together before the
                // body next moves.
                moving[b]->inertia += hit.knock;
            }
        }
        // The burst may end once every projectile has been launched and is down, and each body set
        // moving is either gone or at rest.
        bool settled = frame >= shot.hits;
        for (const Flight& f : flights)
            settled &= f.over();
        for (std::size_t b = 0; b < n; ++b) {
            if (!moving[b] || gone[b])
                continue;
            MOB& m = *moving[b];
            m.life_multiplicator = lm[b];
            m.fall(1);
            m.move_through(world.terrain, 1);
            // A body 20 wide has sub-steps of 5, so a speed of 12 adds 4 + 4 * 2 = 12. The max
            // keeps a body narrower than 4 pixels from dividing by zero.
            out.work += 4 + 4 * static_cast<int>(m.actual_speed / std::max(1, m.rect.w / 4));
            sprites[b].rect = m.rect;
            if (lost(world, m.rect)) {
                gone[b] = true;
                // Out of the way of the projectiles still flying, which would otherwise hit a body
                // already lost.
                sprites[b].rect = plat::Rect(-100000, -100000, 1, 1);
                continue;
            }
            // Rest means 11 slow frames in a row; a faster one starts the count again, so a brief
            // pause in a bounce does not pass for the end.
            resting[b] = m.actual_speed < 0.5 ? resting[b] + 1 : 0;
            settled &= resting[b] > 10;
        }
        if (settled)
            break;
    }
    for (std::size_t b = 0; b < n; ++b)
        if (reached[b])
            out.effects.push_back({static_cast<int>(b), (lm[b] - world.bodies[b].life_multiplicator) * 100, gone[b]});
    return out;
}

// The bodies stay where they are between the hits here, unlike in play_burst: each hit is measured
// from the same rectangle and the damage factor alone grows.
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
        // The factor is a fraction and damage is in hundredths of it: from 0.40 to 0.65 is 25.
        e.damage = (lm - body.life_multiplicator) * 100;
        // The fall is played once, after the hits: a burst of 5 gives the damage of all five but
        // the push of three.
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
    // The body starts its fall as airborne, whatever its stance in the snapshot.
    m.grounded = false;
    int resting = 0;
    for (int k = 0; k < longest_fall; ++k) {
        m.fall(1);
        m.move_through(world.terrain, 1);
        // A body's step weighs about four of a projectile's, for each of its sub-steps.
        if (work)
            *work += 4 + 4 * static_cast<int>(m.actual_speed / std::max(1, m.rect.w / 4));
        // Tested before rest, so a body that has slowed down under water counts as lost.
        if (lost(world, m.rect))
            return true;
        resting = m.actual_speed < 0.5 ? resting + 1 : 0;
        if (resting > 10)
            return false;
    }
    // A body still moving after longest_fall frames is taken as staying on the island.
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
    // The 30 extra frames hold neither direction, which lets the body slow down and land before
    // its place is read: a walk of 20 frames plays 50.
    for (int k = 0; k < frames + 30; ++k) {
        m.x_axis.update(k < frames && direction > 0, k < frames && direction < 0);
        m.fall(1);
        m.move_through(world.terrain, 1);
        if (lost(world, m.rect))
            return std::nullopt;
        // Checked on each frame, so a shield passed on the way counts even if the walk ends beyond
        // it.
        for (const auto& heal : world.heals)
            out.reaches_heal |= m.rect.colliderect(heal);
    }
    out.rect = m.rect;
    return out;
}
